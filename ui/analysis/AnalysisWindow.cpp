#include "ui/analysis/AnalysisWindow.h"

#include "base/Settings.h"
#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "reports/Export.h"
#include "ui/analysis/AnalysisWindowParts.h"
#include "ui/analysis/SpectrumPlot.h"
#include "ui/analysis/VerdictsPage.h"
#include "ui/analysis/WaterfallPlot.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quiver {

using namespace analysis_window;

namespace {

// How often "Visible range only" looks at the main graph's range.
constexpr int kRangePollMs = 200;
constexpr std::size_t kSegments[] = {0,    64,   128,  256,   512,   1024,
                                     2048, 4096, 8192, 16384, 32768, 65536};

const char* const kSegmentTip =
    "Points per segment (the frequency resolution is the sampling rate over the segment); "
    "Default: 256, or every sample analysed when there are fewer.";
const char* const kOverlapTip = "Overlap of successive segments, a fraction in [0, 1).";
const char* const kCaptureSegmentTip =
    "Each capture of 256 samples is one segment of its own: the captures are not overlapped.";

QDoubleSpinBox* Spin(QWidget* parent, double low, double high, int decimals, const QString& suffix,
                     const QString& special = {}) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false);
    if (!special.isEmpty()) {
        box->setSpecialValueText(special);
    }
    return box;
}

} // namespace

QString CapturesStatusText(const MeasurementRecord& record) {
    const std::size_t n = record.samples.size();
    if (!record.header.IsSpectralCapture() || n % kCaptureSamples != 0 || n / kCaptureSamples < 2) {
        return {};
    }
    return QStringLiteral("%1 captures (the time graph joins them; the Analysis window shows each "
                          "at its time)")
        .arg(n / kCaptureSamples);
}

std::optional<SampleRun> VisibleSampleRange(const MeasurementRecord& record,
                                            const DisplayState& display,
                                            const std::optional<VisibleRange>& shown) {
    const std::int64_t last = ExportableSampleCount(record) - 1;
    if (last < 0) {
        return std::nullopt;
    }
    if (display.frequencyView) {
        return SampleRun{0, record.samples.size() - 1};
    }
    std::int64_t first = std::int64_t{display.firstIndex} - 1;
    std::int64_t end = std::int64_t{display.lastIndex} - 1;
    if (shown && shown->first > 0 && shown->last >= shown->first) {
        // Relative point r of the displayed range is sample firstIndex + r - 2.
        first = std::int64_t{display.firstIndex} + shown->first - 2;
        end = std::int64_t{display.firstIndex} + shown->last - 2;
    }
    const std::int64_t from = std::clamp<std::int64_t>(first, 0, last);
    const std::int64_t to = std::clamp<std::int64_t>(end, from, last);
    return SampleRun{static_cast<std::size_t>(from), static_cast<std::size_t>(to)};
}

CAnalysisWindow::CAnalysisWindow(CQMDoc& doc, Settings& settings, IPrompts& prompts,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(doc), settings_(settings), prompts_(prompts) {
    setWindowTitle(QStringLiteral("Analysis"));
    setObjectName(QStringLiteral("analysisWindow"));
    BuildLayout();
    RestoreChoices();
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &CAnalysisWindow::RefreshNow);
    copyTimer_.setSingleShot(true);
    connect(&copyTimer_, &QTimer::timeout, this, &CAnalysisWindow::CopySlice);
    rangeTimer_.setInterval(kRangePollMs);
    connect(&rangeTimer_, &QTimer::timeout, this, &CAnalysisWindow::CheckVisibleRange);
    connect(&runner_, &CAnalysisRunner::resultReady, this, &CAnalysisWindow::OnResult);
    connect(&runner_, &CAnalysisRunner::progressChanged, this, &CAnalysisWindow::OnProgress);
    connect(&referenceRunner_, &CAnalysisRunner::resultReady, this, &CAnalysisWindow::OnResult);
    connect(&doc_, &CQMDoc::recordReplaced, this, &CAnalysisWindow::OnRecordReplaced);
    connect(&doc_, &CQMDoc::liveSampleAppended, this, &CAnalysisWindow::OnLiveSample);
    connect(&doc_, &CQMDoc::displayChanged, this, &CAnalysisWindow::CheckVisibleRange);
    connect(&doc_, &CQMDoc::captureHistoryCleared, this, &CAnalysisWindow::OnHistoryCleared);
    connect(&doc_, &CQMDoc::captureAppended, this, &CAnalysisWindow::OnCaptureAppended);
    connect(&doc_, &CQMDoc::capturesDropped, this, &CAnalysisWindow::OnCapturesDropped);
    // Opened late, the window takes every capture kept so far.
    ChooseBurstSource();
    ShowBursts();
    resize(1240, 940);
}

