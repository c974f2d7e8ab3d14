#include "logger/LibUsbBackend.h"

#include <libudev.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace quiver {

namespace {
constexpr bool SameCode(int ours, int libusb) {
    return ours == libusb;
}
} // namespace

static_assert(SameCode(kUsbErrorIo, LIBUSB_ERROR_IO) &&
                  SameCode(kUsbErrorInvalidParam, LIBUSB_ERROR_INVALID_PARAM) &&
                  SameCode(kUsbErrorAccess, LIBUSB_ERROR_ACCESS) &&
                  SameCode(kUsbErrorNoDevice, LIBUSB_ERROR_NO_DEVICE) &&
                  SameCode(kUsbErrorNotFound, LIBUSB_ERROR_NOT_FOUND) &&
                  SameCode(kUsbErrorBusy, LIBUSB_ERROR_BUSY) &&
                  SameCode(kUsbErrorTimeout, LIBUSB_ERROR_TIMEOUT) &&
                  SameCode(kUsbErrorOverflow, LIBUSB_ERROR_OVERFLOW) &&
                  SameCode(kUsbErrorPipe, LIBUSB_ERROR_PIPE) &&
                  SameCode(kUsbErrorInterrupted, LIBUSB_ERROR_INTERRUPTED) &&
                  SameCode(kUsbErrorNoMem, LIBUSB_ERROR_NO_MEM) &&
                  SameCode(kUsbErrorNotSupported, LIBUSB_ERROR_NOT_SUPPORTED) &&
                  SameCode(kUsbErrorOther, LIBUSB_ERROR_OTHER),
              "the backend statuses are libusb's error codes");

const char* UsbStatusName(int status) {
    // libusb names 0 after both of its meanings; a transfer's line needs one.
    return status == 0 ? "LIBUSB_SUCCESS" : libusb_error_name(status);
}

namespace {

constexpr int kInterface = 0;
constexpr int kFailedStringRetryPolls = 10;
// libusb reads 0 as "no timeout"; the link never asks for 0, but a 0 must not
// turn into an endless wait.
constexpr unsigned int kShortestTimeoutMs = 1;

unsigned int TimeoutOf(std::uint32_t ms) {
    return ms == 0 ? kShortestTimeoutMs : static_cast<unsigned int>(ms);
}

bool FindBulkEndpoints(libusb_device* device, unsigned char& out, unsigned char& in) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0 || config == nullptr) {
        return false;
    }
    bool haveOut = false;
    bool haveIn = false;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& interface = config->interface[i];
        if (interface.num_altsetting < 1 ||
            interface.altsetting[0].bInterfaceNumber != kInterface) {
            continue;
        }
        const libusb_interface_descriptor& alt = interface.altsetting[0];
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) {
                continue;
            }
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                if (!haveIn) {
                    in = ep.bEndpointAddress;
                    haveIn = true;
                }
            } else if (!haveOut) {
                out = ep.bEndpointAddress;
                haveOut = true;
            }
        }
    }
    libusb_free_config_descriptor(config);
    return haveOut && haveIn;
}

