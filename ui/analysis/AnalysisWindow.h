#pragma once
// The Analysis window: the vibration analysis of the document shown. A table of
// the per-axis figures, the spectrum plot (amplitude or density; linear or
// logarithmic axes; the window and the units chosen here), the five largest
// peaks of each axis and the velocity band. It follows the document: each new
// record, an Open, a live sample and a new burst start a refresh that runs off
// the user-interface thread (CAnalysisRunner), its progress shown; results a
// newer refresh overtook are dropped.
//
// During the repeated spectral reading each burst also goes into a
// BurstHistory: "Average" shows the linear average over the bursts so far
// (their count beside it, "Reset" starts over), "Peak hold" their per-bin
// maxima, the waterfall the last 60 bursts, and "Save captures..." saves the
// captures so far as one document.
//
// The window is modeless and remembers its place in the settings.
#include "analysis/Bursts.h"
#include "ui/analysis/AnalysisRunner.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QGroupBox;

namespace quiver {

class CQMDoc;
class CSpectrumPlot;
class CWaterfallPlot;
class IPrompts;
struct Settings;

class CAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    // `settings` holds the window's place and the readings setting Save
    // captures follows; `prompts` asks for the file and tells a failure.
    CAnalysisWindow(CQMDoc& doc, Settings& settings, IPrompts& prompts, QWidget* parent = nullptr);
    ~CAnalysisWindow() override;

    // Answers whether the record just installed is a burst of the repeated
    // spectral reading (the frame knows whether that reading runs).
    void SetBurstReadingQuery(std::function<bool()> query) { burstQuery_ = std::move(query); }
    // A repeated spectral reading starts: the average, peak hold and waterfall
    // start over with its first burst.
    void BeginBurstSession();

    // Saves the captures so far as one document through the file dialog; false
    // when cancelled, when there is nothing to save, or on failure (told).
    bool SaveCaptures();
    // Starts a refresh now instead of at the next turn of the event loop: the
    // record is copied (a long one over several turns), then analysed.
    void RefreshNow();
    // Whether a refresh is being copied or analysed.
    bool refreshing() const { return copy_ != nullptr || runner_.busy(); }

    // The unit and window of what the window shows (the segment and overlap
    // are the analysis's defaults): what File > Export > Spectrum as CSV
    // writes while the window is open.
    AnalysisOptions CurrentOptions() const { return Options(); }

    CAnalysisRunner& runner() { return runner_; }
    const BurstHistory& bursts() const { return bursts_; }
    CSpectrumPlot& plot() { return *plot_; }
    CWaterfallPlot& waterfall() { return *waterfall_; }
    QTableWidget& axisTable() { return *axisTable_; }
    QTableWidget& peakTable() { return *peakTable_; }
    QProgressBar& progressBar() { return *progress_; }
    QLabel& factsLabel() { return *facts_; }
    QCheckBox& averageBox() { return *average_; }
    QCheckBox& peakHoldBox() { return *peakHold_; }
    QLabel& countLabel() { return *count_; }
    QPushButton& resetButton() { return *reset_; }
    QPushButton& saveCapturesButton() { return *saveCaptures_; }
    QComboBox& showBox() { return *show_; }
    QComboBox& windowBox() { return *window_; }
    QComboBox& unitsBox() { return *units_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildLayout();
    void OnRecordReplaced();
    void OnLiveSample();
    void OnOptionsChanged();
    void OnResult();
    void OnProgress(int percent);
    void ScheduleRefresh(int delayMs);
    void CopySlice();
    void TakeBurst();
    void ShowBursts();
    void ShowSpectrum();
    void RememberPlace();
    AnalysisOptions Options() const;

    CQMDoc& doc_;
    Settings& settings_;
    IPrompts& prompts_;
    std::function<bool()> burstQuery_;
    CAnalysisRunner runner_;
    BurstHistory bursts_;
    bool burstSession_ = false;
    bool dirty_ = true;
    bool placed_ = false;
    QTimer refreshTimer_;
    // The copy of the record being taken for the next refresh.
    std::shared_ptr<MeasurementRecord> copy_;
    double copyInterval_ = 0.0;
    AnalysisOptions copyOptions_;
    QTimer copyTimer_;

    QComboBox* show_ = nullptr;
    QComboBox* window_ = nullptr;
    QComboBox* units_ = nullptr;
    QCheckBox* logFrequency_ = nullptr;
    QCheckBox* logLevel_ = nullptr;
    QLabel* facts_ = nullptr;
    QProgressBar* progress_ = nullptr;
    CSpectrumPlot* plot_ = nullptr;
    QTableWidget* axisTable_ = nullptr;
    QTableWidget* peakTable_ = nullptr;
    QGroupBox* burstGroup_ = nullptr;
    QCheckBox* average_ = nullptr;
    QCheckBox* peakHold_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* saveCaptures_ = nullptr;
    QComboBox* waterfallAxis_ = nullptr;
    CWaterfallPlot* waterfall_ = nullptr;
};

} // namespace quiver
