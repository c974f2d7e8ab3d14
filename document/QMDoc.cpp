#include "document/QMDoc.h"

#include "document/Summary.h"

#include <algorithm>

namespace quiver {

CQMDoc::CQMDoc(QObject* parent) : QObject(parent) {}

void CQMDoc::Install(MeasurementRecord record, bool showGraph) {
    // The new display state is computed aside, so that running out of memory
    // on the way leaves the current record and its display as they were.
    DisplayState next = display_;
    next.header = record.header;
    next.spectrum.clear();
    if (record.header.IsSpectralCapture()) {
        next.fftLength = 256;
        next.spectrum = ComputeSpectrum(record.samples);
    }
    if (showGraph && next.displayMode == DisplayMode::StartScreen) {
        next.displayMode = DisplayMode::Graph;
    }
    RefreshSummary(record, next);
    live_.reset();
    record_ = std::move(record);
    display_ = std::move(next);
    emit recordReplaced();
}

void CQMDoc::ReplaceRecord(MeasurementRecord record) {
    Install(std::move(record), true);
}

void CQMDoc::ReplaceWithDownload(MeasurementRecord record) {
    const bool hasSamples = !record.samples.empty();
    Install(std::move(record), hasSamples);
}

void CQMDoc::ClearCaptureHistory() {
    captures_.Clear();
    emit captureHistoryCleared();
}

void CQMDoc::AppendCapture(Capture capture) {
    if (captures_.Append(std::move(capture))) {
        emit capturesDropped();
    }
    emit captureAppended(static_cast<int>(captures_.size()) - 1);
}

void CQMDoc::Refresh() {
    RefreshSummary(record_, display_);
    emit displayChanged();
}

void CQMDoc::SetFrequencyView(bool frequency) {
    display_.frequencyView = frequency;
    Refresh();
}

bool CQMDoc::UseAutomaticRange() {
    DisplayState& d = display_;
    if (d.autoRange && d.yHigh == d.autoHigh && d.yLow == d.autoLow) {
        return false;
    }
    d.autoRange = true;
    d.yHigh = d.autoHigh;
    d.yLow = d.autoLow;
    return true;
}

bool CQMDoc::UseConfiguredRange(double low, double high) {
    DisplayState& d = display_;
    if (!d.autoRange) {
        return false;
    }
    d.autoRange = false;
    d.yHigh = high;
    d.yLow = low;
    return true;
}

void CQMDoc::SetAxisRanges(double low, double high, std::int32_t first, std::int32_t last) {
    display_.yLow = low;
    display_.yHigh = high;
    display_.firstIndex = first;
    display_.lastIndex = last;
}

void CQMDoc::SetDisplayMode(DisplayMode mode) {
    display_.displayMode = mode;
}

void CQMDoc::BeginLiveReading(const MeasurementHeader& header, std::time_t start,
                              const Sample& first, std::size_t capacity,
                              const std::optional<Reading>& reading) {
    MeasurementRecord record;
    record.header = header;
    record.samples.reserve(std::max<std::size_t>(capacity, 1));
    record.samples.push_back(first);
    if (reading) {
        record.readings.reserve(std::max<std::size_t>(capacity, 1));
        record.readings.push_back(*reading);
    }
    record.isRealTime = 1;
    record_ = std::move(record);

    DisplayState& d = display_;
    d.header = header;
    d.startTime = start;
    d.shownCount = 1;
    d.sampleInterval = header.rateCode / 1000.0;
    d.spectrum.clear();
    d.frequencyView = false;
    d.timeExtremesCount = -1;
    d.firstIndex = 1;
    d.lastIndex = 1;
    live_.emplace();
    const bool rangeMoved = live_->Begin(record_, d);
    if (d.displayMode == DisplayMode::StartScreen) {
        d.displayMode = DisplayMode::Graph;
    }
    if (rangeMoved) {
        emit displayChanged();
    }
    emit recordReplaced();
    emit liveSampleAppended(0);
}

bool CQMDoc::AppendLiveSample(const Sample& sample, bool announce,
                              const std::optional<Reading>& reading) {
    if (!live_) {
        return false;
    }
    const std::size_t i = record_.samples.size();
    record_.samples.push_back(sample);
    if (reading && record_.readings.size() == i) {
        record_.readings.push_back(*reading);
    } else {
        record_.readings.clear();
    }
    record_.header.sampleCount = static_cast<std::uint32_t>(i + 1);
    record_.isRealTime = 1;
    display_.shownCount = static_cast<std::int32_t>(i + 1);
    display_.lastIndex = display_.shownCount;
    const bool rangeMoved = live_->Add(record_, display_);
    if (rangeMoved) {
        emit displayChanged();
    }
    if (announce) {
        emit liveSampleAppended(static_cast<int>(i));
    }
    return true;
}

void CQMDoc::EndLiveReading() {
    live_.reset();
}

} // namespace quiver