// One bulk transfer of `count` bytes on `endpoint`: libusb's status. `done` is
// what moved either way; a stalled endpoint is cleared so that the next exchange
// can run.
int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, std::uint8_t* buffer,
                 std::uint32_t count, unsigned int timeoutMs, std::uint32_t& done) {
    done = 0;
    if (count > INT_MAX) {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    int transferred = 0;
    const int status = libusb_bulk_transfer(handle, endpoint, buffer, static_cast<int>(count),
                                            &transferred, timeoutMs);
    done = transferred > 0 ? static_cast<std::uint32_t>(transferred) : 0;
    if (status == LIBUSB_ERROR_PIPE) {
        libusb_clear_halt(handle, endpoint);
    }
    return status;
}

// An attribute of the device database; nothing when it is absent, unreadable or
// empty.
std::optional<std::string> Attribute(udev_device* device, const char* name) {
    const char* value = udev_device_get_sysattr_value(device, name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

int DecimalAttribute(udev_device* device, const char* name) {
    const auto text = Attribute(device, name);
    if (!text) {
        return -1;
    }
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, 10);
    return end != text->c_str() && value >= 0 && value <= INT_MAX ? static_cast<int>(value) : -1;
}

// True when the device file exists but this program may neither read nor write it.
bool NodeDenied(const std::string& node) {
    return !node.empty() && access(node.c_str(), R_OK | W_OK) != 0 &&
           (errno == EACCES || errno == EPERM);
}

// A string descriptor in ASCII; nothing when the device has none or it fails.
std::optional<std::string> ReadString(libusb_device_handle* handle, std::uint8_t index) {
    if (index == 0) {
        return std::nullopt;
    }
    unsigned char text[256] = {};
    const int length =
        libusb_get_string_descriptor_ascii(handle, index, text, static_cast<int>(sizeof text - 1));
    if (length < 0) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

} // namespace

CLibUsbBackend::CLibUsbBackend() {
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
    }
    udev_ = udev_new();
}

CLibUsbBackend::~CLibUsbBackend() {
    for (auto& [id, opened] : opened_) {
        libusb_release_interface(opened.handle, kInterface);
        if (opened.reattachDriver) {
            libusb_attach_kernel_driver(opened.handle, kInterface);
        }
        libusb_close(opened.handle);
    }
    opened_.clear();
    ReleaseList();
    if (context_ != nullptr) {
        libusb_exit(context_);
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
    }
}

void CLibUsbBackend::ReleaseList() {
    for (libusb_device* device : devices_) {
        libusb_unref_device(device);
    }
    devices_.clear();
}

CLibUsbBackend::DeviceKey CLibUsbBackend::KeyOf(libusb_device* device) {
    std::uint8_t ports[8] = {};
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::vector<std::uint8_t> path;
    if (depth > 0) {
        path.assign(ports, ports + depth);
    }
    return {libusb_get_bus_number(device), std::move(path), libusb_get_device_address(device)};
}

CLibUsbBackend::BusAddress CLibUsbBackend::BusAddressOf(libusb_device* device) {
    return {libusb_get_bus_number(device), libusb_get_device_address(device)};
}

void CLibUsbBackend::ReadSystemDevices() {
    system_.clear();
    if (udev_ == nullptr) {
        return;
    }
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) {
        return;
    }
    udev_enumerate_add_match_subsystem(enumerate, "usb");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        if (device == nullptr) {
            continue;
        }
        const char* type = udev_device_get_devtype(device);
        const int bus = DecimalAttribute(device, "busnum");
        const int address = DecimalAttribute(device, "devnum");
        if (type != nullptr && std::string(type) == "usb_device" && bus >= 0 && address >= 0) {
            SystemDevice& known = system_[{bus, address}];
            known.strings.product = Attribute(device, "product");
            known.strings.serial = Attribute(device, "serial");
            if (const char* node = udev_device_get_devnode(device)) {
                known.node = node;
            } else {
                char path[32];
                std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, address);
                known.node = path;
            }
        }
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
}

int CLibUsbBackend::DeviceCount(std::uint32_t& count) {
    count = 0;
    if (context_ == nullptr) {
        return LIBUSB_ERROR_OTHER;
    }
    ReleaseList();
    ++polls_;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) {
        return static_cast<int>(n);
    }
    ReadSystemDevices();
    std::map<DeviceKey, CachedStrings> seen;
    std::set<BusAddress> stillDenied;
    for (ssize_t i = 0; i < n; ++i) {
        libusb_device* device = list[i];
        libusb_device_descriptor descriptor{};
        // Hubs are never loggers; leaving them out keeps the indexes short.
        if (libusb_get_device_descriptor(device, &descriptor) != 0 ||
            descriptor.bDeviceClass == LIBUSB_CLASS_HUB) {
            continue;
        }
        devices_.push_back(libusb_ref_device(device));
        const DeviceKey key = KeyOf(device);
        if (auto it = strings_.find(key); it != strings_.end()) {
            seen.insert(*it);
        }
        if (denied_.count(BusAddressOf(device)) != 0) {
            stillDenied.insert(BusAddressOf(device));
        }
    }
    libusb_free_device_list(list, 1);
    // Forget the devices that are gone, so a new one at the same place is read anew.
    strings_ = std::move(seen);
    denied_ = std::move(stillDenied);
    count = static_cast<std::uint32_t>(devices_.size());
    return 0;
}

