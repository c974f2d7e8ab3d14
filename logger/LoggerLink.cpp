#include "logger/LoggerLink.h"

#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/DialogRules.h"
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

CLoggerLink::CLoggerLink(IUsbBackend& usb, IPrompts& prompts, IClock& clock)
    : storePrevious([this](const CQMDoc& doc) { StorePreviousMeasurementOrWarn(doc, prompts_); }),
      usb_(usb), prompts_(prompts), clock_(clock), channel_(usb) {}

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

bool CLoggerLink::FindAndOpen() {
    CloseLink();
    const int index = FindLogger();
    if (index < 0) {
        return false;
    }
    const int status = channel_.Open(static_cast<std::uint32_t>(index));
    if (status == kUsbErrorAccess) {
        usb_.accessNotice().Report(true);
    } else if (status == 0) {
        usb_.accessNotice().Report(false);
    }
    return status == 0;
}

bool CLoggerLink::ProbeLogger() {
    channel_.ClearError();
    const bool opened = FindAndOpen();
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

void CLoggerLink::FailReading() {
    CloseLink();
    prompts_.ShowMessage(QString::fromLatin1(kFailedReadingText));
}

void CLoggerLink::Store(const CQMDoc& doc) {
    if (storePrevious) {
        storePrevious(doc);
    }
}

bool CLoggerLink::WriteSetup() {
    auto fail = [this] {
        CloseLink();
        prompts_.ShowMessage(QString::fromLatin1(kFailedWritingText));
        return false;
    };
    BufferRelease release(buffer_);
    channel_.ClearError();
    if (!FindAndOpen()) {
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
    if (!FindAndOpen()) {
        CloseLink();
        return Transfer::NotConnected;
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

bool CLoggerLink::DownloadMemory(CQMDoc& doc, const DownloadProgress& progress) {
    bool barShown = false;
    DownloadProgress tracked = progress;
    tracked.show = [&](int maximum) {
        barShown = true;
        if (progress.show) {
            progress.show(maximum);
        }
    };
    MemoryImage image;
    const Transfer result = TransferMemory(image, tracked);
    return FinishDownload(doc, result, image, [&] {
        if (barShown && progress.close) {
            progress.close();
        }
    });
}

bool CLoggerLink::FinishDownload(CQMDoc& doc, Transfer result, const MemoryImage& image,
                                 const std::function<void()>& closeBar) {
    auto close = [&] {
        if (closeBar) {
            closeBar();
        }
    };
    switch (result) {
    case Transfer::NotConnected:
        return false;
    case Transfer::Empty:
        prompts_.ShowMessage(QString::fromLatin1(kMemoryEmptyText), PromptIcon::Information);
        return false;
    case Transfer::Failed:
        FailReading();
        close();
        return false;
    case Transfer::Cancelled:
        close();
        return false;
    case Transfer::Done:
        break;
    }
    close();

    MeasurementRecord record = DecodeMemoryImage(image);
    const bool hasSamples = !record.samples.empty();
    // A download of events only does not switch the graph on, and the refreshed
    // display state (shownCount 0) shows nothing; it is not stored either.
    doc.ReplaceWithDownload(std::move(record));
    if (hasSamples) {
        Store(doc);
    }
    return true;
}

Transfer CLoggerLink::TransferLiveStart(std::uint16_t intervalMs, LiveReply& reply) {
    channel_.ClearError();
    if (!FindAndOpen()) {
        CloseLink();
        return Transfer::NotConnected;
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

LiveStatus CLoggerLink::StartLiveReading(CQMDoc& doc, std::int32_t points) {
    LiveReply reply{};
    const Transfer result = TransferLiveStart(record_.rateCode, reply);
    return FinishLiveStart(doc, result, reply, points);
}

LiveStatus CLoggerLink::FinishLiveStart(CQMDoc& doc, Transfer result, const LiveReply& reply,
                                        std::int32_t points) {
    switch (result) {
    case Transfer::Done:
        break;
    case Transfer::Failed:
        FailReading();
        return LiveStatus::Failed;
    case Transfer::NotConnected:
    case Transfer::Empty:
    case Transfer::Cancelled:
        return LiveStatus::Failed;
    }
    livePoints_ = points;

    // The record is replaced only now that the first reply arrived.
    const std::time_t now = clock_.Now();
    SetHeaderStartTime(record_, now);
    record_.sampleCount = 1;
    record_.recordFlags = 0;
    record_.freeFallCount = 0;
    record_.lastByte = 0;
    const ReadingMg first = DecodeLiveRecord(reply.data());
    doc.BeginLiveReading(record_, now, ToSample(first),
                         static_cast<std::size_t>(std::clamp(points, kMinPoints, kMaxPoints)),
                         ToReading(first));

    if (doc.display().shownCount < points) {
        return LiveStatus::Running;
    }
    // One point was all that was asked for: the reading is complete.
    doc.EndLiveReading();
    Store(doc);
    CloseLink();
    return LiveStatus::Finished;
}

LiveStatus CLoggerLink::LiveTick(CQMDoc& doc, bool readingActive) {
    LiveReply reply{};
    const Transfer result = TransferLiveTick(reply);
    return FinishLiveTick(doc, result, reply, readingActive);
}

LiveStatus CLoggerLink::FinishLiveTick(CQMDoc& doc, Transfer result, const LiveReply& reply,
                                       bool readingActive) {
    switch (result) {
    case Transfer::Done:
        break;
    case Transfer::Failed:
        // The samples received so far stay; nothing is stored.
        doc.EndLiveReading();
        FailReading();
        return LiveStatus::Failed;
    case Transfer::NotConnected:
    case Transfer::Empty:
    case Transfer::Cancelled:
        return LiveStatus::Failed;
    }
    // A sample taken after the reading was stopped still counts, but the graph
    // no longer draws it as a live point.
    const ReadingMg mg = DecodeLiveRecord(reply.data());
    doc.AppendLiveSample(ToSample(mg), readingActive, ToReading(mg));
    record_.sampleCount = doc.record().header.sampleCount;

    if (!readingActive || livePoints_ <= doc.display().shownCount) {
        doc.EndLiveReading();
        Store(doc);
        CloseLink();
        return LiveStatus::Finished;
    }
    return LiveStatus::Running;
}

void CLoggerLink::StopLiveReading(CQMDoc& doc) {
    doc.EndLiveReading();
    Store(doc);
    CloseLink();
}

bool CLoggerLink::StartSpectral() {
    channel_.ClearError();
    if (!FindAndOpen()) {
        return false;
    }
    if (!SendCommand(StartSpectralCommand(), kCommandWriteTimeoutMs)) {
        CloseLink();
        return false;
    }
    return true;
}

bool CLoggerLink::BeginSpectralReading() {
    return FinishSpectralStart(TransferSpectralStart());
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

bool CLoggerLink::FinishSpectralStart(Transfer result) {
    switch (result) {
    case Transfer::Done:
        spectralTime_ = clock_.Now();
        return true;
    case Transfer::NotConnected:
        prompts_.ShowMessage(QString::fromLatin1(kConnectingFailedText));
        return false;
    case Transfer::Failed:
    case Transfer::Empty:
    case Transfer::Cancelled:
        // The capture command could not be sent: the transfer closed the link
        // and nothing is shown.
        return false;
    }
    return false;
}

bool CLoggerLink::ContinueSpectral(CQMDoc& doc) {
    std::vector<std::uint8_t> capture;
    const Transfer result = TransferSpectralCycle(capture);
    return FinishSpectralCycle(doc, result, capture);
}

Transfer CLoggerLink::TransferSpectralCycle(std::vector<std::uint8_t>& capture) {
    if (FindLogger() == -1 || !IsOpen()) {
        CloseLink();
        return Transfer::NotConnected;
    }
    return TransferSpectralCapture(capture);
}

bool CLoggerLink::FinishSpectralCycle(CQMDoc& doc, Transfer result,
                                      const std::vector<std::uint8_t>& capture) {
    bool ok = false;
    record_ = MeasurementHeader{};
    record_.sampleCount = kSpectralBytes;
    if (result == Transfer::Done && capture.size() == kSpectralBytes) {
        MeasurementRecord record = DecodeSpectralCapture(capture.data(), spectralTime_);
        record_ = record.header;
        doc.ReplaceRecord(std::move(record));
        Store(doc);
        ok = true;
    } else if (result == Transfer::Failed) {
        FailReading();
    }
    if (!ok) {
        CloseLink();
    }
    spectralTime_ = clock_.Now();
    return ok;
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

bool CLoggerLink::ReadSpectralBlock(CQMDoc& doc) {
    if (!IsOpen()) {
        return false;
    }
    record_ = MeasurementHeader{};
    record_.sampleCount = kSpectralBytes;
    std::vector<std::uint8_t> capture;
    if (TransferSpectralCapture(capture) != Transfer::Done) {
        FailReading();
        return false;
    }
    MeasurementRecord record = DecodeSpectralCapture(capture.data(), spectralTime_);
    record_ = record.header;
    doc.ReplaceRecord(std::move(record));
    Store(doc);
    return true;
}

} // namespace quiver