CAnalysisWindow::~CAnalysisWindow() = default;

int CAnalysisWindow::AddPage(QWidget* page, const QString& title) {
    const int index = pages_->addTab(page, title);
    if (index == settings_.analysisChoices.page) {
        pages_->setCurrentIndex(index);
    }
    return index;
}

QWidget* CAnalysisWindow::BuildOptions() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    show_ = new QComboBox(box);
    show_->addItems({QStringLiteral("Amplitude"), QStringLiteral("Power spectral density"),
                     QStringLiteral("Difference (dB)")});
    show_->setToolTip(QStringLiteral(
        "Amplitude: the peak amplitude of a sine at each bin. Density: the power spectral "
        "density. Difference: 20·log10 of this record's amplitude over the reference's (the "
        "same as 10·log10 of the density ratio)."));
    window_ = new QComboBox(box);
    window_->addItems(
        {QStringLiteral("Rectangular"), QStringLiteral("Hann"), QStringLiteral("Flat-top")});
    units_ = new QComboBox(box);
    units_->addItems({QStringLiteral("g"), QStringLiteral("m/s²")});
    logFrequency_ = new QCheckBox(QStringLiteral("Log frequency"), box);
    logLevel_ = new QCheckBox(QStringLiteral("Log level"), box);
    harmonics_ = new QCheckBox(QStringLiteral("Harmonics of A"), box);
    harmonics_->setToolTip(QStringLiteral("Marks at 2×, 3×, ... cursor A's frequency up to "
                                          "the Nyquist frequency."));
    resetZoom_ = new QPushButton(QStringLiteral("Reset zoom"), box);
    segment_ = new QComboBox(box);
    for (const std::size_t s : kSegments) {
        segment_->addItem(s == 0 ? QStringLiteral("Default") : QString::number(s),
                          static_cast<qulonglong>(s));
    }
    segment_->setToolTip(QString::fromLatin1(kSegmentTip));
    overlap_ = Spin(box, 0.0, 0.99, 3, QString());
    overlap_->setSingleStep(0.05);
    overlap_->setToolTip(QString::fromLatin1(kOverlapTip));
    bandLow_ = Spin(box, 0.0, 100000.0, 2, QStringLiteral(" Hz"), QStringLiteral("default"));
    bandHigh_ = Spin(box, 0.0, 100000.0, 2, QStringLiteral(" Hz"), QStringLiteral("Nyquist"));
    const QString bandTip = QStringLiteral(
        "The velocity and displacement band; default 2 Hz to the Nyquist frequency.");
    bandLow_->setToolTip(bandTip);
    bandHigh_->setToolTip(bandTip);
    highPass_ = Spin(box, 0.0, 100000.0, 2, QStringLiteral(" Hz"), QStringLiteral("off"));
    highPass_->setToolTip(QStringLiteral(
        "A second-order Butterworth high-pass before the integration: each bin's density is "
        "weighted by |H(f)|² = f⁴ / (f⁴ + fc⁴)."));
    visibleRange_ = new QCheckBox(QStringLiteral("Visible range only"), box);
    visibleRange_->setToolTip(QStringLiteral(
        "Analyse the samples the main graph shows (the range the samples export uses; for a "
        "burst document the captures that overlap it)."));
    compare_ = new QPushButton(QStringLiteral("Compare with..."), box);
    clearReference_ = new QPushButton(QStringLiteral("Clear reference"), box);
    clearReference_->setEnabled(false);

    QHBoxLayout* rows[3] = {new QHBoxLayout, new QHBoxLayout, new QHBoxLayout};
    const auto add = [&](int row, const QString& label, QWidget* w) {
        if (!label.isEmpty()) {
            rows[row]->addWidget(new QLabel(label, box));
        }
        rows[row]->addWidget(w);
    };
    add(0, QStringLiteral("Show:"), show_);
    add(0, QStringLiteral("Window:"), window_);
    add(0, QStringLiteral("Units:"), units_);
    add(0, {}, logFrequency_);
    add(0, {}, logLevel_);
    add(0, {}, harmonics_);
    add(0, {}, resetZoom_);
    add(1, QStringLiteral("Segment:"), segment_);
    add(1, QStringLiteral("Overlap:"), overlap_);
    add(1, QStringLiteral("Band:"), bandLow_);
    add(1, QStringLiteral("to"), bandHigh_);
    add(1, QStringLiteral("High-pass:"), highPass_);
    add(2, {}, visibleRange_);
    add(2, {}, compare_);
    add(2, {}, clearReference_);
    for (int r = 0; r < 3; ++r) {
        rows[r]->addStretch(1);
        grid->addLayout(rows[r], r, 0);
    }
    return box;
}