int CLibUsbBackend::DeviceStrings(std::uint32_t index, UsbDeviceStrings& strings) {
    if (index >= devices_.size()) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    libusb_device* device = devices_[index];
    const BusAddress at = BusAddressOf(device);
    if (auto it = system_.find(at);
        it != system_.end() && (it->second.strings.product || it->second.strings.serial)) {
        strings = it->second.strings;
        strings.accessDenied = denied_.count(at) != 0 || NodeDenied(it->second.node);
        return 0;
    }
    return StringsByOpening(device, strings);
}

int CLibUsbBackend::StringsByOpening(libusb_device* device, UsbDeviceStrings& strings) {
    const DeviceKey key = KeyOf(device);
    if (auto it = strings_.find(key); it != strings_.end()) {
        if (it->second.ok) {
            strings = it->second.strings;
            return 0;
        }
        if (polls_ < it->second.retryAtPoll) {
            return LIBUSB_ERROR_NOT_FOUND;
        }
    }
    CachedStrings cached;
    libusb_device_descriptor descriptor{};
    libusb_device_handle* handle = nullptr;
    if (libusb_get_device_descriptor(device, &descriptor) == 0 &&
        (descriptor.iProduct != 0 || descriptor.iSerialNumber != 0)) {
        ++stringReads_;
        if (libusb_open(device, &handle) == 0) {
            cached.strings.product = ReadString(handle, descriptor.iProduct);
            cached.strings.serial = ReadString(handle, descriptor.iSerialNumber);
            cached.ok = cached.strings.product || cached.strings.serial;
            libusb_close(handle);
        }
    }
    // A device that cannot be opened (permissions, busy) is remembered as failing
    // and tried again only every tenth poll, so the once-a-second polling does not
    // open it every time but still notices when access is granted.
    if (!cached.ok) {
        cached.retryAtPoll = polls_ + kFailedStringRetryPolls;
    }
    strings_[key] = cached;
    if (!cached.ok) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    strings = cached.strings;
    return 0;
}

int CLibUsbBackend::Open(std::uint32_t index, std::int32_t& handle) {
    if (index >= devices_.size()) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    libusb_device* device = devices_[index];
    Opened opened;
    if (!FindBulkEndpoints(device, opened.outEndpoint, opened.inEndpoint)) {
        return LIBUSB_ERROR_NOT_FOUND;
    }
    if (const int status = libusb_open(device, &opened.handle); status != 0) {
        if (status == LIBUSB_ERROR_ACCESS) {
            denied_.insert(BusAddressOf(device));
        }
        return status;
    }
    denied_.erase(BusAddressOf(device));
    if (libusb_kernel_driver_active(opened.handle, kInterface) == 1) {
        if (libusb_detach_kernel_driver(opened.handle, kInterface) == 0) {
            opened.reattachDriver = true;
        }
    }
    if (const int status = libusb_claim_interface(opened.handle, kInterface); status != 0) {
        if (opened.reattachDriver) {
            libusb_attach_kernel_driver(opened.handle, kInterface);
        }
        libusb_close(opened.handle);
        return status;
    }
    if (nextHandle_ == INT_MAX) {
        nextHandle_ = 1;
    }
    handle = nextHandle_++;
    opened_[handle] = opened;
    return 0;
}

void CLibUsbBackend::Close(std::int32_t handle) {
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return;
    }
    libusb_release_interface(it->second.handle, kInterface);
    if (it->second.reattachDriver) {
        libusb_attach_kernel_driver(it->second.handle, kInterface);
    }
    libusb_close(it->second.handle);
    opened_.erase(it);
}

int CLibUsbBackend::MaxPacketSize(std::int32_t handle, std::uint32_t& size) {
    size = 0;
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    const int packet =
        libusb_get_max_packet_size(libusb_get_device(it->second.handle), it->second.inEndpoint);
    if (packet < 0) {
        return packet;
    }
    size = static_cast<std::uint32_t>(packet);
    return 0;
}

int CLibUsbBackend::Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    return BulkTransfer(it->second.handle, it->second.inEndpoint, buffer, count,
                        TimeoutOf(timeoutMs), done);
}

int CLibUsbBackend::Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return BulkTransfer(it->second.handle, it->second.outEndpoint,
                        const_cast<std::uint8_t*>(buffer), count, TimeoutOf(timeoutMs), done);
}

} // namespace quiver
