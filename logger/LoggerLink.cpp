#include "logger/LoggerLink.h"

#include "base/TimeFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/DialogRules.h"
#include "logger/Protocol.h"
#include "logger/UsbBackend.h"

#include <algorithm>
#include <cstring>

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

void SetStartFields(MeasurementHeader& header, std::time_t t) {
    const auto fields = LocalFields(t);
    if (!fields) {
        return;
    }
    header.startYear = static_cast<std::uint16_t>(fields->tm_year + 1900);
    header.startMonth = static_cast<std::uint8_t>(fields->tm_mon + 1);
    header.startDay = static_cast<std::uint8_t>(fields->tm_mday);
    header.startHour = static_cast<std::uint8_t>(fields->tm_hour);
    header.startMinute = static_cast<std::uint8_t>(fields->tm_min);
    header.startSecond = static_cast<std::uint8_t>(fields->tm_sec);
}

} // namespace

CLoggerLink::CLoggerLink(IUsbBackend& usb, IPrompts& prompts, IClock& clock)
    : storePrevious([this](const CQMDoc& doc) { StorePreviousMeasurementOrWarn(doc, prompts_); }),
      usb_(usb), prompts_(prompts), clock_(clock) {}

CLoggerLink::~CLoggerLink() {
    CloseLink();
}

