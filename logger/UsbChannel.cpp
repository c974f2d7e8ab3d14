#include "logger/UsbChannel.h"

#include "logger/UsbBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quiver {

namespace {

// Full-speed bulk endpoints send 64-byte packets; used when the backend cannot say.
constexpr std::uint32_t kDefaultPacketSize = 64;
// A drain read takes this many packets at once, so a stale block comes out whole.
constexpr std::uint32_t kDrainPackets = 8;
// How many bytes of a transfer a diagnostic line shows.
constexpr std::uint32_t kLoggedBytes = 16;

std::string Number(std::uint32_t value) {
    return std::to_string(value);
}

} // namespace

bool UsbDebugEnabled() {
    const char* value = std::getenv("QUIVER_USB_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

CUsbChannel::CUsbChannel(IUsbBackend& usb) : usb_(usb) {
    if (UsbDebugEnabled()) {
        log = [](const std::string& line) {
            std::fprintf(stderr, "quiver-usb: %s\n", line.c_str());
            std::fflush(stderr);
        };
    }
}

CUsbChannel::~CUsbChannel() {
    Close();
}

void CUsbChannel::ClearError() {
    lastError_.clear();
    lastStatus_ = 0;
}

void CUsbChannel::Fail(int status, std::string text) {
    lastStatus_ = status;
    lastError_ = std::move(text);
}

std::uint32_t CUsbChannel::ReadSize(std::uint32_t count) const {
    const std::uint32_t packet = packetSize_ == 0 ? kDefaultPacketSize : packetSize_;
    const std::uint32_t packets = std::max<std::uint32_t>(1, (count + packet - 1) / packet);
    return packets * packet;
}

int CUsbChannel::Open(std::uint32_t index) {
    Close();
    std::int32_t handle = -1;
    const int status = usb_.Open(index, handle);
    if (status != 0 || handle == -1) {
        const int failure = status != 0 ? status : kUsbErrorOther;
        Fail(failure, UsbStatusName(failure));
        if (log) {
            log("open device " + Number(index) + " " + UsbStatusName(failure));
        }
        return failure;
    }
    handle_ = handle;
    std::uint32_t packet = 0;
    packetSize_ =
        usb_.MaxPacketSize(handle_, packet) == 0 && packet > 0 ? packet : kDefaultPacketSize;
    if (log) {
        log("open device " + Number(index) + " LIBUSB_SUCCESS, IN packets of " +
            Number(packetSize_) + " bytes");
    }
    Drain();
    return 0;
}

void CUsbChannel::Close() {
    if (handle_ == -1) {
        return;
    }
    usb_.Close(handle_);
    handle_ = -1;
    if (log) {
        log("close");
    }
}

void CUsbChannel::Log(const char* what, std::uint32_t done, std::uint32_t size, int status,
                      const std::uint8_t* bytes, std::uint32_t timeoutMs) {
    std::string line = what;
    line += ' ' + Number(done) + " of " + Number(size) + " bytes, timeout " + Number(timeoutMs) +
            " ms, " + UsbStatusName(status);
    const std::uint32_t shown = std::min(done, kLoggedBytes);
    if (shown > 0) {
        line += ':';
        char hex[4];
        for (std::uint32_t i = 0; i < shown; ++i) {
            std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
            line += hex;
        }
        if (done > shown) {
            line += " ...";
        }
    }
    log(line);
}

bool CUsbChannel::Write(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t timeoutMs,
                        bool whole) {
    std::uint32_t done = 0;
    const int status = usb_.Write(handle_, bytes, count, done, timeoutMs);
    if (log) {
        Log("OUT", done, count, status, bytes, timeoutMs);
    }
    if (status != 0) {
        Fail(status, UsbStatusName(status));
        return false;
    }
    if (whole && done != count) {
        Fail(0, "short write: " + Number(done) + " of " + Number(count) + " bytes");
        return false;
    }
    return true;
}

bool CUsbChannel::Read(std::uint8_t* into, std::uint32_t count, std::uint32_t timeoutMs,
                       bool whole) {
    std::memset(into, 0, count);
    const std::uint32_t size = ReadSize(count);
    scratch_.assign(size, 0);
    std::uint32_t done = 0;
    const int status = usb_.Read(handle_, scratch_.data(), size, done, timeoutMs);
    done = std::min(done, size);
    if (log) {
        Log("IN", done, size, status, scratch_.data(), timeoutMs);
    }
    if (status != 0) {
        Fail(status, UsbStatusName(status));
        if (status == kUsbErrorTimeout) {
            Drain();
        }
        return false;
    }
    std::copy_n(scratch_.begin(), std::min(done, count), into);
    if (whole && done < count) {
        Fail(0, "short read: " + Number(done) + " of " + Number(count) + " bytes");
        return false;
    }
    return true;
}

void CUsbChannel::Drain() {
    if (handle_ == -1) {
        return;
    }
    const std::uint32_t size = ReadSize(1) * kDrainPackets;
    std::vector<std::uint8_t> sink(size);
    for (int i = 0; i < kDrainReads; ++i) {
        std::uint32_t done = 0;
        const int status = usb_.Read(handle_, sink.data(), size, done, kDrainTimeoutMs);
        if (log) {
            Log("IN (drain)", std::min(done, size), size, status, sink.data(), kDrainTimeoutMs);
        }
        if (status != 0) {
            return;
        }
    }
}

} // namespace quiver
