#include "logger/LoggerLink.h"

#include "logger/Protocol.h"
#include "logger/UsbBackend.h"

#include <algorithm>

namespace quiver {

namespace {

// Frees the link's transfer buffer when an operation ends, on every path.
class BufferRelease {
public:
    explicit BufferRelease(std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}
    ~BufferRelease() {
        buffer_.clear();
        buffer_.shrink_to_fit();
    }
    BufferRelease(const BufferRelease&) = delete;
    BufferRelease& operator=(const BufferRelease&) = delete;

private:
    std::vector<std::uint8_t>& buffer_;
};

bool IsLogger(const std::optional<std::string>& text) {
    return text && IsLoggerIdentification(*text);
}

} // namespace

CLoggerLink::CLoggerLink(IUsbBackend& usb) : usb_(usb), channel_(usb) {}

CLoggerLink::~CLoggerLink() {
    CloseLink();
}

bool CLoggerLink::accessDenied() const {
    return usb_.accessNotice().denied();
}

int CLoggerLink::FindLogger() {
    std::uint32_t count = 0;
    if (usb_.DeviceCount(count) != 0) {
        return -1;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        UsbDeviceStrings strings;
        if (usb_.DeviceStrings(index, strings) != 0) {
            continue;
        }
        if (IsLogger(strings.product) || IsLogger(strings.serial)) {
            usb_.accessNotice().Report(strings.accessDenied);
            return static_cast<int>(index);
        }
    }
    usb_.accessNotice().Report(false);
    return -1;
}

Transfer CLoggerLink::FindAndOpen() {
    CloseLink();
    const int index = FindLogger();
    if (index < 0) {
        return Transfer::NotConnected;
    }
    const int status = channel_.Open(static_cast<std::uint32_t>(index));
    if (status == kUsbErrorAccess) {
        usb_.accessNotice().Report(true);
        return Transfer::Denied;
    }
    if (status != 0) {
        return Transfer::Refused;
    }
    usb_.accessNotice().Report(false);
    return Transfer::Done;
}

bool CLoggerLink::ProbeLogger() {
    channel_.ClearError();
    const bool opened = FindAndOpen() == Transfer::Done;
    CloseLink();
    return opened;
}

void CLoggerLink::CloseLink() {
    channel_.Close();
}

bool CLoggerLink::SendCommand(const std::array<std::uint8_t, 3>& command, std::uint32_t timeoutMs,
                              bool whole) {
    return channel_.Write(command.data(), 3, timeoutMs, whole);
}

Transfer CLoggerLink::FailTransfer() {
    CloseLink();
    return Transfer::Failed;
}

bool CLoggerLink::WriteSetup() {
    auto fail = [this] {
        CloseLink();
        return false;
    };
    BufferRelease release(buffer_);
    channel_.ClearError();
    if (FindAndOpen() != Transfer::Done) {
        return fail();
    }
    // Only this command's written count is compared: it must be all 3 bytes.
    if (!SendCommand(WriteSetupCommand(), kCommandWriteTimeoutMs, true)) {
        return fail();
    }
    const auto bytes = record_.ToBytes();
    buffer_.assign(bytes.begin(), bytes.end());
    if (!channel_.Write(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()),
                        kCommandWriteTimeoutMs, false)) {
        return fail();
    }
    CloseLink();
    return true;
}

