#include "logger/UsbBackend.h"

namespace quiver {

bool ReadBytes(IUsbBackend& usb, std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
               std::uint32_t& done, std::uint32_t timeoutMs) {
    std::uint32_t savedRead = 0;
    std::uint32_t savedWrite = 0;
    usb.GetTimeouts(savedRead, savedWrite);
    usb.SetTimeouts(timeoutMs, 0);
    done = 0;
    const int status = usb.Read(handle, buffer, count, done);
    usb.SetTimeouts(savedRead, savedWrite);
    return status == 0;
}

bool WriteBytes(IUsbBackend& usb, std::int32_t handle, const std::uint8_t* buffer,
                std::uint32_t count, std::uint32_t& done, std::uint32_t timeoutMs) {
    std::uint32_t savedRead = 0;
    std::uint32_t savedWrite = 0;
    usb.GetTimeouts(savedRead, savedWrite);
    usb.SetTimeouts(0, timeoutMs);
    done = 0;
    const int status = usb.Write(handle, buffer, count, done);
    usb.SetTimeouts(savedRead, savedWrite);
    return status == 0;
}

} // namespace quiver
