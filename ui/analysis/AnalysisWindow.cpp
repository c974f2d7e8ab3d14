#include "ui/analysis/AnalysisWindow.h"

#include "analysis/Peaks.h"
#include "base/Prompts.h"
#include "base/Settings.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "ui/analysis/SpectrumPlot.h"
#include "ui/analysis/VerdictsPage.h"
#include "ui/analysis/WaterfallPlot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace quiver {

namespace {

// A live sample waits this long for the next ones, so a fast reading
// refreshes a few times a second.
constexpr int kLiveRefreshDelayMs = 250;
constexpr std::size_t kPeaksPerAxis = 5;
// Samples copied per turn of the event loop (1 MB of samples, about a
// millisecond), and the share of the progress bar the copy takes.
constexpr std::size_t kCopySlice = 32768;
constexpr int kCopyShare = 20;

const char* const kAxisNames[4] = {"X", "Y", "Z", "Vector sum"};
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
QString DensityText(AccelerationUnit unit) {
    return unit == AccelerationUnit::G ? QStringLiteral("g²/Hz") : QStringLiteral("(m/s²)²/Hz");
}

QString StatusText(AnalysisStatus status) {
    switch (status) {
    case AnalysisStatus::Ok:
        return {};
    case AnalysisStatus::NoSamples:
        return QStringLiteral("No samples to analyse.");
    case AnalysisStatus::NoSampleRate:
        return QStringLiteral("The record has no sampling interval.");
    case AnalysisStatus::BadSegment:
    case AnalysisStatus::BadOverlap:
    case AnalysisStatus::BadBand:
        return QStringLiteral("Too few samples for a spectrum.");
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

std::vector<double> ScaledBy(const std::vector<double>& values, double factor) {
    std::vector<double> out(values);
    for (double& v : out) {
        v *= factor;
    }
    return out;
}

} // namespace

CAnalysisWindow::CAnalysisWindow(CQMDoc& doc, Settings& settings, IPrompts& prompts,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(doc), settings_(settings), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Analysis"));
    setObjectName(QStringLiteral("analysisWindow"));
    BuildLayout();
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &CAnalysisWindow::RefreshNow);
    copyTimer_.setSingleShot(true);
    connect(&copyTimer_, &QTimer::timeout, this, &CAnalysisWindow::CopySlice);
    connect(&runner_, &CAnalysisRunner::resultReady, this, &CAnalysisWindow::OnResult);
    connect(&runner_, &CAnalysisRunner::progressChanged, this, &CAnalysisWindow::OnProgress);
    connect(&doc_, &CQMDoc::recordReplaced, this, &CAnalysisWindow::OnRecordReplaced);
    connect(&doc_, &CQMDoc::liveSampleAppended, this, &CAnalysisWindow::OnLiveSample);
    resize(1180, 820);
}

CAnalysisWindow::~CAnalysisWindow() = default;

void CAnalysisWindow::BuildLayout() {
    auto* top = new QVBoxLayout(this);

    auto* options = new QHBoxLayout;
    show_ = new QComboBox(this);
    show_->addItems({QStringLiteral("Amplitude"), QStringLiteral("Power spectral density")});
    window_ = new QComboBox(this);
    window_->addItems(
        {QStringLiteral("Rectangular"), QStringLiteral("Hann"), QStringLiteral("Flat-top")});
    window_->setCurrentIndex(1);
    units_ = new QComboBox(this);
    units_->addItems({QStringLiteral("g"), QStringLiteral("m/s²")});
    logFrequency_ = new QCheckBox(QStringLiteral("Log frequency"), this);
    logLevel_ = new QCheckBox(QStringLiteral("Log level"), this);
    logLevel_->setChecked(true);
    options->addWidget(new QLabel(QStringLiteral("Show:"), this));
    options->addWidget(show_);
    options->addWidget(new QLabel(QStringLiteral("Window:"), this));
    options->addWidget(window_);
    options->addWidget(new QLabel(QStringLiteral("Units:"), this));
    options->addWidget(units_);
    options->addWidget(logFrequency_);
    options->addWidget(logLevel_);
    options->addStretch(1);
    top->addLayout(options);

    facts_ = new QLabel(this);
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(facts_);
    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setFormat(QStringLiteral("Analysing... %p%"));
    // Shown and hidden without moving the rest: a new layout of the window
    // would cost more than the refresh's own work on this thread.
    QSizePolicy keepRoom = progress_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keepRoom);
    progress_->setVisible(false);
    top->addWidget(progress_);