int CLoggerLink::FindLogger() {
    std::uint32_t count = 0;
    if (usb_.DeviceCount(count) != 0) {
        return -1;
    }
    for (std::uint32_t index = 0; index < count; ++index) {
        std::string text;
        if (usb_.IdentificationString(index, text) != 0) {
            continue;
        }
        if (IsLoggerIdentification(text)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

bool CLoggerLink::FindAndOpen() {
    CloseLink();
    const int index = FindLogger();
    if (index < 0) {
        return false;
    }
    std::int32_t handle = -1;
    if (usb_.Open(static_cast<std::uint32_t>(index), handle) != 0 || handle == -1) {
        handle_ = -1;
        return false;
    }
    handle_ = handle;
    return true;
}

bool CLoggerLink::ProbeLogger() {
    const bool opened = FindAndOpen();
    CloseLink();
    return opened;
}

void CLoggerLink::CloseLink() {
    if (handle_ != -1) {
        usb_.Close(handle_);
        handle_ = -1;
    }
}

bool CLoggerLink::SendCommand(const std::uint8_t* command, std::uint32_t timeoutMs,
                              std::uint32_t* written) {
    std::uint32_t done = 0;
    const bool ok = usb_.Write(handle_, command, 3, done, timeoutMs) == 0;
    if (written != nullptr) {
        *written = done;
    }
    return ok;
}

bool CLoggerLink::Receive(std::uint8_t* into, std::uint32_t count, std::uint32_t timeoutMs) {
    // Every receive area is cleared first: a short reply leaves zeros, which decode
    // as zero readings.
    std::memset(into, 0, count);
    std::uint32_t done = 0;
    return usb_.Read(handle_, into, count, done, timeoutMs) == 0;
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
    if (!FindAndOpen()) {
        return fail();
    }
    const Command command = WriteSetupCommand();
    std::uint32_t written = 0;
    if (!SendCommand(command.data(), kCommandWriteTimeoutMs, &written) || written != 3) {
        return fail();
    }
    const auto bytes = record_.ToBytes();
    buffer_.assign(bytes.begin(), bytes.end());
    std::uint32_t done = 0;
    if (usb_.Write(handle_, buffer_.data(), static_cast<std::uint32_t>(buffer_.size()), done,
                   kCommandWriteTimeoutMs) != 0) {
        return fail();
    }
    CloseLink();
    return true;
}

bool CLoggerLink::DownloadMemory(CQMDoc& doc, const DownloadProgress& progress) {
    BufferRelease release(buffer_);
    if (!FindAndOpen()) {
        return false;
    }

    record_ = MeasurementHeader{};
    const Command headerCommand = ReadHeaderCommand();
    std::array<std::uint8_t, MeasurementHeader::kSize> headerBytes{};
    if (!SendCommand(headerCommand.data(), kCommandWriteTimeoutMs) ||
        !Receive(headerBytes.data(), MeasurementHeader::kSize, kBlockReadTimeoutMs)) {
        FailReading();
        return false;
    }
    record_ = MeasurementHeader::FromBytes(headerBytes.data());

    if (record_.sampleCount == 0 && record_.freeFallCount == 0) {
        CloseLink();
        prompts_.ShowMessage(QString::fromLatin1(kMemoryEmptyText), PromptIcon::Information);
        return false;
    }
    // A header that needs more blocks than a block number can address is treated
    // as a failed read, rather than wrapping the block number.
    const auto layout = LayoutOfHeader(record_);
    if (!layout) {
        FailReading();
        return false;
    }

    auto show = [&](int maximum) {
        if (progress.show) {
            progress.show(maximum);
        }
    };
    auto step = [&](int position) {
        if (progress.step) {
            progress.step(position);
        }
    };
    auto closeBar = [&] {
        if (progress.close) {
            progress.close();
        }
    };

    const std::uint32_t sampleBlocks = layout->samples.blocks;
    const std::uint32_t eventBlocks = layout->events.blocks;
    show(static_cast<int>(sampleBlocks + eventBlocks));
    buffer_.assign(layout->TotalBytes(), 0);
    record_.sampleCount = layout->sampleCount;

    auto readPhase = [&](const BlockPhase& phase, std::uint32_t offset, std::uint32_t before) {
        for (std::uint32_t n = 1; n <= phase.blocks; ++n) {
            const Command command = ReadMemoryBlockCommand(static_cast<std::uint16_t>(n));
            if (!SendCommand(command.data(), kCommandWriteTimeoutMs) ||
                !Receive(buffer_.data() + offset + kBlockSize * (n - 1), phase.SizeOf(n),
                         kBlockReadTimeoutMs)) {
                return false;
            }
            step(static_cast<int>(before + n));
        }
        return true;
    };
    if (sampleBlocks > 0) {
        step(1);
        if (!readPhase(layout->samples, 0, 0)) {
            FailReading();
            closeBar();
            return false;
        }
    }
    if (eventBlocks > 0) {
        step(static_cast<int>(sampleBlocks + 1));
        if (!readPhase(layout->events, layout->sampleBytes, sampleBlocks)) {
            FailReading();
            closeBar();
            return false;
        }
    }
    closeBar();
    CloseLink();

    MeasurementRecord record;
    record.header = record_;
    const std::uint32_t n = layout->sampleCount;
    const std::uint32_t size = layout->recordSize;
    record.samples.reserve(n);
    if (size == 9) {
        record.samplePositions.reserve(n);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* bytes = buffer_.data() + static_cast<std::size_t>(i) * size;
        if (size == 9) {
            record.samplePositions.push_back(DecodePosition(bytes));
        }
        record.samples.push_back(ToSample(DecodeMemoryRecord(bytes)));
    }
    for (std::uint32_t j = 0; j < layout->eventCount; ++j) {
        record.freeFallEvents.push_back(
            EventText(buffer_.data() + layout->sampleBytes + kEventRecordSize * j));
    }
    record.isRealTime = 0;

    // A download of events only does not switch the graph on, and the refreshed
    // display state (shownCount 0) shows nothing; it is not stored either.
    doc.ReplaceWithDownload(std::move(record));
    if (n != 0) {
        Store(doc);
    }
    return true;
}

LiveStatus CLoggerLink::StartLiveReading(CQMDoc& doc, std::int32_t points) {
    BufferRelease release(buffer_);
    if (!FindAndOpen()) {
        CloseLink();
        return LiveStatus::Failed;
    }
    const std::uint16_t intervalMs = record_.rateCode;
    const Command command = StartLiveCommand(intervalMs);
    buffer_.assign(kLiveRecordSize, 0);
    if (!SendCommand(command.data(), kLiveWriteTimeoutMs) ||
        !Receive(buffer_.data(), kLiveRecordSize, kLiveStartReadTimeoutMs)) {
        FailReading();
        return LiveStatus::Failed;
    }
    livePoints_ = points;

    // The record is replaced only now that the first reply arrived.
    const std::time_t now = clock_.Now();
    SetStartFields(record_, now);
    record_.sampleCount = 1;
    record_.recordFlags = 0;
    record_.freeFallCount = 0;
    record_.lastByte = 0;
    doc.BeginLiveReading(record_, now, ToSample(DecodeLiveRecord(buffer_.data())),
                         static_cast<std::size_t>(std::clamp(points, kMinPoints, kMaxPoints)));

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
    if (handle_ == -1) {
        return LiveStatus::Failed;
    }
    BufferRelease release(buffer_);
    const Command command = NextLiveCommand();
    buffer_.assign(kLiveRecordSize, 0);
    if (!SendCommand(command.data(), kLiveWriteTimeoutMs) ||
        !Receive(buffer_.data(), kLiveRecordSize, kLiveTickReadTimeoutMs)) {
        // The samples received so far stay; nothing is stored.
        doc.EndLiveReading();
        FailReading();
        return LiveStatus::Failed;
    }
    // A sample taken after the reading was stopped still counts, but the graph
    // no longer draws it as a live point.
    doc.AppendLiveSample(ToSample(DecodeLiveRecord(buffer_.data())), readingActive);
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
    if (!FindAndOpen()) {
        return false;
    }
    const Command command = StartSpectralCommand();
    if (!SendCommand(command.data(), kCommandWriteTimeoutMs)) {
        CloseLink();
        return false;
    }
    return true;
}

bool CLoggerLink::BeginSpectralReading() {
    if (!ProbeLogger()) {
        prompts_.ShowMessage(QString::fromLatin1(kConnectingFailedText));
        return false;
    }
    if (!StartSpectral()) {
        CloseLink();
        return false;
    }
    spectralTime_ = clock_.Now();
    return true;
}

bool CLoggerLink::ContinueSpectral(CQMDoc& doc) {
    bool ok = false;
    if (FindLogger() != -1) {
        ok = ReadSpectralBlock(doc);
    }
    if (!ok) {
        CloseLink();
    }
    spectralTime_ = clock_.Now();
    return ok;
}

bool CLoggerLink::ReadSpectralBlock(CQMDoc& doc) {
    if (handle_ == -1) {
        return false;
    }
    BufferRelease release(buffer_);
    record_ = MeasurementHeader{};
    record_.sampleCount = kSpectralBytes;
    buffer_.assign(kSpectralBytes, 0);
    for (std::uint32_t n = 1; n <= kSpectralBlocks; ++n) {
        const Command command = ReadSpectralBlockCommand(static_cast<std::uint16_t>(n));
        const std::uint32_t offset = kBlockSize * (n - 1);
        const std::uint32_t size = std::min(kBlockSize, kSpectralBytes - offset);
        if (!SendCommand(command.data(), kCommandWriteTimeoutMs) ||
            !Receive(buffer_.data() + offset, size, kBlockReadTimeoutMs)) {
            FailReading();
            return false;
        }
    }
    record_.sampleCount = kSpectralSamples;
    SetStartFields(record_, spectralTime_);
    record_.recordFlags = 0;

    MeasurementRecord record;
    record.header = record_;
    record.samples.reserve(kSpectralSamples);
    for (std::uint32_t i = 0; i < kSpectralSamples; ++i) {
        record.samples.push_back(
            ToSample(DecodeMemoryRecord(buffer_.data() + kLiveRecordSize * i)));
    }
    record.isRealTime = 0;
    doc.ReplaceRecord(std::move(record));
    Store(doc);
    return true;
}

} // namespace quiver
