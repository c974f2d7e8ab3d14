#pragma once
// The USB backend over libusb-1.0, for real loggers. The devices are libusb's
// list without the hubs; their product and serial strings come from the system's
// device database (libudev, the sysfs attributes), keyed by bus and address, so
// finding the logger opens nothing, and a device node this program may not open
// is reported as such. Only a device of which the system knows neither string is
// opened to read them from its string descriptors; those strings are remembered
// per bus, port path and address, so the once-a-second polling of the dialogs does
// not open it every time. Opening claims interface 0 (detaching a kernel driver
// bound to it) and uses its first bulk OUT and first bulk IN endpoints; each
// transfer runs with the timeout it is given. Statuses are libusb's own.
#include "logger/UsbBackend.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;
struct udev;

namespace quiver {

class CLibUsbBackend : public IUsbBackend {
public:
    CLibUsbBackend();
    ~CLibUsbBackend() override;
    CLibUsbBackend(const CLibUsbBackend&) = delete;
    CLibUsbBackend& operator=(const CLibUsbBackend&) = delete;

    // False when libusb could not be initialised (every operation then fails).
    bool IsReady() const { return context_ != nullptr; }
    // How many times a device was opened to read its strings (for tests).
    int stringReads() const { return stringReads_; }

    int DeviceCount(std::uint32_t& count) override;
    int DeviceStrings(std::uint32_t index, UsbDeviceStrings& strings) override;
    int Open(std::uint32_t index, std::int32_t& handle) override;
    void Close(std::int32_t handle) override;
    int MaxPacketSize(std::int32_t handle, std::uint32_t& size) override;
    int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& done,
             std::uint32_t timeoutMs) override;
    int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
              std::uint32_t& done, std::uint32_t timeoutMs) override;

private:
    struct Opened {
        libusb_device_handle* handle = nullptr;
        unsigned char outEndpoint = 0;
        unsigned char inEndpoint = 0;
        bool reattachDriver = false;
    };
    // bus, port path, device address
    using DeviceKey = std::tuple<int, std::vector<std::uint8_t>, int>;
    // bus, device address
    using BusAddress = std::pair<int, int>;
    struct CachedStrings {
        bool ok = false;
        UsbDeviceStrings strings;
        int retryAtPoll = 0; // a failed read is tried again from this poll on
    };
    // What the device database says of one device.
    struct SystemDevice {
        UsbDeviceStrings strings;
        std::string node; // its device file
    };

    void ReleaseList();
    void ReadSystemDevices();
    int StringsByOpening(libusb_device* device, UsbDeviceStrings& strings);
    static DeviceKey KeyOf(libusb_device* device);
    static BusAddress BusAddressOf(libusb_device* device);

    libusb_context* context_ = nullptr;
    udev* udev_ = nullptr;
    std::vector<libusb_device*> devices_;
    std::map<BusAddress, SystemDevice> system_;
    // Devices whose open was refused for permissions, until they open or go.
    std::set<BusAddress> denied_;
    std::map<DeviceKey, CachedStrings> strings_;
    std::map<std::int32_t, Opened> opened_;
    std::int32_t nextHandle_ = 1;
    int stringReads_ = 0;
    int polls_ = 0;
};

} // namespace quiver
