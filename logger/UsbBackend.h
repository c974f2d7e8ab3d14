#pragma once
// The USB layer under the logger link: the devices on the bus with their product
// and serial strings, open, close, the IN endpoint's packet size, and bulk read
// and write, each transfer given its own timeout. Every operation returns a
// status: 0 is success, anything else one of the UsbStatus values (libusb's own
// error codes, so that a failure can be named in diagnostics). The libusb backend
// serves real loggers, the simulated logger serves trying and testing; the link
// above cannot tell them apart.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quiver {

// The statuses of every backend: libusb's error codes (LibUsbBackend.cpp checks
// that they agree).
enum UsbStatus : int {
    kUsbSuccess = 0,
    kUsbErrorIo = -1,
    kUsbErrorInvalidParam = -2,
    kUsbErrorAccess = -3,
    kUsbErrorNoDevice = -4,
    kUsbErrorNotFound = -5,
    kUsbErrorBusy = -6,
    kUsbErrorTimeout = -7,
    kUsbErrorOverflow = -8,
    kUsbErrorPipe = -9,
    kUsbErrorInterrupted = -10,
    kUsbErrorNoMem = -11,
    kUsbErrorNotSupported = -12,
    kUsbErrorOther = -99,
};

// libusb's name of a status ("LIBUSB_SUCCESS", "LIBUSB_ERROR_TIMEOUT", ...).
const char* UsbStatusName(int status);

// What the system knows of a device without opening it. A string the system
// could not read (absent or unreadable) is empty.
struct UsbDeviceStrings {
    std::optional<std::string> product;
    std::optional<std::string> serial;
    // The device node exists but this program may not open it (permissions).
    bool accessDenied = false;
};

// Where the links tell the window whether the logger they found may be opened:
// `changed` is called only when the answer changes, so a denial found at every
// once-a-second poll is told once. Shared through the backend, which every link
// of a program uses.
class CLoggerAccessNotice {
public:
    std::function<void(bool denied)> changed;
    // Called from the link thread in the window; the flag may be read anywhere.
    void Report(bool denied) {
        if (denied_.exchange(denied) == denied) {
            return;
        }
        if (changed) {
            changed(denied);
        }
    }
    bool denied() const { return denied_.load(); }

private:
    std::atomic<bool> denied_{false};
};

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;

    // Number of devices that may be loggers; the indexes below count in this list.
    virtual int DeviceCount(std::uint32_t& count) = 0;
    // The product and serial strings of device `index`; a nonzero status when
    // neither can be had.
    virtual int DeviceStrings(std::uint32_t index, UsbDeviceStrings& strings) = 0;
    // Opens device `index`; `handle` is never -1 on success.
    virtual int Open(std::uint32_t index, std::int32_t& handle) = 0;
    virtual void Close(std::int32_t handle) = 0;
    // The largest packet the device's bulk IN endpoint sends.
    virtual int MaxPacketSize(std::int32_t handle, std::uint32_t& size) = 0;
    // Bulk transfers of `count` bytes, given up after `timeoutMs` milliseconds;
    // `done` is set to the bytes moved (what arrived before an overflow too).
    virtual int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                     std::uint32_t& done, std::uint32_t timeoutMs) = 0;
    virtual int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t& done, std::uint32_t timeoutMs) = 0;

    CLoggerAccessNotice& accessNotice() { return accessNotice_; }

private:
    CLoggerAccessNotice accessNotice_;
};

} // namespace quiver
