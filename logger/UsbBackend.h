#pragma once
// The USB layer under the logger link: the eight operations of the logger's
// bulk-transfer library (device count, identification string, open, close, read,
// write, set and get timeouts) and the timed transfers built on them. Every
// operation returns a status: 0 is success, anything else a failure whose value
// is never examined. The libusb backend serves real loggers, the simulated logger
// serves trying and testing; the link above cannot tell them apart.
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
    // Bulk transfers governed by the timeout pair in force.
    virtual int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                     std::uint32_t& done) = 0;
    virtual int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                      std::uint32_t& done) = 0;
    virtual int SetTimeouts(std::uint32_t readMs, std::uint32_t writeMs) = 0;
    virtual int GetTimeouts(std::uint32_t& readMs, std::uint32_t& writeMs) = 0;
};

// Saves the timeout pair, sets (timeoutMs, 0), reads, restores the pair; true when
// the read succeeded.
bool ReadBytes(IUsbBackend& usb, std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
               std::uint32_t& done, std::uint32_t timeoutMs);
// The same with the pair (0, timeoutMs) and a write.
bool WriteBytes(IUsbBackend& usb, std::int32_t handle, const std::uint8_t* buffer,
                std::uint32_t count, std::uint32_t& done, std::uint32_t timeoutMs);

} // namespace quiver
