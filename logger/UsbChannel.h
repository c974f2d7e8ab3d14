#pragma once
// CUsbChannel: the device a link holds open, and the one way its bytes move.
//
//  - Reads go into a buffer rounded up to whole packets of the IN endpoint, so a
//    firmware that pads a reply to a full packet does not overflow an exact-size
//    read; the first `count` bytes are kept and the rest is dropped.
//  - The IN endpoint is drained (a few short reads) when the device is opened
//    and after a read timed out, so a reply that arrived late is never taken for
//    the answer to the next command.
//  - The last failure is kept: the backend's status with its libusb name, or
//    what was wrong with a transfer that itself succeeded (a short block).
//  - With QUIVER_USB_DEBUG=1 in the environment every open, transfer and close is
//    logged to standard error: direction, length, status and the first bytes.
//
// It knows nothing of commands or records; CLoggerLink speaks the protocol over it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quiver {

class IUsbBackend;

// How long each read of a drain waits, and how many reads a drain makes at most.
inline constexpr std::uint32_t kDrainTimeoutMs = 20;
inline constexpr int kDrainReads = 4;

class CUsbChannel {
public:
    explicit CUsbChannel(IUsbBackend& usb);
    ~CUsbChannel();
    CUsbChannel(const CUsbChannel&) = delete;
    CUsbChannel& operator=(const CUsbChannel&) = delete;

    IUsbBackend& backend() { return usb_; }
    bool IsOpen() const { return handle_ != -1; }
    std::int32_t handle() const { return handle_; }

    // Opens device `index` (closing what was open) and drains its IN endpoint;
    // the backend's status, kept as the last failure when it is not 0.
    int Open(std::uint32_t index);
    void Close();

    // Writes `count` bytes; true when the backend reported success and, when
    // `whole` is set, all of them moved.
    bool Write(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t timeoutMs, bool whole);
    // Reads a reply of `count` bytes into `into`, which is cleared first. A
    // longer reply is cut to `count`. A shorter one fails only when `whole` is
    // set (its missing bytes stay 0 otherwise). A timeout drains the endpoint.
    bool Read(std::uint8_t* into, std::uint32_t count, std::uint32_t timeoutMs, bool whole);

    // The last failure since ClearError: a status name such as
    // "LIBUSB_ERROR_TIMEOUT", or "short read: 126 of 252 bytes"; empty when
    // nothing failed.
    const std::string& lastError() const { return lastError_; }
    // The backend's status of the last failure (0 for a short transfer).
    int lastStatus() const { return lastStatus_; }
    void ClearError();

    // Where the diagnostic lines go; set from QUIVER_USB_DEBUG at construction
    // (standard error), empty when it is not set. Tests may replace it.
    std::function<void(const std::string&)> log;

    // The buffer size a read of `count` bytes uses.
    std::uint32_t ReadSize(std::uint32_t count) const;

private:
    void Drain();
    void Fail(int status, std::string text);
    void Log(const char* what, std::uint32_t done, std::uint32_t size, int status,
             const std::uint8_t* bytes, std::uint32_t timeoutMs);

    IUsbBackend& usb_;
    std::int32_t handle_ = -1;
    std::uint32_t packetSize_ = 64;
    std::vector<std::uint8_t> scratch_;
    std::string lastError_;
    int lastStatus_ = 0;
};

// True when QUIVER_USB_DEBUG is "1".
bool UsbDebugEnabled();

} // namespace quiver