QWidget* CAnalysisWindow::BuildSpectrumPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    burstRow_ = new QWidget(page);
    burstRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* burstLayout = new QHBoxLayout(burstRow_);
    burstLayout->setContentsMargins(0, 0, 0, 0);
    average_ = new QCheckBox(QStringLiteral("Average"), burstRow_);
    count_ = new QLabel(QStringLiteral("0 captures"), burstRow_);
    reset_ = new QPushButton(QStringLiteral("Reset"), burstRow_);
    reset_->setToolTip(QStringLiteral("Starts the average and the peak hold over; the captures "
                                      "stay."));
    peakHold_ = new QCheckBox(QStringLiteral("Peak hold"), burstRow_);
    saveCapturesButton_ = new QPushButton(QStringLiteral("Save captures..."), burstRow_);
    burstLayout->addWidget(new QLabel(QStringLiteral("Captures:"), burstRow_));
    burstLayout->addWidget(average_);
    burstLayout->addWidget(count_);
    burstLayout->addWidget(reset_);
    burstLayout->addSpacing(12);
    burstLayout->addWidget(peakHold_);
    burstLayout->addStretch(1);
    burstLayout->addWidget(saveCapturesButton_);
    layout->addWidget(burstRow_);

    auto* split = new QSplitter(Qt::Horizontal, page);
    plot_ = new CSpectrumPlot(split);
    split->addWidget(plot_);
    // The peaks stay at the top of their column; the plot takes the height.
    auto* peakColumn = new QWidget(split);
    auto* peakLayout = new QVBoxLayout(peakColumn);
    peakLayout->setContentsMargins(0, 0, 0, 0);
    peakTable_ = new QTableWidget(static_cast<int>(kPeaksPerAxis), 6, peakColumn);
    peakLayout->addWidget(peakTable_);
    peakLayout->addStretch(1);
    peakTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    peakTable_->verticalHeader()->setVisible(false);
    peakTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    peakTable_->setToolTip(QStringLiteral("The five largest peaks of each axis (bins above "
                                          "both neighbours, DC left out)."));
    split->addWidget(peakColumn);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    layout->addWidget(split, 1);

    readout_ = new QLabel(page);
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readout_->setToolTip(QStringLiteral(
        "Click: cursor A; Shift+click: cursor B; Left/Right (with Shift, B) move a bin; P: "
        "the largest peak near the pointer; drag: zoom; wheel: zoom about the pointer; middle "
        "button or Ctrl+drag: pan; double-click: reset."));
    readout_->setMinimumHeight(2 * readout_->fontMetrics().height());
    readout_->setWordWrap(true);
    layout->addWidget(readout_);

    axisTable_ = new QTableWidget(4, kColumnCount, page);
    axisTable_->setVerticalHeaderLabels(
        {kAxisNames[0], kAxisNames[1], kAxisNames[2], QString::fromUtf8(kAxisNames[3])});
    axisTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(axisTable_);

    comparisonTable_ = new QTableWidget(4, 12, page);
    comparisonTable_->setVerticalHeaderLabels(
        {kAxisNames[0], kAxisNames[1], kAxisNames[2], QString::fromUtf8(kAxisNames[3])});
    comparisonTable_->setHorizontalHeaderLabels(
        {QStringLiteral("AC RMS\nreference"), QStringLiteral("AC RMS Δ\nthis − ref."),
         QStringLiteral("AC RMS Δ\n(dB, 20·log10)"), QStringLiteral("Velocity RMS\nreference"),
         QStringLiteral("Velocity Δ\nthis − ref."), QStringLiteral("Velocity Δ\n(dB, 20·log10)"),
         QStringLiteral("Largest peak\n(Hz)"), QStringLiteral("Amplitude\nthis"),
         QStringLiteral("Amplitude\nreference"), QStringLiteral("Amplitude Δ\nthis − ref."),
         QStringLiteral("Amplitude Δ\n(dB, 20·log10)"), QStringLiteral("PSD Δ\n(dB, 10·log10)")});
    comparisonTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    comparisonTable_->setToolTip(QStringLiteral(
        "This record beside the reference, analysed with the same options. Differences in dB "
        "are 20·log10 of the amplitude (or RMS) ratio, this over reference; for a density the "
        "same figure is 10·log10 of the density ratio."));
    comparisonTable_->setVisible(false);
    layout->addWidget(comparisonTable_);
    return page;
}

