#pragma once
// Statistics of one axis of acceleration, in the unit of the values given.
#include <cstddef>
#include <optional>

namespace quiver {

struct AxisStatistics {
    double mean = 0.0;
    double rms = 0.0;        // sqrt(mean of x²)
    double acRms = 0.0;      // population standard deviation: RMS of x - mean
    double peak = 0.0;       // largest |x| (gravity included): the base of RMS
    double acPeak = 0.0;     // largest |x - mean|: the base of AC RMS
    double peakToPeak = 0.0; // largest x - smallest x
    // AC peak / AC RMS, both on the same base; none when acRms is 0 (a
    // constant signal).
    std::optional<double> crest;
};

// The statistics of `count` values (at least one) at values[i * stride]. A
// constant signal has an AC RMS of exactly 0.
AxisStatistics ComputeAxisStatistics(const double* values, std::size_t count,
                                     std::size_t stride = 1);

// The statistics of values scaled by `factor` (> 0), from those of the values.
AxisStatistics Scaled(const AxisStatistics& s, double factor);

// The sum of `count` values at values[i * stride], accurate to a few units in
// the last place for any length (short partial sums, their sums compensated).
double AccurateSum(const double* values, std::size_t count, std::size_t stride = 1);

} // namespace quiver
