#include "analysis/Statistics.h"

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

// Values summed in eight interleaved partial sums before the block's sum joins
// the compensated total: each partial sum adds 16 values, so its rounding stays
// within a few units in the last place, and the loop still runs at full speed.
constexpr std::size_t kBlock = 128;
constexpr std::size_t kLanes = 8;

// Adds `value` to the compensated sum (sum, carry) (Neumaier's variant of
// Kahan's summation, which also holds when a term outgrows the sum).
void Add(double& sum, double& carry, double value) {
    const double t = sum + value;
    if (std::fabs(sum) >= std::fabs(value)) {
        carry += (sum - t) + value;
    } else {
        carry += (value - t) + sum;
    }
    sum = t;
}

template <typename Term>
double BlockSum(std::size_t count, Term term) {
    double sum = 0.0;
    double carry = 0.0;
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t end = std::min(count, start + kBlock);
        double lane[kLanes] = {};
        std::size_t i = start;
        for (; i + kLanes <= end; i += kLanes) {
            for (std::size_t k = 0; k < kLanes; ++k) {
                lane[k] += term(i + k);
            }
        }
        for (; i < end; ++i) {
            lane[0] += term(i);
        }
        Add(sum, carry, ((lane[0] + lane[1]) + (lane[2] + lane[3])) +
                            ((lane[4] + lane[5]) + (lane[6] + lane[7])));
    }
    return sum + carry;
}

} // namespace

double AccurateSum(const double* values, std::size_t count) {
    return BlockSum(count, [values](std::size_t i) { return values[i]; });
}

AxisStatistics ComputeAxisStatistics(const double* x, std::size_t count) {
    AxisStatistics s;
    if (count == 0) {
        return s;
    }
    const double n = static_cast<double>(count);
    double low = x[0];
    double high = x[0];
    for (std::size_t i = 1; i < count; ++i) {
        low = std::min(low, x[i]);
        high = std::max(high, x[i]);
    }
    s.mean = AccurateSum(x, count) / n;
    s.rms = std::sqrt(BlockSum(count, [x](std::size_t i) { return x[i] * x[i]; }) / n);
    s.peak = std::max(std::fabs(low), std::fabs(high));
    s.peakToPeak = high - low;
    if (low == high) {
        // Constant: the mean may differ from the value by a rounding, the
        // deviation does not exist.
        return s;
    }
    const double mean = s.mean;
    s.acRms = std::sqrt(BlockSum(count,
                                 [x, mean](std::size_t i) {
                                     const double d = x[i] - mean;
                                     return d * d;
                                 }) /
                        n);
    if (s.acRms > 0.0) {
        s.crest = std::max(high - mean, mean - low) / s.acRms;
    }
    return s;
}

} // namespace quiver
