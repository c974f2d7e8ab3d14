#pragma once
// The Analysis window: the vibration analysis of the document shown, in pages
// (a tab each): "Spectrum" (the plot with its cursors, the peaks, the per-axis
// figures and, with a reference, the comparison), "Waterfall" (the captures of
// a spectral reading on a time axis). Other pages are added through AddPage.
//
// It follows the document: each new record, an Open, a live sample, a new
// capture and (with "Visible range only") the main graph's zoom and scroll
// start a refresh that runs off the user-interface thread (CAnalysisRunner),
// its progress shown; results a newer refresh overtook are dropped.
//
// The captures of a repeated spectral reading come from the document's capture
// history, kept from the reading's first capture whether or not this window
// existed; an opened burst document gives its own captures. "Average" shows the
// linear average over the captures since the last Reset (the facts line and the
// table then describe that average), "Peak hold" their per-bin maxima, the
// waterfall every capture kept at its time; a change of window recomputes them
// from the captures. "Save captures..." hands the captures to the frame's save.
//
// "Compare with..." keeps a second document as a reference, analysed with the
// same options, drawn dashed, tabled with the differences, and shown as the
// "Difference" plot. The window's choices are kept in the settings.
#include "analysis/Bursts.h"
#include "document/DisplayState.h"
#include "graph/GraphState.h"
#include "ui/analysis/AnalysisRunner.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QWidget;

namespace quiver {

class CQMDoc;
class CSpectrumPlot;
class CVerdictsPage;
class CWaterfallPlot;
class IPrompts;
struct Settings;

class CAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // `settings` holds the window's place and choices; `prompts` asks for the
    // reference's file and tells a failure.
    CAnalysisWindow(CQMDoc& doc, Settings& settings, IPrompts& prompts, QWidget* parent = nullptr);
    ~CAnalysisWindow() override;

    // Adds a page after the others; returns its index. The window owns it.
    int AddPage(QWidget* page, const QString& title);
    QTabWidget& pages() { return *pages_; }
    CVerdictsPage& verdictsPage() { return *verdicts_; }

    // Kept for the frame: the captures now come from the document's capture
    // history, which the acquisition fills.
    void SetBurstReadingQuery(std::function<bool()> query) { burstQuery_ = std::move(query); }
    void BeginBurstSession() {}

    // How "Save captures..." saves the captures (one record of K x 256 samples
    // with their start times): the frame's document commands. True when saved.
    using SaveCapturesHandler = std::function<bool(const MeasurementRecord&)>;
    void SetSaveCapturesHandler(SaveCapturesHandler handler);
    // The captures as one record: the history's, or the burst document's.
    MeasurementRecord CapturesRecord() const;
    // Hands the captures to the handler; false when there is none or nothing to save.
    bool SaveCaptures();

    // Answers the main graph's visible range as it was last painted (zoom and
    // scroll); without it "Visible range only" takes the display state's range.
    using VisibleRangeQuery = std::function<std::optional<VisibleRange>()>;
    void SetVisibleRangeQuery(VisibleRangeQuery query) { visibleQuery_ = std::move(query); }

    // The name the legend gives the document shown (its file name, when known).
    void SetDocumentName(const QString& name);
    // The name the legend gives the record; empty: "this record".
    const QString& documentName() const { return documentName_; }

    // Reads `path` as the reference; false (told through the prompts) when it
    // cannot be read or has another sampling rate.
    bool SetReference(const QString& path);
    // Asks for the reference's file ("Compare with...").
    bool ChooseReference();
    void ClearReference();
    // The reference's analysis with the current options (for the spectrum
    // export); null without a reference or before its result.
    const AnalysisResult* referenceResult() const;
    QString referenceName() const { return referenceName_; }
    // The reference document's record and sampling interval; null while none.
    std::shared_ptr<const MeasurementRecord> referenceRecord() const { return reference_; }
    double referenceInterval() const { return referenceInterval_; }

    // Starts a refresh now instead of at the next turn of the event loop: the
    // record is copied (a long one over several turns), then analysed.
    void RefreshNow();
    // Whether a refresh is being copied or analysed (the reference's too).
    bool refreshing() const;

