#pragma once
// The summary refresh: recomputes the display state (times, shown count, range,
// statistics, peak, the twenty summary texts) from the record, and the time text
// of one sample.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quiver {

// The 256-row spectrum of a record whose rateCode is 0: the FFT magnitudes of the
// first 256 samples of X, Y and Z; missing samples count as 0.0.
std::vector<SpectrumRow> ComputeSpectrum(const std::vector<Sample>& samples);

// Recomputes `state` from `record` (reads state.header, state.frequencyView,
// state.spectrum; ends the frequency view of a record without a spectrum).
void RefreshSummary(const MeasurementRecord& record, DisplayState& state);

// The statistics of one channel over the first `n` samples, with the summary
// bar's rules: the running extremes start at -20000 and +20000 and a value equal
// to the extreme replaces it, so the last of equal points wins.
struct ChannelExtremes {
    double max = -20000.0;
    double min = 20000.0;
    double sum = 0.0;
    // Index of the last point that replaced the extreme; -1 while none did.
    std::int64_t maxIndex = -1;
    std::int64_t minIndex = -1;
};

// X, Y, Z and the vector sum of samples[0, n), in one pass.
std::array<ChannelExtremes, 4> ScanChannelExtremes(const Sample* samples, std::int64_t n);

// Time text of sample i (0-based), always starting with a blank; empty when the
// calendar cannot represent the time.
std::string SampleTimeLabel(const MeasurementRecord& record, const DisplayState& state,
                            std::int64_t i);

// Builds the texts of SampleTimeLabel for many samples quickly (reports, lists):
// it steps a local clock from one localtime reading instead of asking localtime
// for every label, checks the clock against localtime an hour of sample time
// ahead (and finds the instant of any clock change in between), and writes
// the digits by hand. The texts are exactly those of SampleTimeLabel; labels
// asked for in increasing time order cost the least. The record and the state
// must outlive it and not change while it is used.
class SampleTimeLabeler {
public:
    SampleTimeLabeler(const MeasurementRecord& record, const DisplayState& state,
                      bool useCache = true)
        : record_(&record), state_(&state), useCache_(useCache) {}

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
    // Makes the span cover t; false when t is left to localtime and strftime.
    bool Locate(std::time_t t);
    // Starts a span at t from localtime's reading.
    void Anchor(std::time_t t);
    // Whether localtime reads t as the span's stepped clock does.
    bool Agrees(std::time_t t) const;

    const MeasurementRecord* record_;
    const DisplayState* state_;
    bool useCache_;
    // Over [spanStart_, spanEnd_] the local clock reads clockStart_ (seconds
    // since 1970-01-01 00:00:00 local) plus the seconds since spanStart_.
    bool haveSpan_ = false;
    std::time_t spanStart_ = 0;
    std::time_t spanEnd_ = 0;
    std::int64_t clockStart_ = 0;
    // The date text of the day last written.
    std::int64_t day_ = INT64_MIN;
    std::string date_;
    // The text of the second last written.
    bool haveLast_ = false;
    bool lastWithDate_ = false;
    std::time_t lastTime_ = 0;
    std::string last_;
};

} // namespace quiver