    auto* split = new QSplitter(Qt::Vertical, this);
    plot_ = new CSpectrumPlot(split);
    split->addWidget(plot_);

    auto* tables = new QWidget(this);
    auto* tablesLayout = new QHBoxLayout(tables);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    axisTable_ = new QTableWidget(4, 8, tables);
    axisTable_->setHorizontalHeaderLabels(
        {QStringLiteral("Mean"), QStringLiteral("RMS"), QStringLiteral("AC RMS"),
         QStringLiteral("Peak"), QStringLiteral("Peak-to-peak"), QStringLiteral("Crest"),
         QStringLiteral("Velocity RMS\n(mm/s)"), QStringLiteral("Displacement\npeak (µm)")});
    axisTable_->setVerticalHeaderLabels(
        {kAxisNames[0], kAxisNames[1], kAxisNames[2], QString::fromUtf8(kAxisNames[3])});
    axisTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    peakTable_ = new QTableWidget(static_cast<int>(kPeaksPerAxis), 6, tables);
    peakTable_->setHorizontalHeaderLabels({QStringLiteral("X Hz"), QStringLiteral("X level"),
                                           QStringLiteral("Y Hz"), QStringLiteral("Y level"),
                                           QStringLiteral("Z Hz"), QStringLiteral("Z level")});
    peakTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    peakTable_->verticalHeader()->setVisible(false);
    FitRows(*axisTable_);
    FitRows(*peakTable_);
    tablesLayout->addWidget(axisTable_, 2);
    tablesLayout->addWidget(peakTable_, 1);
    tables->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    burstGroup_ = new QGroupBox(QStringLiteral("Repeated spectral reading"), split);
    auto* burstLayout = new QVBoxLayout(burstGroup_);
    auto* burstRow = new QHBoxLayout;
    average_ = new QCheckBox(QStringLiteral("Average"), burstGroup_);
    count_ = new QLabel(QStringLiteral("0 bursts"), burstGroup_);
    reset_ = new QPushButton(QStringLiteral("Reset"), burstGroup_);
    peakHold_ = new QCheckBox(QStringLiteral("Peak hold"), burstGroup_);
    waterfallAxis_ = new QComboBox(burstGroup_);
    waterfallAxis_->addItems({QStringLiteral("Waterfall of X"), QStringLiteral("Waterfall of Y"),
                              QStringLiteral("Waterfall of Z")});
    waterfallAxis_->setCurrentIndex(2);
    saveCaptures_ = new QPushButton(QStringLiteral("Save captures..."), burstGroup_);
    burstRow->addWidget(average_);
    burstRow->addWidget(count_);
    burstRow->addWidget(reset_);
    burstRow->addSpacing(12);
    burstRow->addWidget(peakHold_);
    burstRow->addSpacing(12);
    burstRow->addWidget(waterfallAxis_);
    burstRow->addStretch(1);
    burstRow->addWidget(saveCaptures_);
    burstLayout->addLayout(burstRow);
    waterfall_ = new CWaterfallPlot(burstGroup_);
    burstLayout->addWidget(waterfall_, 1);
    split->addWidget(burstGroup_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // The window's pages: the spectrum, and the verdicts; the tables stay below.
    pages_ = new QTabWidget(this);
    pages_->addTab(split, QStringLiteral("Spectrum"));
    verdicts_ = new CVerdictsPage(doc_, settings_, prompts_, pages_);
    pages_->addTab(verdicts_, QStringLiteral("Verdicts"));
    top->addWidget(pages_, 1);
    top->addWidget(tables);

    const auto redraw = [this] {
        ShowSpectrum();
        ShowBursts();
    };
    connect(show_, &QComboBox::currentIndexChanged, this, redraw);
    connect(units_, &QComboBox::currentIndexChanged, this, &CAnalysisWindow::OnOptionsChanged);
    connect(window_, &QComboBox::currentIndexChanged, this, [this] {
        // An average over bursts taken with different windows means nothing.
        bursts_.Reset();
        OnOptionsChanged();
    });
    connect(logFrequency_, &QCheckBox::toggled, plot_, &CSpectrumPlot::SetLogFrequency);
    connect(logLevel_, &QCheckBox::toggled, plot_, &CSpectrumPlot::SetLogLevel);
    connect(average_, &QCheckBox::toggled, this, redraw);
    connect(peakHold_, &QCheckBox::toggled, this, redraw);
    connect(waterfallAxis_, &QComboBox::currentIndexChanged, this, redraw);
    connect(reset_, &QPushButton::clicked, this, [this, redraw] {
        bursts_.Reset();
        redraw();
    });
    connect(saveCaptures_, &QPushButton::clicked, this, [this] { SaveCaptures(); });
    ShowBursts();
}

AnalysisOptions CAnalysisWindow::Options() const {
    AnalysisOptions o;
    o.units = units_->currentIndex() == 1 ? AccelerationUnit::MetersPerSecondSquared
                                          : AccelerationUnit::G;
    o.window = window_->currentIndex() == 0   ? WindowKind::Rectangular
               : window_->currentIndex() == 2 ? WindowKind::FlatTop
                                              : WindowKind::Hann;
    return o;
}

void CAnalysisWindow::BeginBurstSession() {
    burstSession_ = false;
    bursts_.Reset();
    ShowBursts();
}

void CAnalysisWindow::OnRecordReplaced() {
    const MeasurementRecord& record = doc_.record();
    const bool burst = burstQuery_ && burstQuery_() && record.header.IsSpectralCapture() &&
                       record.samples.size() == kCaptureSamples;
    if (burst) {
        if (!burstSession_) {
            bursts_.Reset();
            burstSession_ = true;
        }
        TakeBurst();
    } else {
        burstSession_ = false;
        bursts_.Reset();
    }
    ShowBursts();
    ScheduleRefresh(0);
}

void CAnalysisWindow::TakeBurst() {
    // One capture is small: its spectra are taken here, so no burst is lost to
    // a refresh that a later one overtakes.
    AnalysisOptions options = Options();
    options.units = AccelerationUnit::G;
    AnalysisResult result;
    if (AnalyzeRecord(doc_.record(), doc_.display().sampleInterval, options, result) !=
        AnalysisStatus::Ok) {
        return;
    }
    if (!bursts_.Add(doc_.record(), result)) {
        bursts_.Reset();
        bursts_.Add(doc_.record(), result);
    }
}

void CAnalysisWindow::OnLiveSample() {
    ScheduleRefresh(kLiveRefreshDelayMs);
}

void CAnalysisWindow::OnOptionsChanged() {
    ScheduleRefresh(0);
}

void CAnalysisWindow::ScheduleRefresh(int delayMs) {
    dirty_ = true;
    if (copy_) {
        // The slices copied so far may no longer match the document.
        copy_.reset();
        copyTimer_.stop();
        delayMs = 0;
    }
    if (!isVisible()) {
        return; // done when the window is shown
    }
    if (delayMs == 0 || !refreshTimer_.isActive()) {
        refreshTimer_.start(delayMs);
    }
}

void CAnalysisWindow::RefreshNow() {
    refreshTimer_.stop();
    dirty_ = false;
    // The worker reads a copy, since the document may change (a live sample, a
    // new record) while it runs. A long record is copied a slice per turn of
    // the event loop, so input is never held up for long; a change of the
    // document meanwhile starts the copy over.
    const MeasurementRecord& source = doc_.record();
    auto copy = std::make_shared<MeasurementRecord>();
    copy->header = source.header;
    copy->isRealTime = source.isRealTime;
    copy->samples.reserve(source.samples.size());
    copy->readings.reserve(source.readings.size());
    copy->samplePositions.reserve(source.samplePositions.size());
    copy_ = std::move(copy);
    copyInterval_ = doc_.display().sampleInterval;
    copyOptions_ = Options();
    progress_->setValue(0);
    progress_->setVisible(true);
    CopySlice();
}

void CAnalysisWindow::CopySlice() {
    if (!copy_) {
        return;
    }
    const MeasurementRecord& source = doc_.record();
    MeasurementRecord& copy = *copy_;
    auto append = [](auto& to, const auto& from) {
        const std::size_t at = to.size();
        const std::size_t end = std::min(from.size(), at + kCopySlice);
        to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
                  from.begin() + static_cast<std::ptrdiff_t>(end));
        return end == from.size();
    };
    const bool done = append(copy.samples, source.samples) &
                      append(copy.readings, source.readings) &
                      append(copy.samplePositions, source.samplePositions);
    const std::size_t total = std::max<std::size_t>(source.samples.size(), 1);
    progress_->setValue(static_cast<int>(kCopyShare * copy.samples.size() / total));
    if (!done) {
        copyTimer_.start(0);
        return;
    }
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
    progress_->setVisible(runner_.busy() || copy_ != nullptr);
    const auto& outcome = runner_.outcome();
    if (!outcome) {
        return;
    }
    if (outcome->status != AnalysisStatus::Ok) {
        facts_->setText(StatusText(outcome->status));
        axisTable_->clearContents();
        peakTable_->clearContents();
        plot_->Clear();
        return;
    }
    const AnalysisResult& r = outcome->result;
    QString facts =
        QStringLiteral("%1 samples at %2 Hz, %3; %4 window, segment %5 (overlap %6, %7 averaged)")
            .arg(r.samples)
            .arg(Number(r.sampleRateHz))
            .arg(r.fullResolution ? QStringLiteral("full-resolution readings")
                                  : QStringLiteral("hundredths of a g"))
            .arg(window_->currentText())
            .arg(r.segment)
            .arg(r.overlapPoints)
            .arg(r.segments);
    if (r.captures > 0) {
        facts += r.captures == 1 ? QStringLiteral("; 1 capture")
                                 : QStringLiteral("; %1 captures").arg(r.captures);
    }
    if (r.run.size() != r.samples) {
        facts += QStringLiteral("; spectra over samples %1 to %2").arg(r.run.first).arg(r.run.last);
    }
    facts += QStringLiteral("; velocity band %1 to %2 Hz%3")
                 .arg(Number(r.band.lowHz), Number(r.band.highHz),
                      r.axes[0].band.bins == 0 ? QStringLiteral(" (no bins)") : QString());
    facts_->setText(facts);

