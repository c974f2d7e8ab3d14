#include "ui/analysis/AnalysisWindow.h"

#include "analysis/Peaks.h"
#include "base/Prompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/RecordSlices.h"
#include "reports/Export.h"
#include "ui/analysis/AnalysisWindowParts.h"
#include "ui/analysis/FrontAfterPrompts.h"
#include "ui/analysis/RefreshSchedule.h"
#include "ui/analysis/SpectrumPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace quiver {

using namespace analysis_window;

namespace {

// Samples copied per turn of the event loop (1 MB of samples, about a
// millisecond), and the share of the progress bar the copy takes.
constexpr std::size_t kCopySlice = 32768;
constexpr int kCopyShare = 20;

const QColor kAxisColors[3] = {QColor(200, 30, 30), QColor(20, 140, 40), QColor(30, 70, 210)};

QString Number(double v) {
    return QString::number(v, 'g', 5);
}
QString Number(const std::optional<double>& v) {
    return v ? Number(*v) : QStringLiteral("-");
}

QString UnitText(AccelerationUnit unit) {
    return unit == AccelerationUnit::G ? QStringLiteral("g") : QStringLiteral("m/s²");
}

QString StatusText(AnalysisStatus status, std::size_t analysed, std::size_t segment) {
    switch (status) {
    case AnalysisStatus::Ok:
        return {};
    case AnalysisStatus::NoSamples:
        return QStringLiteral("No samples to analyse.");
    case AnalysisStatus::NoSampleRate:
        return QStringLiteral("The record has no sampling interval.");
    case AnalysisStatus::BadSegment:
        return QStringLiteral("The segment is longer than the %1 samples analysed.").arg(analysed);
    case AnalysisStatus::BadOverlap:
        return QStringLiteral("The overlap must be a fraction from 0 up to, but not including, 1.");
    case AnalysisStatus::BadBand:
        return QStringLiteral("The band must lie between 0 Hz and the Nyquist frequency, its low "
                              "edge first.");
    case AnalysisStatus::TooMuchWork:
        return QString::fromStdString(WorkBudgetSentence(analysed, segment));
    case AnalysisStatus::BadHighPass:
        return QStringLiteral("The high-pass corner must lie between 0 Hz and the Nyquist "
                              "frequency.");
    }
    return {};
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Makes `table` exactly as tall as its header and rows, so no row hides behind
// a scroll bar.
void FitRows(QTableWidget& table) {
    table.resizeRowsToContents();
    int height = table.horizontalHeader()->sizeHint().height() + 2 * table.frameWidth();
    for (int r = 0; r < table.rowCount(); ++r) {
        height += table.rowHeight(r);
    }
    // Room for a horizontal scroll bar when the window is narrow.
    height += table.horizontalScrollBar()->sizeHint().height();
    table.setFixedHeight(height);
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

// --- Refresh -------------------------------------------------------------------

void CAnalysisWindow::OnRecordReplaced() {
    ChooseBurstSource();
    ShowBursts();
    ScheduleRefresh(0);
}

void CAnalysisWindow::OnLiveSample() {
    ScheduleRefresh(kLiveRefreshDelayMs);
}

void CAnalysisWindow::OnOptionsChanged() {
    RememberChoices();
    ScheduleRefresh(0);
}

void CAnalysisWindow::OnWindowChanged() {
    // The captures' spectra were taken with the other window: taken again from
    // the captures kept, the average and the peak hold with them.
    RebuildBursts();
    ShowBursts();
    ShowSpectrum();
    OnOptionsChanged();
}

void CAnalysisWindow::CheckVisibleRange() {
    if (!visibleRange_->isChecked()) {
        return;
    }
    const SampleRun range = RangeToAnalyse();
    if (range.first != lastRange_.first || range.last != lastRange_.last) {
        lastRange_ = range;
        ScheduleRefresh(kLiveRefreshDelayMs);
    }
}

SampleRun CAnalysisWindow::RangeToAnalyse() const {
    const MeasurementRecord& record = doc_.record();
    if (record.samples.empty()) {
        return {};
    }
    SampleRun all{0, record.samples.size() - 1};
    if (visibleRange_->isChecked()) {
        const std::optional<VisibleRange> shown =
            visibleQuery_ ? visibleQuery_() : std::optional<VisibleRange>();
        if (const auto visible = VisibleSampleRange(record, doc_.display(), shown)) {
            all = *visible;
        }
    }
    return all;
}

void CAnalysisWindow::ScheduleRefresh(int delayMs) {
    quiver::ScheduleRefresh(dirty_, copy_, copyTimer_, refreshTimer_, isVisible(), delayMs);
}

std::optional<SampleRun> CAnalysisWindow::ShownRange() const {
    if (analysedWholeRecord_ || AveragingCaptures()) {
        return std::nullopt;
    }
    return analysedRange_;
}

bool CAnalysisWindow::refreshing() const {
    return copy_ != nullptr || runner_.busy() || referenceRunner_.busy();
}

void CAnalysisWindow::RefreshNow() {
    refreshTimer_.stop();
    dirty_ = false;
    copyInterval_ = doc_.display().sampleInterval;
    copyOptions_ = Options();
    progress_->setValue(0);
    progress_->setVisible(true);
    if (reference_) {
        AnalysisRequest request;
        request.record = reference_;
        request.sampleIntervalSeconds = referenceInterval_;
        request.options = copyOptions_;
        referenceRunner_.Request(std::move(request));
    }
    if (AveragingCaptures()) {
        // The table and the facts describe the average: the captures since
        // the reset, as one record (small: 256 samples each).
        const MeasurementRecord captures = CapturesRecord();
        const std::size_t first = (bursts_.count() - bursts_.averaged()) * kCaptureSamples;
        auto record = std::make_shared<MeasurementRecord>(
            AnalysisSlice(captures, first, captures.samples.size() - 1, &analysedRange_));
        analysedWholeRecord_ = true;
        AnalysisRequest request;
        request.record = std::move(record);
        request.sampleIntervalSeconds = 1.0 / 256.0;
        request.options = copyOptions_;
        copy_.reset();
        runner_.Request(std::move(request));
        return;
    }
    // The worker reads a copy, since the document may change (a live sample, a
    // new record) while it runs. A long record is copied a slice per turn of
    // the event loop, so input is never held up for long; a change of the
    // document meanwhile starts the copy over.
    const MeasurementRecord& source = doc_.record();
    SampleRun range = RangeToAnalyse();
    lastRange_ = range;
    if (!source.samples.empty() && source.header.IsSpectralCapture() &&
        source.samples.size() % kCaptureSamples == 0) {
        // Whole captures: those the range overlaps.
        range.first -= range.first % kCaptureSamples;
        range.last = range.last - range.last % kCaptureSamples + kCaptureSamples - 1;
    }
    analysedRange_ = range;
    analysedWholeRecord_ = source.samples.empty() || range.size() == source.samples.size();
    auto copy = std::make_shared<MeasurementRecord>();
    copy->header = source.header;
    copy->isRealTime = source.isRealTime;
    copyFrom_ = source.samples.empty() ? 0 : range.first;
    copyTo_ = source.samples.empty() ? 0 : range.last + 1;
    if (source.header.IsSpectralCapture() &&
        source.captureStartsMs.size() * kCaptureSamples == source.samples.size()) {
        copy->captureStartsMs.assign(source.captureStartsMs.begin() +
                                         static_cast<std::ptrdiff_t>(copyFrom_ / kCaptureSamples),
                                     source.captureStartsMs.begin() +
                                         static_cast<std::ptrdiff_t>(copyTo_ / kCaptureSamples));
    }
    copy->samples.reserve(copyTo_ - copyFrom_);
    copy_ = std::move(copy);
    CopySlice();
}

void CAnalysisWindow::CopySlice() {
    if (!copy_) {
        return;
    }
    const MeasurementRecord& source = doc_.record();
    MeasurementRecord& copy = *copy_;
    const std::size_t to = std::min(copyTo_, source.samples.size());
    const bool done = AppendRecordSlice(source, copy, copyFrom_, copyTo_, kCopySlice);
    const std::size_t total = std::max<std::size_t>(to - std::min(copyFrom_, to), 1);
    progress_->setValue(static_cast<int>(kCopyShare * copy.samples.size() / total));
    if (!done) {
        copyTimer_.start(0);
        return;
    }
    copy.header.sampleCount = static_cast<std::uint32_t>(copy.samples.size());
    AnalysisRequest request;
    request.record = std::move(copy_);
    request.sampleIntervalSeconds = copyInterval_;
    request.options = copyOptions_;
    runner_.Request(std::move(request));
}

void CAnalysisWindow::OnProgress(int percent) {
    // The copy took the first part of the bar.
    progress_->setValue(kCopyShare + (100 - kCopyShare) * percent / 100);
}

void CAnalysisWindow::OnResult() {
    progress_->setVisible(refreshing());
    if (refreshing()) {
        // The other analysis (the record's or the reference's) is still to
        // come: the tables and the plot are laid out once, with both.
        return;
    }
    const auto& outcome = runner_.outcome();
    if (!outcome) {
        return;
    }
    if (outcome->status != AnalysisStatus::Ok) {
        const std::size_t analysed = analysedRange_.size();
        const std::size_t segment =
            copyOptions_.segment == 0 ? std::min(kDefaultSegment, analysed) : copyOptions_.segment;
        facts_->setText(StatusText(outcome->status, analysed, segment));
        axisTable_->clearContents();
        peakTable_->clearContents();
        plot_->Clear();
        return;
    }
    ShowFacts();
    const AnalysisResult& r = outcome->result;
    const QString unit = UnitText(r.units);
    for (int c = 0; c < kColumnCount; ++c) {
        const Column& col = kColumns[c];
        QString title = QString::fromUtf8(col.name);
        if (col.acceleration) {
            title += QStringLiteral("\n(%1)").arg(unit);
        } else if (*col.unit != '\0') {
            title += QStringLiteral("\n(%1)").arg(QString::fromUtf8(col.unit));
        }
        auto* header = new QTableWidgetItem(title);
        header->setToolTip(QString::fromUtf8(col.definition));
        axisTable_->setHorizontalHeaderItem(c, header);
    }
    for (int a = 0; a < 4; ++a) {
        const AxisAnalysis& axis = r.axes[static_cast<std::size_t>(a)];
        const AxisStatistics& s = axis.statistics;
        const BandIntegral& b = axis.band;
        const QString cells[kColumnCount] = {Number(s.mean),
                                             Number(s.rms),
                                             Number(s.peak),
                                             Number(s.acRms),
                                             Number(s.acPeak),
                                             Number(s.peakToPeak),
                                             Number(s.crest),
                                             Number(b.velocityRmsMmS),
                                             Number(b.velocityPeakSineMmS),
                                             Number(b.displacementRmsUm),
                                             Number(b.displacementPeakUm)};
        for (int c = 0; c < kColumnCount; ++c) {
            QTableWidgetItem* cell = Cell(cells[c]);
            cell->setToolTip(QString::fromUtf8(kColumns[c].definition));
            axisTable_->setItem(a, c, cell);
        }
    }
    FitRows(*axisTable_);
    ShowSpectrum();
}

void CAnalysisWindow::ShowFacts() {
    const auto& outcome = runner_.outcome();
    if (!outcome || outcome->status != AnalysisStatus::Ok) {
        return;
    }
    const AnalysisResult& r = outcome->result;
    QString facts =
        QStringLiteral("%1 samples at %2 Hz, %3; %4 window, segment %5 (resolution %6 Hz, "
                       "overlap %7, %8 averaged)")
            .arg(r.samples)
            .arg(Number(r.sampleRateHz))
            .arg(r.fullResolution ? QStringLiteral("full-resolution readings")
                                  : QStringLiteral("hundredths of a g"))
            .arg(window_->currentText())
            .arg(r.segment)
            .arg(Number(r.sampleRateHz / static_cast<double>(std::max<std::size_t>(r.segment, 1))))
            .arg(r.overlapPoints)
            .arg(r.segments);
    if (AveragingCaptures()) {
        facts += QStringLiteral("; the average over %1 of %2 captures kept")
                     .arg(bursts_.averaged())
                     .arg(bursts_.count());
    } else if (r.captures > 0) {
        facts += r.captures == 1 ? QStringLiteral("; 1 capture")
                                 : QStringLiteral("; %1 captures").arg(r.captures);
        if (r.captureSpacingSeconds) {
            facts += QStringLiteral(", %1 s apart").arg(Number(*r.captureSpacingSeconds));
        }
    }
    if (!analysedWholeRecord_ && !AveragingCaptures()) {
        facts += QStringLiteral("; visible range: samples %1 to %2")
                     .arg(analysedRange_.first)
                     .arg(analysedRange_.last);
    }
    if (r.captures == 0 && r.run.size() != r.samples) {
        // The run is found in the analysed slice: numbered as the document
        // numbers its samples, as the visible range is.
        const std::size_t offset = analysedWholeRecord_ ? 0 : analysedRange_.first;
        facts += QStringLiteral("; spectra over samples %1 to %2")
                     .arg(r.run.first + offset)
                     .arg(r.run.last + offset);
    }
    const double nyquist = r.sampleRateHz / 2.0;
    if (r.axes[0].band.bins == 0) {
        facts += nyquist < r.band.lowHz
                     ? QStringLiteral("; no velocity band: the record's Nyquist frequency (%1 Hz) "
                                      "is below the band's low edge (%2 Hz)")
                           .arg(Number(nyquist), Number(r.band.lowHz))
                     : QStringLiteral("; no velocity band: no bin lies from %1 to %2 Hz")
                           .arg(Number(r.band.lowHz), Number(r.band.highHz));
    } else {
        facts += QStringLiteral("; velocity band %1 to %2 Hz")
                     .arg(Number(r.band.lowHz), Number(r.band.highHz));
    }
    if (r.highPassHz > 0.0) {
        facts += QStringLiteral("; high-pass %1 Hz").arg(Number(r.highPassHz));
    }
    if (r.sampleRateHz < kAliasingNoteBelowHz) {
        facts += QStringLiteral(". Aliasing: tones above the Nyquist frequency (%1 Hz) fold into "
                                "the spectrum.")
                     .arg(Number(nyquist));
    }
    if (!facts.endsWith(QLatin1Char('.'))) {
        facts += QLatin1Char('.');
    }
    if (reference_) {
        facts += QStringLiteral(" Reference: %1.").arg(referenceName_);
    } else if (show_->currentIndex() == kShowDifference) {
        facts += QStringLiteral(" Difference needs a reference (Compare with...): the amplitude "
                                "is shown.");
    }
    facts_->setText(facts);
}

void CAnalysisWindow::ShowSpectrum() {
    const auto& outcome = runner_.outcome();
    const AnalysisResult* result =
        outcome && outcome->status == AnalysisStatus::Ok ? &outcome->result : nullptr;
    const AnalysisResult* reference = referenceResult();
    const int show = show_->currentIndex();
    const bool difference = show == kShowDifference && reference != nullptr;
    SpectrumInput in;
    in.result = result;
    in.bursts = &bursts_;
    in.average = average_->isChecked();
    in.peakHold = peakHold_->isChecked();
    in.kind = show == kShowDensity ? SpectrumKind::Density : SpectrumKind::Amplitude;
    in.units = Options().units;
    const SpectrumCurves chosen = ChooseSpectrumCurves(in);
    if (chosen.empty()) {
        plot_->Clear();
        return;
    }
    const QString thisName =
        documentName_.isEmpty() ? QStringLiteral("this record") : documentName_;
    // Both documents by their names without the suffix, as the record's own.
    const QString referenceLabel = QFileInfo(referenceName_).completeBaseName();
    const bool named = reference != nullptr;
    std::vector<PlotCurve> curves;
    SpectrumCurves referenceCurves;
    if (reference != nullptr && reference->frequencyHz == chosen.frequencyHz) {
        SpectrumInput r = in;
        r.result = reference;
        r.bursts = nullptr;
        r.peakHold = false;
        referenceCurves = ChooseSpectrumCurves(r);
    }
    const auto axisName = [&](std::size_t a, const QString& who) {
        const QString axis = QString::fromLatin1(kAxisNames[a]);
        return named ? QStringLiteral("%1 (%2)").arg(axis, who) : axis;
    };
    if (difference && !referenceCurves.empty()) {
        for (std::size_t a = 0; a < 3; ++a) {
            std::vector<double> db(chosen.frequencyHz.size(), std::nan(""));
            for (std::size_t k = 0; k < db.size(); ++k) {
                const double mine = chosen.levels[a][k];
                const double theirs = referenceCurves.levels[a][k];
                if (mine > 0.0 && theirs > 0.0) {
                    db[k] = 20.0 * std::log10(mine / theirs);
                }
            }
            curves.push_back(
                {QStringLiteral("%1: %2 over %3")
                     .arg(QString::fromLatin1(kAxisNames[a]), thisName, referenceLabel),
                 kAxisColors[a], std::move(db), false});
        }
        plot_->SetDifference(true);
        plot_->SetData(chosen.frequencyHz, std::move(curves),
                       QStringLiteral("dB (20·log10 of the amplitude ratio)"),
                       SpectrumKind::Amplitude);
    } else {
        plot_->SetDifference(false);
        for (std::size_t a = 0; a < 3; ++a) {
            curves.push_back({axisName(a, thisName), kAxisColors[a], chosen.levels[a], false});
        }
        if (chosen.havePeaks) {
            for (std::size_t a = 0; a < 3; ++a) {
                curves.push_back(
                    {QStringLiteral("%1 peak hold").arg(QString::fromLatin1(kAxisNames[a])),
                     kAxisColors[a].lighter(140), chosen.peaks[a], true});
            }
        }
        if (!referenceCurves.empty()) {
            for (std::size_t a = 0; a < 3; ++a) {
                curves.push_back({axisName(a, referenceLabel), kAxisColors[a].darker(130),
                                  referenceCurves.levels[a], true});
            }
        }
        plot_->SetData(chosen.frequencyHz, std::move(curves), chosen.levelLabel, in.kind);
    }

    peakTable_->clearContents();
    const QString level = chosen.levelLabel;
    QStringList headers;
    for (int a = 0; a < 3; ++a) {
        headers << QStringLiteral("%1 Hz").arg(QString::fromLatin1(kAxisNames[a]))
                << QStringLiteral("%1\n%2").arg(QString::fromLatin1(kAxisNames[a]), level);
    }
    peakTable_->setHorizontalHeaderLabels(headers);
    for (int a = 0; a < 3; ++a) {
        const auto found = LargestPeaks(chosen.levels[static_cast<std::size_t>(a)],
                                        chosen.frequencyHz, kPeaksPerAxis);
        for (std::size_t i = 0; i < found.size(); ++i) {
            peakTable_->setItem(static_cast<int>(i), 2 * a, Cell(Number(found[i].frequencyHz)));
            peakTable_->setItem(static_cast<int>(i), 2 * a + 1, Cell(Number(found[i].level)));
        }
    }
    FitRows(*peakTable_);
    peakTable_->resizeColumnsToContents();
    int width = 2 * peakTable_->frameWidth();
    for (int c = 0; c < peakTable_->columnCount(); ++c) {
        width += peakTable_->columnWidth(c);
    }
    peakTable_->setMinimumWidth(width);
    peakTable_->setMaximumWidth(width);
    ShowComparison();
}

// --- Reference -------------------------------------------------------------------

bool CAnalysisWindow::ChooseReference() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Compare with");
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    const FrontAfterPrompts front(*this);
    const std::optional<QString> chosen = prompts_.AskFileName(request);
    return chosen && SetReference(*chosen);
}

bool CAnalysisWindow::SetReference(const QString& path) {
    CQMDoc other;
    QString error;
    const DocumentReadStatus status = LoadDocumentFile(path, other, prompts_, &error);
    if (status != DocumentReadStatus::Ok) {
        if (status != DocumentReadStatus::InvalidFormat) {
            prompts_.ShowMessage(error.isEmpty() ? QStringLiteral("%1 holds no samples to "
                                                                  "compare with.")
                                                       .arg(QFileInfo(path).fileName())
                                                 : error,
                                 PromptIcon::Warning);
        }
        return false;
    }
    const double mine = doc_.display().sampleInterval;
    const double theirs = other.display().sampleInterval;
    if (other.record().samples.empty() || !(theirs > 0.0)) {
        prompts_.ShowMessage(
            QStringLiteral("%1 holds no samples to compare with.").arg(QFileInfo(path).fileName()),
            PromptIcon::Warning);
        return false;
    }
    if (!(mine > 0.0) || std::fabs(1.0 / mine - 1.0 / theirs) > 1e-9 / mine) {
        prompts_.ShowMessage(
            QStringLiteral("%1 was sampled at %2 Hz and this record at %3 Hz: a comparison needs "
                           "the same sampling rate.")
                .arg(QFileInfo(path).fileName(), Number(1.0 / theirs),
                     mine > 0.0 ? Number(1.0 / mine) : QStringLiteral("no")),
            PromptIcon::Warning);
        return false;
    }
    reference_ = std::make_shared<MeasurementRecord>(other.record());
    // A result of the reference before this one is not this one's.
    referenceFrom_ = referenceRunner_.latestGeneration() + 1;
    referenceInterval_ = theirs;
    referenceName_ = QFileInfo(path).fileName();
    clearReference_->setEnabled(true);
    comparisonTable_->setVisible(true);
    if (isVisible()) {
        RefreshNow();
    } else {
        ScheduleRefresh(0);
    }
    return true;
}

void CAnalysisWindow::ClearReference() {
    reference_.reset();
    referenceName_.clear();
    clearReference_->setEnabled(false);
    comparisonTable_->setVisible(false);
    ShowSpectrum();
    ShowFacts();
}

const AnalysisResult* CAnalysisWindow::referenceResult() const {
    if (!reference_) {
        return nullptr;
    }
    const auto& outcome = referenceRunner_.outcome();
    return outcome && outcome->generation >= referenceFrom_ && outcome->status == AnalysisStatus::Ok
               ? &outcome->result
               : nullptr;
}

void CAnalysisWindow::ShowComparison() {
    comparisonTable_->clearContents();
    const AnalysisResult* ref = referenceResult();
    const auto& outcome = runner_.outcome();
    if (ref == nullptr || !outcome || outcome->status != AnalysisStatus::Ok) {
        return;
    }
    const AnalysisResult& mine = outcome->result;
    const double rescale = PerG(mine.units) / PerG(ref->units);
    const auto db = [](const std::optional<double>& a, const std::optional<double>& b) {
        return a && b && *a > 0.0 && *b > 0.0 ? std::optional<double>(20.0 * std::log10(*a / *b))
                                              : std::nullopt;
    };
    const auto dbText = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'f', 2) : QStringLiteral("-");
    };
    for (int a = 0; a < 4; ++a) {
        const std::size_t i = static_cast<std::size_t>(a);
        const AxisAnalysis& m = mine.axes[i];
        const AxisAnalysis& r = ref->axes[i];
        const double refAc = r.statistics.acRms * rescale;
        const auto difference = [](const std::optional<double>& x, const std::optional<double>& y) {
            return x && y ? std::optional<double>(*x - *y) : std::nullopt;
        };
        const std::optional<double> cells[12] = {
            refAc,
            m.statistics.acRms - refAc,
            db(m.statistics.acRms, refAc),
            r.band.velocityRmsMmS,
            difference(m.band.velocityRmsMmS, r.band.velocityRmsMmS),
            db(m.band.velocityRmsMmS, r.band.velocityRmsMmS),
        };
        std::optional<double> row[12];
        std::copy(std::begin(cells), std::end(cells), std::begin(row));
        if (a != 3 && mine.frequencyHz == ref->frequencyHz) {
            const auto peaks = LargestPeaks(mine.amplitude[i], mine.frequencyHz, 1);
            if (!peaks.empty()) {
                const std::size_t bin = peaks[0].bin;
                const double theirs = ref->amplitude[i][bin] * rescale;
                const double mineAt = mine.amplitude[i][bin];
                row[6] = mine.frequencyHz[bin];
                row[7] = mineAt;
                row[8] = theirs;
                row[9] = mineAt - theirs;
                row[10] = db(mineAt, theirs);
                const double theirPsd = ref->psd[i][bin] * rescale * rescale;
                if (mine.psd[i][bin] > 0.0 && theirPsd > 0.0) {
                    row[11] = 10.0 * std::log10(mine.psd[i][bin] / theirPsd);
                }
            }
        }
        const bool decibels[12] = {false, false, true,  false, false, true,
                                   false, false, false, false, true,  true};
        for (int c = 0; c < 12; ++c) {
            comparisonTable_->setItem(a, c, Cell(decibels[c] ? dbText(row[c]) : Number(row[c])));
        }
    }
    FitRows(*comparisonTable_);
}

} // namespace quiver
