#pragma once
// The summary refresh: recomputes the display state (times, shown count, range,
// statistics, peak, the twenty summary texts) from the record, and the time text
// of one sample.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace quiver {

// The 256-row spectrum of a record whose rateCode is 0: the FFT magnitudes of the
// first 256 samples of X, Y and Z; missing samples count as 0.0.
std::vector<SpectrumRow> ComputeSpectrum(const std::vector<Sample>& samples);

// Recomputes `state` from `record` (reads state.header, state.frequencyView,
// state.spectrum; ends the frequency view of a record without a spectrum).
void RefreshSummary(const MeasurementRecord& record, DisplayState& state);

// X, Y, Z and the vector sum of samples[0, n), in one pass.
std::array<ChannelExtremes, 4> ScanChannelExtremes(const Sample* samples, std::int64_t n);

// The steps of RefreshSummary, each from what the record and the state hold to
// the values it fills in.
namespace summary_steps {

// 1. The header's start as a local calendar time; nothing when the calendar
// cannot represent it.
std::optional<std::time_t> StartTimeOf(const MeasurementHeader& h);

// 2. The sampling interval in seconds and the summary field showing it.
struct Interval {
    double seconds = 0.0;
    std::string text;
};
Interval IntervalOf(const MeasurementHeader& h, bool realTime);

// 4. Points shown, never more than the data holds: the samples in the time
// domain (half of a spectral capture's), the spectrum rows in the frequency
// domain. Reads state.header and state.spectrum.
std::int32_t ShownCountOf(const MeasurementRecord& record, const DisplayState& state,
                          bool frequency);

// 7. and 8. The mode field and the three threshold fields ("NONE" for none).
struct ModeFields {
    std::string mode;
    std::array<std::string, 3> threshold;
};
ModeFields ModeOf(const MeasurementHeader& h, bool realTime);

// 9. The statistics of the first n spectrum rows, X, Y and Z, with the
// extremes' rules; peakIndex is the last row of the first half that replaced
// the maximum (0: none did).
struct ChannelStats : ChannelExtremes {
    std::int32_t peakIndex = 0;
};
std::array<ChannelStats, 4> SpectrumStatistics(const std::vector<SpectrumRow>& spectrum,
                                               std::int64_t n);

// 10. The extremes over the first `channels` channels; a later channel wins a
// tie. Both 0 without points.
struct Overall {
    double max = 0.0;
    double min = 0.0;
    int maxChannel = 0;
};
Overall OverallOf(const std::array<ChannelStats, 4>& stats, int channels, std::int64_t n);

// 12. The spectral peak: in the frequency domain that of the channel with the
// overall maximum; where it is 0, the strongest of the axes that had a peak of
// their own. No channel: the state keeps the one it has.
struct Peak {
    std::int32_t index = 0;
    std::optional<int> channel;
};
Peak PeakOf(const std::array<ChannelStats, 4>& stats, bool frequency, int maxChannel);

// 14. The four average fields; empty without points.
std::array<std::string, 4> AverageTexts(const std::array<ChannelStats, 4>& stats, std::int64_t n);

} // namespace summary_steps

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
