#pragma once
// The summary of a live reading, kept up as the samples arrive: per channel a
// running sum, maximum and minimum, and what they write into the display state
// (the summary texts and the vertical range). Its rules differ on purpose from
// those of RefreshSummary, which recomputes a whole record:
//
//  - an extreme moves only on a strictly greater or smaller value, so on a tie
//    the text keeps naming the earlier sample (the refresh names the later one);
//  - the first sample's extremes name the start time right after the "@", with
//    no blank; later ones use SampleTimeLabel, which begins with a blank;
//  - the range follows the first sample with a 0.1 g margin and afterwards only
//    widens, by 1.0 g, once a value leaves it (the refresh fits it with 1.0 g).
//
// CQMDoc runs it during a live reading; nothing here emits.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <array>

namespace quiver {

// Running statistics per channel X, Y, Z, vector sum.
struct LiveStats {
    std::array<double, 4> sum{};
    std::array<double, 4> max{};
    std::array<double, 4> min{};
};

class CLiveSummary {
public:
    // Starts at the first sample, record.samples[0]. Reads state.startTime and
    // state.sampleInterval; sets autoRange, the range and every summary text.
    // True when the range moved (the graph is then drawn again whole).
    bool Begin(const MeasurementRecord& record, DisplayState& state);
    // Takes in the newest sample, record.samples.back(), which state.shownCount
    // already counts: the extremes it beats, the averages, the point count and
    // the range. True when the range in use widened.
    bool Add(const MeasurementRecord& record, DisplayState& state);

    const LiveStats& stats() const { return stats_; }

private:
    bool UpdateRange(DisplayState& state, double margin, bool atStart) const;

    LiveStats stats_;
};

} // namespace quiver
