#pragma once
// The document: owns the one measurement record and the display state derived
// from it. Producers replace the record whole or run a live reading through the
// operations below; after every change the document emits its signals and the
// views follow. Nobody else emits them.
#include "document/CaptureHistory.h"
#include "document/DisplayState.h"
#include "document/LiveSummary.h"
#include "document/MeasurementRecord.h"

#include <QObject>

#include <cstdint>
#include <ctime>
#include <optional>

namespace quiver {

class CQMDoc : public QObject {
    Q_OBJECT
public:
    explicit CQMDoc(QObject* parent = nullptr);

    const MeasurementRecord& record() const { return record_; }
    // For tests and benchmarks that build a record in place; they emit the
    // signals they need themselves.
    MeasurementRecord& mutableRecord() { return record_; }

    // The display state, written only through the operations below.
    const DisplayState& display() const { return display_; }
    // For tests, benchmarks and the fuzzer that set a display state up in place;
    // they emit the signals they need themselves.
    DisplayState& mutableDisplay() { return display_; }

    // Installs a complete record: copies its header into the display state,
    // computes the spectrum when rateCode is 0, shows the graph (leaves the start
    // screen), runs RefreshSummary and emits recordReplaced(). Ends a live reading.
    void ReplaceRecord(MeasurementRecord record);
    // The same for a memory download, except that a download of free-fall events
    // without samples keeps the display mode: it does not switch the graph on.
    void ReplaceWithDownload(MeasurementRecord record);

    // Runs RefreshSummary on the current record and emits displayChanged().
    void Refresh();
    // Switches between the time-domain and the frequency-domain graph (only a
    // record with rateCode 0 has the latter: the refresh turns the frequency
    // view off again for any other) and runs RefreshSummary. Emits
    // displayChanged(); the view follows with its summary strip and zoom.
    void SetFrequencyView(bool frequency);

    // The vertical range commands; true when the range in use changed. No
    // signal: only the graph shows the range, and the caller redraws it.
    // The data range found by the last refresh.
    bool UseAutomaticRange();
    // The configured range (the settings' axisLow and axisHigh).
    bool UseConfiguredRange(double low, double high);
    // The axis setup: the vertical range in use and the displayed point range
    // (1-based, first inclusive), keeping the automatic-range flag. No signal:
    // the caller resets the zoom and redraws the graph.
    void SetAxisRanges(double low, double high, std::int32_t first, std::int32_t last);
    // The kind a print shows and Ctrl+P prints again. No signal: the next paint
    // and the command states read it.
    void SetDisplayMode(DisplayMode mode);

    // The live reading. BeginLiveReading installs a real-time record: `header`
    // (rateCode the interval in ms, sampleCount 1) with the one sample `first`,
    // taken at `start`, and room for `capacity` samples. It sets the display
    // state for it (one point shown, the time-domain summary strip, the graph
    // instead of the start screen) and starts the live summary; it emits
    // displayChanged() when the range moved, then recordReplaced() and
    // liveSampleAppended(0). `reading`, when given, is the logger's unconverted
    // reading of `first`, kept in the record's readings.
    void BeginLiveReading(const MeasurementHeader& header, std::time_t start, const Sample& first,
                          std::size_t capacity, const std::optional<Reading>& reading = {});
    // Appends the next sample: the record's sampleCount and the points shown grow
    // by one (the display state's header copy keeps 1), the live summary takes it
    // in. Emits displayChanged() when the range in use widened, then
    // liveSampleAppended(index) unless `announce` is false (a sample that arrives
    // after the reading was stopped still counts, but the graph no longer draws
    // it as a live point). False, and nothing changes, when no reading is open.
    // `reading` is the logger's unconverted reading of the sample; a sample
    // without one leaves the record without readings, as they must be one per
    // sample.
    bool AppendLiveSample(const Sample& sample, bool announce = true,
                          const std::optional<Reading>& reading = {});
    // The reading is over: the record stays as it is; later samples are refused.
    void EndLiveReading();
    bool liveReadingOpen() const { return live_.has_value(); }

    // The captures of the repeated spectral reading in hand or last ended, kept
    // whether or not a window shows them.
    const CaptureHistory& captureHistory() const { return captures_; }
    // Starts a new history at the first capture of a repeated spectral reading.
    // Emits captureHistoryCleared().
    void ClearCaptureHistory();
    // Keeps one more capture; emits captureAppended(index of it in the history)
    // and, the first time the limit drops the oldest, capturesDropped() before.
    void AppendCapture(Capture capture);
    void SetCaptureLimit(std::size_t limit) { captures_.SetLimit(limit); }

signals:
    // A new record is in place: the graph resets its zoom and redraws fully, the
    // list windows rebuild, the free-fall window refreshes or closes.
    void recordReplaced();
    // The display state changed without a new record (graph type, range, ...).
    void displayChanged();
    // The live reading appended the sample at `index` (0-based).
    void liveSampleAppended(int index);
    // The capture history was emptied (a new repeated spectral reading began).
    void captureHistoryCleared();
    // The limit of kept captures was reached: the oldest are being dropped.
    void capturesDropped();
    // The capture at `index` of captureHistory() was appended.
    void captureAppended(int index);

private:
    void Install(MeasurementRecord record, bool showGraph);

    MeasurementRecord record_;
    DisplayState display_;
    std::optional<CLiveSummary> live_;
    CaptureHistory captures_;
};

} // namespace quiver