    const QString unit = UnitText(r.units);
    const char* const named[5] = {"Mean", "RMS", "AC RMS", "Peak", "Peak-to-peak"};
    for (int c = 0; c < 5; ++c) {
        axisTable_->setHorizontalHeaderItem(
            c, new QTableWidgetItem(
                   QStringLiteral("%1\n(%2)").arg(QString::fromLatin1(named[c]), unit)));
    }
    for (int a = 0; a < 4; ++a) {
        const AxisAnalysis& axis = r.axes[static_cast<std::size_t>(a)];
        const AxisStatistics& s = axis.statistics;
        const QString cells[8] = {Number(s.mean),
                                  Number(s.rms),
                                  Number(s.acRms),
                                  Number(s.peak),
                                  Number(s.peakToPeak),
                                  Number(s.crest),
                                  Number(axis.band.velocityRmsMmS),
                                  Number(axis.band.displacementPeakUm)};
        for (int c = 0; c < 8; ++c) {
            axisTable_->setItem(a, c, Cell(cells[c]));
        }
    }
    ShowSpectrum();
}

void CAnalysisWindow::ShowSpectrum() {
    const auto& outcome = runner_.outcome();
    const bool psd = show_->currentIndex() == 1;
    const AccelerationUnit unit = Options().units;
    const double perG = PerG(unit);
    const double factor = psd ? perG * perG : perG;
    std::vector<double> frequencies;
    std::array<std::vector<double>, 3> levels;
    std::array<std::vector<double>, 3> peaks;
    bool havePeaks = false;
    if (burstSession_ && bursts_.count() > 0 && average_->isChecked()) {
        frequencies = bursts_.frequencyHz();
        const BurstSpectra average = bursts_.Average();
        for (std::size_t a = 0; a < 3; ++a) {
            levels[a] = ScaledBy(psd ? average.psd[a] : average.amplitude[a], factor);
        }
    } else if (outcome && outcome->status == AnalysisStatus::Ok) {
        const AnalysisResult& r = outcome->result;
        frequencies = r.frequencyHz;
        // The result is in the units it was asked in; they may have changed since.
        const double rescale = PerG(unit) / PerG(r.units);
        const double f = psd ? rescale * rescale : rescale;
        for (std::size_t a = 0; a < 3; ++a) {
            levels[a] = ScaledBy(psd ? r.psd[a] : r.amplitude[a], f);
            if (r.peakHold && !burstSession_) {
                peaks[a] = ScaledBy(psd ? r.peakPsd[a] : r.peakAmplitude[a], f);
                havePeaks = true;
            }
        }
    } else {
        plot_->Clear();
        return;
    }
    if (burstSession_ && bursts_.count() > 0 && bursts_.frequencyHz() == frequencies) {
        const BurstSpectra& hold = bursts_.PeakHold();
        for (std::size_t a = 0; a < 3; ++a) {
            peaks[a] = ScaledBy(psd ? hold.psd[a] : hold.amplitude[a], factor);
        }
        havePeaks = true;
    }
    std::vector<PlotCurve> curves;
    for (std::size_t a = 0; a < 3; ++a) {
        curves.push_back({QString::fromLatin1(kAxisNames[a]), kAxisColors[a], levels[a], false});
    }
    if (havePeaks && peakHold_->isChecked()) {
        for (std::size_t a = 0; a < 3; ++a) {
            curves.push_back(
                {QStringLiteral("%1 peak hold").arg(QString::fromLatin1(kAxisNames[a])),
                 kAxisColors[a].lighter(140), peaks[a], true});
        }
    }
    plot_->SetData(frequencies, curves, psd ? DensityText(unit) : UnitText(unit));

    peakTable_->clearContents();
    const QString level = psd ? DensityText(unit) : UnitText(unit);
    QStringList headers;
    for (int a = 0; a < 3; ++a) {
        headers << QStringLiteral("%1 Hz").arg(QString::fromLatin1(kAxisNames[a]))
                << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(kAxisNames[a]), level);
    }
    peakTable_->setHorizontalHeaderLabels(headers);
    for (int a = 0; a < 3; ++a) {
        const auto found =
            LargestPeaks(levels[static_cast<std::size_t>(a)], frequencies, kPeaksPerAxis);
        for (std::size_t i = 0; i < found.size(); ++i) {
            peakTable_->setItem(static_cast<int>(i), 2 * a, Cell(Number(found[i].frequencyHz)));
            peakTable_->setItem(static_cast<int>(i), 2 * a + 1, Cell(Number(found[i].level)));
        }
    }
}