QWidget* CAnalysisWindow::BuildWaterfallPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    waterfallAxis_ = new QComboBox(page);
    waterfallAxis_->addItems({QStringLiteral("Waterfall of X"), QStringLiteral("Waterfall of Y"),
                              QStringLiteral("Waterfall of Z")});
    waterfallAxis_->setCurrentIndex(2);
    autoColours_ = new QCheckBox(QStringLiteral("Automatic colours"), page);
    autoColours_->setChecked(true);
    colourLow_ = Spin(page, 1e-9, 1e6, 9, QString());
    colourHigh_ = Spin(page, 1e-9, 1e6, 9, QString());
    colourLow_->setToolTip(QStringLiteral("The level at the bottom of the colour scale."));
    colourHigh_->setToolTip(QStringLiteral("The level at the top of the colour scale."));
    colourLow_->setEnabled(false);
    colourHigh_->setEnabled(false);
    auto* resetZoom = new QPushButton(QStringLiteral("Reset zoom"), page);
    row->addWidget(waterfallAxis_);
    row->addSpacing(12);
    row->addWidget(autoColours_);
    row->addWidget(new QLabel(QStringLiteral("Colours from"), page));
    row->addWidget(colourLow_);
    row->addWidget(new QLabel(QStringLiteral("to"), page));
    row->addWidget(colourHigh_);
    row->addWidget(resetZoom);
    row->addStretch(1);
    layout->addLayout(row);
    waterfall_ = new CWaterfallPlot(page);
    layout->addWidget(waterfall_, 1);
    waterfallReadout_ = new QLabel(page);
    waterfallReadout_->setMinimumHeight(waterfallReadout_->fontMetrics().height());
    layout->addWidget(waterfallReadout_);
    connect(resetZoom, &QPushButton::clicked, waterfall_, &CWaterfallPlot::ResetZoom);
    connect(waterfall_, &CWaterfallPlot::readoutChanged, this,
            [this] { waterfallReadout_->setText(waterfall_->hoverText()); });
    const auto colours = [this] {
        colourLow_->setEnabled(!autoColours_->isChecked());
        colourHigh_->setEnabled(!autoColours_->isChecked());
        if (autoColours_->isChecked()) {
            waterfall_->SetColourRange(std::nullopt);
            const ColourRange range = waterfall_->colourRange();
            const QSignalBlocker a(colourLow_);
            const QSignalBlocker b(colourHigh_);
            colourLow_->setValue(range.low);
            colourHigh_->setValue(range.high);
        } else {
            waterfall_->SetColourRange(ColourRange{colourLow_->value(), colourHigh_->value()});
        }
    };
    connect(autoColours_, &QCheckBox::toggled, this, colours);
    connect(colourLow_, &QDoubleSpinBox::valueChanged, this, colours);
    connect(colourHigh_, &QDoubleSpinBox::valueChanged, this, colours);
    return page;
}

