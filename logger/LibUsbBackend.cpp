#include "logger/LibUsbBackend.h"

#include <libusb.h>

#include <climits>

namespace quiver {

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

// One bulk transfer of `count` bytes on `endpoint`: 0 when it succeeds, else 1.
// `done` is what moved either way; a stalled endpoint is cleared so that the
// next exchange can run.
int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, std::uint8_t* buffer,
                 std::uint32_t count, unsigned int timeoutMs, std::uint32_t& done) {
    done = 0;
    if (count > INT_MAX) {
        return 1;
    }
    int transferred = 0;
    const int status = libusb_bulk_transfer(handle, endpoint, buffer, static_cast<int>(count),
                                            &transferred, timeoutMs);
    done = transferred > 0 ? static_cast<std::uint32_t>(transferred) : 0;
    if (status == LIBUSB_ERROR_PIPE) {
        libusb_clear_halt(handle, endpoint);
    }
    return status == 0 ? 0 : 1;
}

} // namespace

CLibUsbBackend::CLibUsbBackend() {
    if (libusb_init(&context_) != 0) {
        context_ = nullptr;
    }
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

int CLibUsbBackend::DeviceCount(std::uint32_t& count) {
    count = 0;
    if (context_ == nullptr) {
        return 1;
    }
    ReleaseList();
    ++polls_;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0) {
        return 1;
    }
    std::map<DeviceKey, CachedString> seen;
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
    }
    libusb_free_device_list(list, 1);
    // Forget the devices that are gone, so a new one at the same place is read anew.
    strings_ = std::move(seen);
    count = static_cast<std::uint32_t>(devices_.size());
    return 0;
}

int CLibUsbBackend::IdentificationString(std::uint32_t index, std::string& text) {
    if (index >= devices_.size()) {
        return 1;
    }
    libusb_device* device = devices_[index];
    const DeviceKey key = KeyOf(device);
    if (auto it = strings_.find(key); it != strings_.end()) {
        if (it->second.ok) {
            text = it->second.text;
            return 0;
        }
        if (polls_ < it->second.retryAtPoll) {
            return 1;
        }
    }
    CachedString cached;
    libusb_device_descriptor descriptor{};
    libusb_device_handle* handle = nullptr;
    if (libusb_get_device_descriptor(device, &descriptor) == 0 && descriptor.iSerialNumber != 0) {
        ++stringReads_;
        if (libusb_open(device, &handle) == 0) {
            unsigned char serial[256] = {};
            const int length = libusb_get_string_descriptor_ascii(
                handle, descriptor.iSerialNumber, serial, static_cast<int>(sizeof serial - 1));
            if (length >= 0) {
                cached.ok = true;
                cached.text.assign(reinterpret_cast<const char*>(serial),
                                   static_cast<std::size_t>(length));
            }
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
        return 1;
    }
    text = cached.text;
    return 0;
}

int CLibUsbBackend::Open(std::uint32_t index, std::int32_t& handle) {
    if (index >= devices_.size()) {
        return 1;
    }
    libusb_device* device = devices_[index];
    Opened opened;
    if (!FindBulkEndpoints(device, opened.outEndpoint, opened.inEndpoint)) {
        return 1;
    }
    if (libusb_open(device, &opened.handle) != 0) {
        return 1;
    }
    if (libusb_kernel_driver_active(opened.handle, kInterface) == 1) {
        if (libusb_detach_kernel_driver(opened.handle, kInterface) == 0) {
            opened.reattachDriver = true;
        }
    }
    if (libusb_claim_interface(opened.handle, kInterface) != 0) {
        if (opened.reattachDriver) {
            libusb_attach_kernel_driver(opened.handle, kInterface);
        }
        libusb_close(opened.handle);
        return 1;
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

int CLibUsbBackend::Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return 1;
    }
    return BulkTransfer(it->second.handle, it->second.inEndpoint, buffer, count,
                        TimeoutOf(timeoutMs), done);
}

int CLibUsbBackend::Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                          std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    auto it = opened_.find(handle);
    if (it == opened_.end()) {
        return 1;
    }
    // libusb takes a non-const buffer for both directions; an OUT transfer only reads it.
    return BulkTransfer(it->second.handle, it->second.outEndpoint,
                        const_cast<std::uint8_t*>(buffer), count, TimeoutOf(timeoutMs), done);
}

} // namespace quiver