    // The options of what the window shows (the segment and overlap chosen,
    // even while a record of captures takes none): what File > Export >
    // Spectrum as CSV analyses while the window is open.
    AnalysisOptions CurrentOptions() const { return Options(); }
    // Whether the plot shows the power spectral density (else amplitudes).
    bool ShowsDensity() const;
    // Whether the plot shows the average over the captures since the Reset
    // (else the latest analysis), and their peak hold.
    bool ShowsCapturesAverage() const { return AveragingCaptures(); }
    bool ShowsPeakHold() const;
    // The samples (0-based, inclusive) the spectrum shown is of while it is of
    // the visible range only; none while it is of the whole record or of the
    // captures' average.
    std::optional<SampleRun> ShownRange() const;

    CAnalysisRunner& runner() { return runner_; }
    CAnalysisRunner& referenceRunner() { return referenceRunner_; }
    const BurstHistory& bursts() const { return bursts_; }
    CSpectrumPlot& plot() { return *plot_; }
    CWaterfallPlot& waterfall() { return *waterfall_; }
    QTableWidget& axisTable() { return *axisTable_; }
    QTableWidget& peakTable() { return *peakTable_; }
    QTableWidget& comparisonTable() { return *comparisonTable_; }
    QProgressBar& progressBar() { return *progress_; }
    QLabel& factsLabel() { return *facts_; }
    QLabel& dropLabel() { return *dropNotice_; }
    QLabel& readoutLabel() { return *readout_; }
    QLabel& waterfallReadout() { return *waterfallReadout_; }
    QCheckBox& averageBox() { return *average_; }
    QCheckBox& peakHoldBox() { return *peakHold_; }
    QCheckBox& harmonicsBox() { return *harmonics_; }
    QCheckBox& visibleRangeBox() { return *visibleRange_; }
    QCheckBox& logFrequencyBox() { return *logFrequency_; }
    QCheckBox& logLevelBox() { return *logLevel_; }
    QCheckBox& autoColoursBox() { return *autoColours_; }
    QDoubleSpinBox& colourLowBox() { return *colourLow_; }
    QDoubleSpinBox& colourHighBox() { return *colourHigh_; }
    QDoubleSpinBox& bandLowBox() { return *bandLow_; }
    QDoubleSpinBox& bandHighBox() { return *bandHigh_; }
    QDoubleSpinBox& overlapBox() { return *overlap_; }
    QDoubleSpinBox& highPassBox() { return *highPass_; }
    QComboBox& segmentBox() { return *segment_; }
    QLabel& countLabel() { return *count_; }
    QPushButton& resetButton() { return *reset_; }
    QPushButton& resetZoomButton() { return *resetZoom_; }
    QPushButton& saveCapturesButton() { return *saveCapturesButton_; }
    QPushButton& compareButton() { return *compare_; }
    QPushButton& clearReferenceButton() { return *clearReference_; }
    QComboBox& showBox() { return *show_; }
    QComboBox& windowBox() { return *window_; }
    QComboBox& unitsBox() { return *units_; }
    QComboBox& waterfallAxisBox() { return *waterfallAxis_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class BurstSource { None, History, Record };
    void BuildLayout();
    QWidget* BuildOptions();
    QWidget* BuildSpectrumPage();
    QWidget* BuildWaterfallPage();
    void RestoreChoices();
    void RememberChoices();
    void OnRecordReplaced();
    void OnLiveSample();
    void OnOptionsChanged();
    void OnWindowChanged();
    void OnHistoryCleared();
    void OnCaptureAppended();
    void OnCapturesDropped();
    void OnResult();
    void OnProgress(int percent);
    void CheckVisibleRange();
    void ScheduleRefresh(int delayMs);
    void CopySlice();
    void ChooseBurstSource();
    void RebuildBursts();
    void SyncHistory();
    void ShowBursts();
    void ShowSpectrum();
    void ShowFacts();
    void ShowComparison();
    void ShowDropNotice();
    void ShowSegmentChoices();
    void ShowSegment(std::size_t points);
    void RememberPlace();
    AnalysisOptions Options() const;
    // The samples of doc_.record() the next refresh analyses (0-based, inclusive).
    SampleRun RangeToAnalyse() const;
    bool AveragingCaptures() const;

    CQMDoc& doc_;
    Settings& settings_;
    IPrompts& prompts_;
    std::function<bool()> burstQuery_;
    SaveCapturesHandler saveCaptures_;
    VisibleRangeQuery visibleQuery_;
    CAnalysisRunner runner_;
    CAnalysisRunner referenceRunner_;
    BurstHistory bursts_;
    BurstSource source_ = BurstSource::None;
    std::uint64_t seenDropped_ = 0;
    bool dirty_ = true;
    bool placed_ = false;
    bool restoring_ = false;
    // Whether the segment and overlap boxes show a capture a segment.
    bool captureSegments_ = false;
    QTimer refreshTimer_;
    QTimer rangeTimer_;
    SampleRun lastRange_;
    // The copy of the record being taken for the next refresh: samples
    // copyFrom_ to copyTo_ (exclusive) of the document's record.
    std::shared_ptr<MeasurementRecord> copy_;
    std::size_t copyFrom_ = 0;
    std::size_t copyTo_ = 0;
    double copyInterval_ = 0.0;
    AnalysisOptions copyOptions_;
    QTimer copyTimer_;
    SampleRun analysedRange_;
    bool analysedWholeRecord_ = true;

    std::shared_ptr<const MeasurementRecord> reference_;
    double referenceInterval_ = 0.0;
    std::uint64_t referenceFrom_ = 0;
    QString referenceName_;
    QString documentName_;

    QComboBox* show_ = nullptr;
    QComboBox* window_ = nullptr;
    QComboBox* units_ = nullptr;
    QComboBox* segment_ = nullptr;
    QDoubleSpinBox* overlap_ = nullptr;
    QDoubleSpinBox* bandLow_ = nullptr;
    QDoubleSpinBox* bandHigh_ = nullptr;
    QDoubleSpinBox* highPass_ = nullptr;
    QCheckBox* logFrequency_ = nullptr;
    QCheckBox* logLevel_ = nullptr;
    QCheckBox* harmonics_ = nullptr;
    QCheckBox* visibleRange_ = nullptr;
    QPushButton* resetZoom_ = nullptr;
    QPushButton* compare_ = nullptr;
    QPushButton* clearReference_ = nullptr;
    QLabel* facts_ = nullptr;
    QLabel* dropNotice_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTabWidget* pages_ = nullptr;
    CVerdictsPage* verdicts_ = nullptr;
    CSpectrumPlot* plot_ = nullptr;
    QLabel* readout_ = nullptr;
    QTableWidget* axisTable_ = nullptr;
    QTableWidget* peakTable_ = nullptr;
    QTableWidget* comparisonTable_ = nullptr;
    QWidget* burstRow_ = nullptr;
    QCheckBox* average_ = nullptr;
    QCheckBox* peakHold_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* saveCapturesButton_ = nullptr;
    QComboBox* waterfallAxis_ = nullptr;
    QCheckBox* autoColours_ = nullptr;
    QDoubleSpinBox* colourLow_ = nullptr;
    QDoubleSpinBox* colourHigh_ = nullptr;
    CWaterfallPlot* waterfall_ = nullptr;
    QLabel* waterfallReadout_ = nullptr;
};

// The status bar's sentence for a spectral record of K > 1 captures: "K
// captures (the time graph joins them; the Analysis window shows each at its
// time)"; empty for any other record.
QString CapturesStatusText(const MeasurementRecord& record);

// The visible range of the main graph as samples of the record (0-based,
// inclusive, within the samples a table has): the points `shown` of the
// displayed range when given (the zoomed graph's), else the displayed range;
// the whole record over the frequency-domain graph. None for no samples.
std::optional<SampleRun> VisibleSampleRange(const MeasurementRecord& record,
                                            const DisplayState& display,
                                            const std::optional<VisibleRange>& shown = {});

} // namespace quiver
