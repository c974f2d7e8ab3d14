#include "ui/analysis/AnalysisWindow.h"

#include "analysis/Peaks.h"
#include "base/Prompts.h"
#include "base/Settings.h"
#include "base/TimeFormat.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/RecordSlices.h"
#include "reports/Export.h"
#include "ui/analysis/FrontAfterPrompts.h"
#include "ui/analysis/SpectrumPlot.h"
#include "ui/analysis/VerdictsPage.h"
#include "ui/analysis/WaterfallPlot.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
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

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

// A live sample waits this long for the next ones, so a fast reading
// refreshes a few times a second.
constexpr int kLiveRefreshDelayMs = 250;
// How often "Visible range only" looks at the main graph's range.
constexpr int kRangePollMs = 200;
constexpr std::size_t kPeaksPerAxis = 5;
// Samples copied per turn of the event loop (1 MB of samples, about a
// millisecond), and the share of the progress bar the copy takes.
constexpr std::size_t kCopySlice = 32768;
constexpr int kCopyShare = 20;
constexpr std::size_t kSegments[] = {0,    64,   128,  256,   512,   1024,
                                     2048, 4096, 8192, 16384, 32768, 65536};

const char* const kAxisNames[4] = {"X", "Y", "Z", "Vector sum"};
const QColor kAxisColors[3] = {QColor(200, 30, 30), QColor(20, 140, 40), QColor(30, 70, 210)};

enum ShowIndex { kShowAmplitude = 0, kShowDensity = 1, kShowDifference = 2 };

const char* const kSegmentTip =
    "Points per segment (the frequency resolution is the sampling rate over the segment); "
    "Default: 256, or every sample analysed when there are fewer.";
const char* const kOverlapTip = "Overlap of successive segments, a fraction in [0, 1).";
const char* const kCaptureSegmentTip =
    "Each capture of 256 samples is one segment of its own: the captures are not overlapped.";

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

// The columns of the per-axis table: their headings (with the unit where one
// applies) and their definitions, shown as tooltips.
struct Column {
    const char* name;
    bool acceleration; // in the acceleration unit
    const char* unit;  // otherwise
    const char* definition;
};
constexpr Column kColumns[] = {
    {"Mean", true, "", "The mean of every sample (gravity included)."},
    {"RMS", true, "", "The root mean square of every sample, gravity included: sqrt(mean of x²)."},
    {"Peak", true, "",
     "The largest |x| of every sample, gravity included: the peak on the base of RMS."},
    {"AC RMS", true, "",
     "The RMS of the deviation from the mean, x - mean (the population standard deviation)."},
    {"AC peak", true, "", "The largest |x - mean|: the peak on the base of AC RMS."},
    {"Peak-to-peak", true, "", "The largest sample minus the smallest."},
    {"Crest", false, "", "AC peak / AC RMS: a peak over an RMS on the same base."},
    {"Velocity\nRMS", false, "mm/s",
     "The RMS velocity over the band, from the Hann density divided by (2πf)² (after the "
     "high-pass, when one is set)."},
    {"Velocity\npeak\n(sine-equiv.)", false, "mm/s",
     "√2 × Velocity RMS: the peak of a sine of that RMS, not a measured peak."},
    {"Displacement\nRMS", false, "µm",
     "The RMS displacement over the band, from the Hann density divided by (2πf)⁴."},
    {"Displacement\npeak\n(sine-equiv.)", false, "µm",
     "√2 × Displacement RMS: the peak of a sine of that RMS, not a measured peak."},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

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
