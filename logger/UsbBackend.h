#pragma once
// The USB layer under the logger link: device count, identification string,
// open, close, and bulk read and write, each transfer given its own timeout.
// Every operation returns a status: 0 is success, anything else a failure whose
// value is never examined. The libusb backend serves real loggers, the simulated
// logger serves trying and testing; the link above cannot tell them apart.
#include <cstdint>
#include <string>

namespace quiver {

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;

    // Number of devices that may be loggers.
    virtual int DeviceCount(std::uint32_t& count) = 0;
    // Identification string of device `index` (its serial number).
    virtual int IdentificationString(std::uint32_t index, std::string& text) = 0;
    // Opens device `index`; `handle` is never -1 on success.
    virtual int Open(std::uint32_t index, std::int32_t& handle) = 0;
    virtual void Close(std::int32_t handle) = 0;
    // Bulk transfers of `count` bytes, given up after `timeoutMs` milliseconds;
    // `done` is set to the bytes moved (0 on a failure).
    virtual int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                     std::uint32_t& done, std::uint32_t timeoutMs) = 0;
    virtual int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t& done, std::uint32_t timeoutMs) = 0;
};

} // namespace quiver
