#pragma once
// The USB backend over libusb-1.0, for real loggers. A device's identification
// string is its serial-number string descriptor. Opening claims interface 0
// (detaching a kernel driver bound to it) and uses its first bulk OUT and first
// bulk IN endpoints; each transfer runs with the timeout it is given. Devices that
// cannot be opened are reported like an index whose string fails. The strings are
// remembered per bus, port path and address, so the once-a-second polling of the
// dialogs does not open every device on the bus each time.
#include "logger/UsbBackend.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

struct libusb_context;
struct libusb_device;
struct libusb_device_handle;

namespace quiver {

class CLibUsbBackend : public IUsbBackend {
public:
    CLibUsbBackend();
    ~CLibUsbBackend() override;
    CLibUsbBackend(const CLibUsbBackend&) = delete;
    CLibUsbBackend& operator=(const CLibUsbBackend&) = delete;

    // False when libusb could not be initialised (every operation then fails).
    bool IsReady() const { return context_ != nullptr; }
    // How many times a device was opened to read its serial string (for tests).
    int stringReads() const { return stringReads_; }

    int DeviceCount(std::uint32_t& count) override;
    int IdentificationString(std::uint32_t index, std::string& text) override;
    int Open(std::uint32_t index, std::int32_t& handle) override;
    void Close(std::int32_t handle) override;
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
    struct CachedString {
        bool ok = false;
        std::string text;
        int retryAtPoll = 0; // a failed read is tried again from this poll on
    };

    void ReleaseList();
    static DeviceKey KeyOf(libusb_device* device);

    libusb_context* context_ = nullptr;
    std::vector<libusb_device*> devices_;
    std::map<DeviceKey, CachedString> strings_;
    std::map<std::int32_t, Opened> opened_;
    std::int32_t nextHandle_ = 1;
    int stringReads_ = 0;
    int polls_ = 0;
};

} // namespace quiver
