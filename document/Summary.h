#pragma once
// The summary refresh: recomputes the display state (times, shown count, range,
// statistics, peak, the twenty summary texts) from the record, and the time text
// of one sample.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <ctime>
#include <string>
#include <vector>

namespace quiver {

// The 256-row spectrum of a record whose rateCode is 0: the FFT magnitudes of the
// first 256 samples of X, Y and Z; missing samples count as 0.0.
std::vector<SpectrumRow> ComputeSpectrum(const std::vector<Sample>& samples);

// Recomputes `state` from `record` (reads state.header, state.frequencyView,
// state.summaryVisible, state.spectrum).
void RefreshSummary(const MeasurementRecord& record, DisplayState& state);

// Time text of sample i (0-based), always starting with a blank; empty when the
// calendar cannot represent the time.
std::string SampleTimeLabel(const MeasurementRecord& record, const DisplayState& state,
                            std::int64_t i);

// Builds the texts of SampleTimeLabel for many samples quickly (reports, lists):
// the local calendar fields are derived once per quarter hour and the digits
// are written by hand. The texts are exactly those of SampleTimeLabel. The
// record and the state must outlive it and not change while it is used.
class SampleTimeLabeler {
public:
    SampleTimeLabeler(const MeasurementRecord& record, const DisplayState& state,
                      bool useCache = true)
        : record_(record), state_(state), useCache_(useCache) {}

    // Appends the label of sample i (0-based) to `out`; nothing when the
    // calendar cannot represent the time.
    void Append(std::string& out, std::int64_t i);
    std::string Label(std::int64_t i) {
        std::string s;
        Append(s, i);
        return s;
    }

private:
    // Appends " %d/%m/%y" (when withDate) and " %H:%M:%S" of local time t; false
    // when localtime cannot represent t.
    bool AppendLocal(std::string& out, std::time_t t, bool withDate);

    const MeasurementRecord& record_;
    const DisplayState& state_;
    bool useCache_;
    // Local fields at the start of the cached quarter hour, valid when no
    // clock change or midnight falls inside it.
    std::time_t window_ = 0;
    bool haveWindow_ = false;
    bool windowUsable_ = false;
    int year_ = 0, month_ = 0, day_ = 0, secondOfDay_ = 0;
};

} // namespace quiver
