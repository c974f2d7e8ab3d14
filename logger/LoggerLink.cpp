#include "logger/LoggerLink.h"

#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "document/Summary.h"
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

std::string ExtremeText(double value, const std::string& timeText) {
    return FormatFixed2(value) + " @" + timeText;
}

} // namespace

CLoggerLink::CLoggerLink(IUsbBackend& usb, IPrompts& prompts, IClock& clock)
    : storePrevious([](const CQMDoc& doc) { StorePreviousMeasurement(doc); }), usb_(usb),
      prompts_(prompts), clock_(clock) {}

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

    // A download of events only must not switch the graph on: keep the display
    // mode, and the refreshed display state (shownCount 0) shows nothing.
    const DisplayMode modeBefore = doc.display().displayMode;
    doc.ReplaceRecord(std::move(record));
    if (n == 0) {
        doc.display().displayMode = modeBefore;
    } else {
        Store(doc);
    }
    return true;
}

void CLoggerLink::UpdateLiveRange(CQMDoc& doc, double margin, bool atStart) {
    DisplayState& d = doc.display();
    const double high = *std::max_element(stats_.max.begin(), stats_.max.end()) + margin;
    const double low = *std::min_element(stats_.min.begin(), stats_.min.end()) - margin;
    bool changed = false;
    if (atStart) {
        // At the start the range follows the first sample exactly.
        changed = d.autoHigh != high || d.autoLow != low;
    } else {
        // Afterwards it only widens, by at least the margin.
        changed = d.autoHigh - high < -0.0001 || d.autoLow - low > 0.0001;
    }
    if (!changed) {
        return;
    }
    d.autoHigh = high;
    d.autoLow = low;
    if (atStart || d.autoRange) {
        d.yLow = d.autoLow;
        d.yHigh = d.autoHigh;
        emit doc.displayChanged();
    }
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

    MeasurementRecord record;
    record.header = record_;
    record.samples.reserve(static_cast<std::size_t>(std::clamp(points, 1, 100000)));
    record.samples.push_back(ToSample(DecodeLiveRecord(buffer_.data())));
    record.isRealTime = 1;
    doc.mutableRecord() = std::move(record);

    DisplayState& d = doc.display();
    d.header = record_;
    d.startTime = now;
    d.shownCount = 1;
    d.sampleInterval = intervalMs / 1000.0;
    d.spectrum.clear();
    d.frequencyView = false;
    d.summaryHeightDefault = 155;
    if (d.summaryVisible) {
        d.summaryHeight = 155;
    }
    d.firstIndex = 1;
    d.lastIndex = 1;

    const Sample& first = doc.record().samples.front();
    for (int c = 0; c < 4; ++c) {
        const double v = first.Channel(c);
        stats_.sum[c] = v;
        stats_.max[c] = v;
        stats_.min[c] = v;
    }
    d.autoRange = true;
    UpdateLiveRange(doc, 0.1, true);

    SummaryFields& s = d.summary;
    const std::string startText = FormatLocalTime(now, "%d/%m/%y %H:%M:%S");
    s.startTime = startText;
    s.unit = "g";
    s.samplingRate = FormatFixed2(d.sampleInterval);
    s.samples = FormatInt(1);
    s.mode = "Normal";
    for (int c = 0; c < 4; ++c) {
        // The first sample's extremes name the start time with no blank after "@".
        s.max[c] = ExtremeText(stats_.max[c], startText);
        s.min[c] = ExtremeText(stats_.min[c], startText);
        s.avg[c] = FormatFixed2(stats_.sum[c]);
    }
    for (auto& threshold : s.threshold) {
        threshold = "NONE";
    }
    if (d.displayMode == DisplayMode::StartScreen) {
        d.displayMode = DisplayMode::Graph;
    }
    emit doc.recordReplaced();
    emit doc.liveSampleAppended(0);

    if (d.shownCount < points) {
        return LiveStatus::Running;
    }
    // One point was all that was asked for: the reading is complete.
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
        FailReading();
        return LiveStatus::Failed;
    }
    MeasurementRecord& record = doc.mutableRecord();
    DisplayState& d = doc.display();
    const std::uint32_t i = record_.sampleCount;
    record.samples.resize(i);
    record.samples.push_back(ToSample(DecodeLiveRecord(buffer_.data())));

    const Sample& sample = record.samples.back();
    for (int c = 0; c < 4; ++c) {
        const double v = sample.Channel(c);
        // Only strictly greater or smaller values move an extreme, so on a tie the
        // field keeps naming the earlier sample.
        if (v > stats_.max[c]) {
            stats_.max[c] = v;
            d.summary.max[c] = ExtremeText(v, SampleTimeLabel(record, d, i));
        }
        if (v < stats_.min[c]) {
            stats_.min[c] = v;
            d.summary.min[c] = ExtremeText(v, SampleTimeLabel(record, d, i));
        }
        stats_.sum[c] += v;
    }
    UpdateLiveRange(doc, 1.0, false);

    record_.sampleCount = i + 1;
    record.header.sampleCount = i + 1;
    d.shownCount = static_cast<std::int32_t>(i + 1);
    d.lastIndex = d.shownCount;
    for (int c = 0; c < 4; ++c) {
        d.summary.avg[c] = FormatFixed2(stats_.sum[c] / d.shownCount);
    }
    d.summary.samples = FormatInt(d.shownCount);
    record.isRealTime = 1;

    if (!readingActive || livePoints_ <= d.shownCount) {
        if (readingActive) {
            emit doc.liveSampleAppended(static_cast<int>(i));
        }
        Store(doc);
        CloseLink();
        return LiveStatus::Finished;
    }
    emit doc.liveSampleAppended(static_cast<int>(i));
    return LiveStatus::Running;
}

void CLoggerLink::StopLiveReading(CQMDoc& doc) {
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
