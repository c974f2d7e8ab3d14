#pragma once
// What the Analysis window's files (ui/analysis/AnalysisWindow*.cpp) share:
// the Show box's entries, the axes' names, the per-axis table's columns and
// the timing of a live refresh.
#include <cstddef>
#include <iterator>

namespace quiver::analysis_window {

// A live sample waits this long for the next ones, so a fast reading
// refreshes a few times a second.
inline constexpr int kLiveRefreshDelayMs = 250;
inline constexpr std::size_t kPeaksPerAxis = 5;

inline constexpr const char* kAxisNames[4] = {"X", "Y", "Z", "Vector sum"};

enum ShowIndex { kShowAmplitude = 0, kShowDensity = 1, kShowDifference = 2 };

// The columns of the per-axis table: their headings (with the unit where one
// applies) and their definitions, shown as tooltips.
struct Column {
    const char* name;
    bool acceleration; // in the acceleration unit
    const char* unit;  // otherwise
    const char* definition;
};
inline constexpr Column kColumns[] = {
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
inline constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

} // namespace quiver::analysis_window