void CAnalysisWindow::BuildLayout() {
    auto* top = new QVBoxLayout(this);
    top->addWidget(BuildOptions());
    facts_ = new QLabel(this);
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(facts_);
    dropNotice_ = new QLabel(this);
    dropNotice_->setWordWrap(true);
    dropNotice_->setVisible(false);
    top->addWidget(dropNotice_);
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

    pages_ = new QTabWidget(this);
    pages_->addTab(BuildSpectrumPage(), QStringLiteral("Spectrum"));
    pages_->addTab(BuildWaterfallPage(), QStringLiteral("Waterfall"));
    verdicts_ = new CVerdictsPage(doc_, settings_, prompts_, pages_);
    pages_->addTab(verdicts_, QStringLiteral("Verdicts"));
    top->addWidget(pages_, 1);

    const auto redraw = [this] {
        ShowSpectrum();
        ShowBursts();
        ShowFacts();
        RememberChoices();
    };
    connect(show_, &QComboBox::currentIndexChanged, this, redraw);
    connect(units_, &QComboBox::currentIndexChanged, this, [this] {
        ShowBursts();
        OnOptionsChanged();
    });
    connect(window_, &QComboBox::currentIndexChanged, this, &CAnalysisWindow::OnWindowChanged);
    connect(segment_, &QComboBox::currentIndexChanged, this, &CAnalysisWindow::OnOptionsChanged);
    for (QDoubleSpinBox* box : {overlap_, bandLow_, bandHigh_, highPass_}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, &CAnalysisWindow::OnOptionsChanged);
    }
    connect(visibleRange_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            rangeTimer_.start();
        } else {
            rangeTimer_.stop();
        }
        OnOptionsChanged();
    });
    connect(logFrequency_, &QCheckBox::toggled, this, [this](bool on) {
        plot_->SetLogFrequency(on);
        waterfall_->SetLogFrequency(on);
        RememberChoices();
    });
    connect(logLevel_, &QCheckBox::toggled, this, [this](bool on) {
        plot_->SetLogLevel(on);
        RememberChoices();
    });
    connect(harmonics_, &QCheckBox::toggled, this, [this](bool on) {
        plot_->SetHarmonics(on);
        RememberChoices();
    });
    connect(resetZoom_, &QPushButton::clicked, plot_, &CSpectrumPlot::ResetZoom);
    connect(plot_, &CSpectrumPlot::readoutChanged, this, [this] {
        const QString cursors = plot_->cursorText();
        const QString hover = plot_->hoverText();
        readout_->setText(cursors.isEmpty() ? hover
                          : hover.isEmpty() ? cursors
                                            : cursors + QLatin1Char('\n') + hover);
    });
    connect(pages_, &QTabWidget::currentChanged, this, [this] { RememberChoices(); });
    // Average and peak hold change what the table describes: a new analysis.
    connect(average_, &QCheckBox::toggled, this, [this] {
        ShowSpectrum();
        OnOptionsChanged();
    });
    connect(peakHold_, &QCheckBox::toggled, this, redraw);
    connect(waterfallAxis_, &QComboBox::currentIndexChanged, this, [this] { ShowBursts(); });
    connect(reset_, &QPushButton::clicked, this, [this] {
        bursts_.ResetAverage();
        ShowBursts();
        ShowSpectrum();
        OnOptionsChanged();
    });
    connect(saveCapturesButton_, &QPushButton::clicked, this, [this] { SaveCaptures(); });
    connect(compare_, &QPushButton::clicked, this, [this] { ChooseReference(); });
    connect(clearReference_, &QPushButton::clicked, this, &CAnalysisWindow::ClearReference);
}

void CAnalysisWindow::RestoreChoices() {
    const AnalysisChoices& c = settings_.analysisChoices;
    restoring_ = true;
    show_->setCurrentIndex(c.show);
    window_->setCurrentIndex(c.window);
    units_->setCurrentIndex(c.units);
    logFrequency_->setChecked(c.logFrequency);
    logLevel_->setChecked(c.logLevel);
    plot_->SetLogFrequency(c.logFrequency);
    waterfall_->SetLogFrequency(c.logFrequency);
    plot_->SetLogLevel(c.logLevel);
    harmonics_->setChecked(c.harmonics);
    plot_->SetHarmonics(c.harmonics);
    bandLow_->setValue(c.bandLowHz);
    bandHigh_->setValue(c.bandHighHz);
    ShowSegment(static_cast<std::size_t>(std::max(c.segment, 0)));
    overlap_->setValue(c.overlap);
    highPass_->setValue(c.highPassHz);
    visibleRange_->setChecked(c.visibleRange);
    if (c.page >= 0 && c.page < pages_->count()) {
        pages_->setCurrentIndex(c.page);
    }
    restoring_ = false;
}