Transfer CLoggerLink::TransferMemory(MemoryImage& image, const DownloadProgress& progress) {
    channel_.ClearError();
    if (const Transfer opened = FindAndOpen(); opened != Transfer::Done) {
        CloseLink();
        return opened;
    }
    record_ = MeasurementHeader{};
    std::array<std::uint8_t, MeasurementHeader::kSize> headerBytes{};
    if (!SendCommand(ReadHeaderCommand(), kCommandWriteTimeoutMs) ||
        !channel_.Read(headerBytes.data(), MeasurementHeader::kSize, kBlockReadTimeoutMs, false)) {
        return FailTransfer();
    }
    record_ = MeasurementHeader::FromBytes(headerBytes.data());
    if (record_.sampleCount == 0 && record_.freeFallCount == 0) {
        CloseLink();
        return Transfer::Empty;
    }
    // A header that needs more blocks than a block number can address is treated
    // as a failed read, rather than wrapping the block number.
    const auto layout = LayoutOfHeader(record_);
    if (!layout) {
        return FailTransfer();
    }
    image.header = record_;
    image.layout = *layout;
    const std::uint32_t sampleBlocks = layout->samples.blocks;
    const std::uint32_t eventBlocks = layout->events.blocks;
    if (progress.show) {
        progress.show(static_cast<int>(sampleBlocks + eventBlocks));
    }
    auto step = [&](int position) {
        if (progress.step) {
            progress.step(position);
        }
    };
    image.bytes.assign(layout->TotalBytes(), 0);
    record_.sampleCount = layout->sampleCount;

    bool cancelled = false;
    auto readPhase = [&](const BlockPhase& phase, std::uint32_t offset, std::uint32_t before) {
        for (std::uint32_t n = 1; n <= phase.blocks; ++n) {
            if (cancelRequested && cancelRequested()) {
                cancelled = true;
                return false;
            }
            if (!SendCommand(ReadMemoryBlockCommand(static_cast<std::uint16_t>(n)),
                             kCommandWriteTimeoutMs) ||
                !channel_.Read(image.bytes.data() + offset + kBlockSize * (n - 1), phase.SizeOf(n),
                               kBlockReadTimeoutMs, true)) {
                return false;
            }
            step(static_cast<int>(before + n));
        }
        return true;
    };
    auto stopped = [&] {
        if (cancelled) {
            CloseLink();
            return Transfer::Cancelled;
        }
        return FailTransfer();
    };
    if (sampleBlocks > 0) {
        step(1);
        if (!readPhase(layout->samples, 0, 0)) {
            return stopped();
        }
    }
    if (eventBlocks > 0) {
        step(static_cast<int>(sampleBlocks + 1));
        if (!readPhase(layout->events, layout->sampleBytes, sampleBlocks)) {
            return stopped();
        }
    }
    CloseLink();
    return Transfer::Done;
}

Transfer CLoggerLink::TransferLiveStart(std::uint16_t intervalMs, LiveReply& reply) {
    channel_.ClearError();
    if (const Transfer opened = FindAndOpen(); opened != Transfer::Done) {
        CloseLink();
        return opened;
    }
    if (!SendCommand(StartLiveCommand(intervalMs), kLiveWriteTimeoutMs) ||
        !channel_.Read(reply.data(), kLiveRecordSize, kLiveStartReadTimeoutMs, false)) {
        return FailTransfer();
    }
    return Transfer::Done;
}

Transfer CLoggerLink::TransferLiveTick(LiveReply& reply) {
    channel_.ClearError();
    if (!IsOpen()) {
        return Transfer::NotConnected;
    }
    if (!SendCommand(NextLiveCommand(), kLiveWriteTimeoutMs) ||
        !channel_.Read(reply.data(), kLiveRecordSize, kLiveTickReadTimeoutMs, false)) {
        return FailTransfer();
    }
    return Transfer::Done;
}

bool CLoggerLink::StartSpectral() {
    channel_.ClearError();
    if (FindAndOpen() != Transfer::Done) {
        return false;
    }
    if (!SendCommand(StartSpectralCommand(), kCommandWriteTimeoutMs)) {
        CloseLink();
        return false;
    }
    return true;
}

Transfer CLoggerLink::TransferSpectralStart() {
    if (!ProbeLogger()) {
        return Transfer::NotConnected;
    }
    if (!StartSpectral()) {
        CloseLink();
        return Transfer::Failed;
    }
    return Transfer::Done;
}

Transfer CLoggerLink::TransferSpectralCycle(std::vector<std::uint8_t>& capture) {
    if (FindLogger() == -1 || !IsOpen()) {
        CloseLink();
        return Transfer::NotConnected;
    }
    return TransferSpectralCapture(capture);
}

Transfer CLoggerLink::TransferSpectralCapture(std::vector<std::uint8_t>& capture) {
    channel_.ClearError();
    if (!IsOpen()) {
        return Transfer::NotConnected;
    }
    capture.assign(kSpectralBytes, 0);
    for (std::uint32_t n = 1; n <= kSpectralBlocks; ++n) {
        const std::uint32_t offset = kBlockSize * (n - 1);
        const std::uint32_t size = std::min(kBlockSize, kSpectralBytes - offset);
        if (!SendCommand(ReadSpectralBlockCommand(static_cast<std::uint16_t>(n)),
                         kCommandWriteTimeoutMs) ||
            !channel_.Read(capture.data() + offset, size, kBlockReadTimeoutMs, true)) {
            return FailTransfer();
        }
    }
    return Transfer::Done;
}

} // namespace quiver
