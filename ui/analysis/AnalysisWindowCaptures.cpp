#include "ui/analysis/AnalysisWindow.h"

#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "ui/analysis/AnalysisWindowParts.h"
#include "ui/analysis/WaterfallPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace quiver {

using namespace analysis_window;

// --- Captures ------------------------------------------------------------------

bool CAnalysisWindow::AveragingCaptures() const {
    return source_ != BurstSource::None && average_->isChecked() && bursts_.averaged() > 0;
}

void CAnalysisWindow::ChooseBurstSource() {
    const BurstSource was = source_;
    const MeasurementRecord& record = doc_.record();
    const CaptureHistory& history = doc_.captureHistory();
    // The record is the reading's when its last capture is the history's
    // newest, or while the repeated spectral reading runs (its next capture
    // may be shown before the history has it).
    const bool reading = burstQuery_ && burstQuery_() && record.header.IsSpectralCapture() &&
                         record.samples.size() == kCaptureSamples;
    const bool fromHistory =
        !history.empty() && record.header.IsSpectralCapture() &&
        record.samples.size() >= kCaptureSamples &&
        (reading ||
         std::equal(record.samples.end() - static_cast<std::ptrdiff_t>(kCaptureSamples),
                    record.samples.end(), history.captures().back().samples.begin(),
                    history.captures().back().samples.end(), [](const Sample& a, const Sample& b) {
                        return a.x == b.x && a.y == b.y && a.z == b.z;
                    }));
    if (fromHistory || (!history.empty() && record.Empty())) {
        source_ = BurstSource::History;
    } else if (record.header.IsSpectralCapture() && !record.samples.empty() &&
               record.samples.size() % kCaptureSamples == 0) {
        source_ = BurstSource::Record;
    } else {
        source_ = BurstSource::None;
    }
    if (was == BurstSource::History && source_ == BurstSource::History) {
        // The reading's next capture: the captures so far and the reset stay.
        SyncHistory();
        ShowDropNotice();
        return;
    }
    RebuildBursts();
}

void CAnalysisWindow::RebuildBursts() {
    const WindowKind window = Options().window;
    bursts_.Clear();
    if (source_ == BurstSource::History) {
        const CaptureHistory& history = doc_.captureHistory();
        seenDropped_ = history.dropped();
        SyncHistory();
    } else if (source_ == BurstSource::Record) {
        const MeasurementHeader& h = doc_.record().header;
        const std::optional<std::time_t> start = MakeLocalTime(
            h.startYear, h.startMonth, h.startDay, h.startHour, h.startMinute, h.startSecond);
        BurstsOfRecord(doc_.record(), start ? std::int64_t{*start} * 1000 : 0, window, bursts_);
    }
    ShowDropNotice();
}

void CAnalysisWindow::SyncHistory() {
    const CaptureHistory& history = doc_.captureHistory();
    const std::uint64_t dropped = history.dropped();
    bursts_.DropOldest(static_cast<std::size_t>(dropped - std::min(dropped, seenDropped_)));
    seenDropped_ = dropped;
    if (bursts_.count() >= history.size()) {
        return;
    }
    CaptureAnalyser analyser(Options().window);
    MeasurementRecord one;
    for (std::size_t i = bursts_.count(); i < history.size(); ++i) {
        const Capture& c = history.at(i);
        one.header = c.header;
        one.header.rateCode = 0;
        one.header.sampleCount = static_cast<std::uint32_t>(c.samples.size());
        one.samples = c.samples;
        one.readings = c.readings.size() == c.samples.size() ? c.readings : std::vector<Reading>{};
        AnalysisResult result;
        if (c.samples.size() != kCaptureSamples || !analyser.Analyse(one, result) ||
            !bursts_.Add(result, c.startMs)) {
            // Kept in step with the history: an unusable capture ends the
            // mirror here rather than shift every later one.
            break;
        }
    }
}