void CAnalysisWindow::RememberChoices() {
    if (restoring_) {
        return;
    }
    AnalysisChoices& c = settings_.analysisChoices;
    c.known = true;
    c.show = show_->currentIndex();
    c.window = window_->currentIndex();
    c.units = units_->currentIndex();
    c.logFrequency = logFrequency_->isChecked();
    c.logLevel = logLevel_->isChecked();
    c.harmonics = harmonics_->isChecked();
    c.bandLowHz = bandLow_->value();
    c.bandHighHz = bandHigh_->value();
    if (!captureSegments_) {
        // While captures are shown the boxes say what their analysis uses:
        // the choice for other records stays.
        c.segment = static_cast<int>(segment_->currentData().toULongLong());
        c.overlap = overlap_->value();
    }
    c.highPassHz = highPass_->value();
    c.visibleRange = visibleRange_->isChecked();
    c.page = pages_->currentIndex();
}

AnalysisOptions CAnalysisWindow::Options() const {
    AnalysisOptions o;
    o.units = units_->currentIndex() == 1 ? AccelerationUnit::MetersPerSecondSquared
                                          : AccelerationUnit::G;
    o.window = window_->currentIndex() == 0   ? WindowKind::Rectangular
               : window_->currentIndex() == 2 ? WindowKind::FlatTop
                                              : WindowKind::Hann;
    if (captureSegments_) {
        // The record's captures take none of them; a reference may.
        o.segment = static_cast<std::size_t>(std::max(settings_.analysisChoices.segment, 0));
        o.overlap = settings_.analysisChoices.overlap;
    } else {
        o.segment = static_cast<std::size_t>(segment_->currentData().toULongLong());
        o.overlap = overlap_->value();
    }
    if (bandLow_->value() > 0.0 || bandHigh_->value() > 0.0) {
        const double nyquist =
            doc_.display().sampleInterval > 0.0 ? 0.5 / doc_.display().sampleInterval : 0.0;
        o.band = BandLimits{bandLow_->value() > 0.0 ? bandLow_->value() : kDefaultBandLowHz,
                            bandHigh_->value() > 0.0 ? bandHigh_->value() : nyquist};
    }
    o.highPassHz = highPass_->value();
    return o;
}

bool CAnalysisWindow::ShowsDensity() const {
    return show_->currentIndex() == kShowDensity;
}

void CAnalysisWindow::ShowSegment(std::size_t points) {
    for (int i = 0; i < segment_->count(); ++i) {
        if (segment_->itemData(i).toULongLong() == static_cast<qulonglong>(points)) {
            segment_->setCurrentIndex(i);
        }
    }
}

void CAnalysisWindow::ShowSegmentChoices() {
    // A record of captures is analysed a capture a segment, whatever the
    // boxes say: they show that, disabled.
    const MeasurementRecord& record = doc_.record();
    const bool captures = source_ != BurstSource::None ||
                          (!record.samples.empty() && record.header.IsSpectralCapture());
    if (restoring_ || captures == captureSegments_) {
        return;
    }
    captureSegments_ = captures;
    const QSignalBlocker a(segment_);
    const QSignalBlocker b(overlap_);
    segment_->setEnabled(!captures);
    overlap_->setEnabled(!captures);
    if (captures) {
        ShowSegment(kCaptureSamples);
        overlap_->setValue(0.0);
        segment_->setToolTip(QString::fromLatin1(kCaptureSegmentTip));
        overlap_->setToolTip(QString::fromLatin1(kCaptureSegmentTip));
    } else {
        const AnalysisChoices& c = settings_.analysisChoices;
        ShowSegment(static_cast<std::size_t>(std::max(c.segment, 0)));
        overlap_->setValue(c.overlap);
        segment_->setToolTip(QString::fromLatin1(kSegmentTip));
        overlap_->setToolTip(QString::fromLatin1(kOverlapTip));
    }
}

bool CAnalysisWindow::ShowsPeakHold() const {
    return source_ != BurstSource::None && peakHold_->isChecked() && bursts_.averaged() > 0;
}

void CAnalysisWindow::SetDocumentName(const QString& name) {
    documentName_ = name;
    ShowSpectrum();
}

// --- Place -----------------------------------------------------------------------

void CAnalysisWindow::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        const WindowPlace& p = settings_.analysisWindow;
        if (p.Valid()) {
            resize(p.width, p.height);
            move(p.x, p.y);
        }
        if (visibleRange_->isChecked()) {
            rangeTimer_.start();
        }
    }
    QWidget::showEvent(event);
    if (dirty_) {
        ScheduleRefresh(0);
    }
}

void CAnalysisWindow::closeEvent(QCloseEvent* event) {
    // The reference is kept until cleared or the window is closed.
    if (reference_) {
        ClearReference();
    }
    QWidget::closeEvent(event);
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