void CAnalysisWindow::ShowBursts() {
    const bool active = burstSession_ || bursts_.count() > 0;
    burstGroup_->setVisible(active);
    count_->setText(bursts_.count() == 1 ? QStringLiteral("1 burst")
                                         : QStringLiteral("%1 bursts").arg(bursts_.count()));
    saveCaptures_->setEnabled(bursts_.count() > 0);
    reset_->setEnabled(bursts_.count() > 0);
    const bool psd = show_->currentIndex() == 1;
    const AccelerationUnit unit = Options().units;
    const double perG = PerG(unit);
    const double factor = psd ? perG * perG : perG;
    const std::size_t axis = static_cast<std::size_t>(waterfallAxis_->currentIndex());
    std::vector<std::vector<double>> rows;
    for (const BurstSpectra& burst : bursts_.Recent()) {
        rows.push_back(ScaledBy(psd ? burst.psd[axis] : burst.amplitude[axis], factor));
    }
    waterfall_->SetData(bursts_.frequencyHz(), std::move(rows),
                        static_cast<int>(BurstHistory::kWaterfallDepth),
                        psd ? DensityText(unit) : UnitText(unit));
    if (average_->isChecked() || peakHold_->isChecked()) {
        ShowSpectrum();
    }
}

bool CAnalysisWindow::SaveCaptures() {
    if (bursts_.count() == 0) {
        return false;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.filter = QStringLiteral("DataLogger Files (*.Quiver)");
    request.defaultSuffix = QStringLiteral("Quiver");
    request.initialName = QStringLiteral("Captures");
    request.confirmOverwrite = true;
    const std::optional<QString> chosen = prompts_.AskFileName(request);
    if (!chosen) {
        return false;
    }
    const MeasurementRecord captures = bursts_.Captures();
    const QByteArray bytes =
        WriteDocument(captures, static_cast<std::int32_t>(captures.samples.size()),
                      settings_.keepReadings ? DocumentForm::WithReadings : DocumentForm::Classic);
    QString error;
    if (!SaveFileAtomically(*chosen, bytes, &error)) {
        prompts_.ShowMessage(error, PromptIcon::Error);
        return false;
    }
    return true;
}

void CAnalysisWindow::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        const WindowPlace& p = settings_.analysisWindow;
        if (p.Valid()) {
            resize(p.width, p.height);
            move(p.x, p.y);
        }
    }
    QWidget::showEvent(event);
    if (dirty_) {
        ScheduleRefresh(0);
    }
}

void CAnalysisWindow::hideEvent(QHideEvent* event) {
    RememberPlace();
    QWidget::hideEvent(event);
}

void CAnalysisWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    RememberPlace();
}

void CAnalysisWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RememberPlace();
}

void CAnalysisWindow::RememberPlace() {
    if (!placed_ || !isVisible()) {
        return;
    }
    settings_.analysisWindow = {pos().x(), pos().y(), width(), height()};
}

} // namespace quiver