void CAnalysisWindow::OnHistoryCleared() {
    if (source_ == BurstSource::History) {
        bursts_.Clear();
    }
    seenDropped_ = 0;
    ShowDropNotice();
    ShowBursts();
}

void CAnalysisWindow::OnCaptureAppended() {
    if (source_ != BurstSource::History) {
        source_ = BurstSource::History;
        RebuildBursts();
    } else {
        SyncHistory();
    }
    ShowDropNotice();
    ShowBursts();
    ShowSpectrum();
    if (AveragingCaptures()) {
        ScheduleRefresh(kLiveRefreshDelayMs);
    }
}

void CAnalysisWindow::OnCapturesDropped() {
    ShowDropNotice();
}

void CAnalysisWindow::ShowDropNotice() {
    const CaptureHistory& history = doc_.captureHistory();
    const bool dropping = source_ == BurstSource::History && history.dropped() > 0;
    dropNotice_->setVisible(dropping);
    if (dropping) {
        dropNotice_->setText(
            QStringLiteral("Only the newest %1 captures are kept: the oldest are dropped as new "
                           "ones arrive (%2 dropped so far).")
                .arg(history.limit())
                .arg(history.dropped()));
    }
}

MeasurementRecord CAnalysisWindow::CapturesRecord() const {
    if (source_ == BurstSource::History) {
        return doc_.captureHistory().AsRecord();
    }
    if (source_ == BurstSource::Record) {
        return doc_.record();
    }
    return {};
}

void CAnalysisWindow::SetSaveCapturesHandler(SaveCapturesHandler handler) {
    saveCaptures_ = std::move(handler);
    saveCapturesButton_->setEnabled(bursts_.count() > 0 && saveCaptures_ != nullptr);
}

bool CAnalysisWindow::SaveCaptures() {
    if (bursts_.count() == 0 || !saveCaptures_) {
        return false;
    }
    return saveCaptures_(CapturesRecord());
}

void CAnalysisWindow::ShowBursts() {
    ShowSegmentChoices();
    const bool active = bursts_.count() > 0;
    burstRow_->setVisible(active);
    const std::size_t kept = bursts_.count();
    QString count =
        kept == 1 ? QStringLiteral("1 capture") : QStringLiteral("%1 captures").arg(kept);
    if (bursts_.averaged() != kept) {
        count += QStringLiteral(", %1 since Reset").arg(bursts_.averaged());
    }
    count_->setText(count);
    saveCapturesButton_->setEnabled(active && saveCaptures_ != nullptr);
    reset_->setEnabled(bursts_.averaged() > 0);
    const bool psd = show_->currentIndex() == kShowDensity;
    const AccelerationUnit unit = Options().units;
    const double perG = PerG(unit);
    const double factor = psd ? perG * perG : perG;
    const std::size_t axis = static_cast<std::size_t>(waterfallAxis_->currentIndex());
    std::vector<WaterfallRow> rows;
    const std::int64_t origin = active ? bursts_.captures().front().startMs : 0;
    for (const BurstSpectra& burst : bursts_.captures()) {
        WaterfallRow row;
        row.seconds = static_cast<double>(burst.startMs - origin) / 1000.0;
        row.levels = psd ? burst.psd[axis] : burst.amplitude[axis];
        for (double& v : row.levels) {
            v *= factor;
        }
        rows.push_back(std::move(row));
    }
    waterfall_->SetData(
        bursts_.frequencyHz(), std::move(rows),
        LevelAxisLabel(psd ? SpectrumKind::Density : SpectrumKind::Amplitude, unit));
    if (autoColours_->isChecked()) {
        const ColourRange range = waterfall_->colourRange();
        const QSignalBlocker a(colourLow_);
        const QSignalBlocker b(colourHigh_);
        colourLow_->setValue(range.low);
        colourHigh_->setValue(range.high);
    }
}

} // namespace quiver
