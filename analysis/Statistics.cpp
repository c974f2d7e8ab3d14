#include "analysis/Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quiver {

namespace {

// Each sum is kept in four interleaved partial sums over blocks of 128 values
// before the block's sum joins a compensated total: a partial sum adds 32
// values, so its rounding stays within a few units in the last place, and the
// loop still runs at full speed. Several sums over the same values are taken
// in one pass, so a strided series is read once per pass.
constexpr std::size_t kBlock = 128;
constexpr std::size_t kLanes = 4;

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

// The K sums over i < count of terms(i) (an array of K values).
template <std::size_t K, typename Terms>
std::array<double, K> BlockSums(std::size_t count, Terms terms) {
    std::array<double, K> sum{};
    std::array<double, K> carry{};
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t end = std::min(count, start + kBlock);
        double lane[K][kLanes] = {};
        std::size_t i = start;
        for (; i + kLanes <= end; i += kLanes) {
            for (std::size_t l = 0; l < kLanes; ++l) {
                const std::array<double, K> t = terms(i + l);
                for (std::size_t k = 0; k < K; ++k) {
                    lane[k][l] += t[k];
                }
            }
        }
        for (; i < end; ++i) {
            const std::array<double, K> t = terms(i);
            for (std::size_t k = 0; k < K; ++k) {
                lane[k][0] += t[k];
            }
        }
        for (std::size_t k = 0; k < K; ++k) {
            Add(sum[k], carry[k], (lane[k][0] + lane[k][1]) + (lane[k][2] + lane[k][3]));
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        sum[k] += carry[k];
    }
    return sum;
}

} // namespace

double AccurateSum(const double* values, std::size_t count, std::size_t stride) {
    if (stride == 1) {
        return BlockSums<1>(count, [values](std::size_t i) { return std::array{values[i]}; })[0];
    }
    return BlockSums<1>(
        count, [values, stride](std::size_t i) { return std::array{values[i * stride]}; })[0];
}

AxisStatistics Scaled(const AxisStatistics& s, double factor) {
    AxisStatistics r = s;
    r.mean *= factor;
    r.rms *= factor;
    r.acRms *= factor;
    r.peak *= factor;
    r.acPeak *= factor;
    r.peakToPeak *= factor;
    return r; // the crest factor is a ratio
}

AxisStatistics ComputeAxisStatistics(const double* values, std::size_t count, std::size_t stride) {
    AxisStatistics s;
    if (count == 0) {
        return s;
    }
    const auto x = [values, stride](std::size_t i) { return values[i * stride]; };
    const double n = static_cast<double>(count);
    // Pass 1: the extremes and the mean.
    double low = x(0);
    double high = x(0);
    const double sum = BlockSums<1>(count, [&](std::size_t i) {
        const double v = x(i);
        low = std::min(low, v);
        high = std::max(high, v);
        return std::array{v};
    })[0];
    s.mean = sum / n;
    s.peak = std::max(std::fabs(low), std::fabs(high));
    s.peakToPeak = high - low;
    // Pass 2: the squares and the squares of the deviations from the mean
    // (taken apart from the squares, which would cancel).
    const double mean = s.mean;
    const auto [squares, deviations] = BlockSums<2>(count, [x, mean](std::size_t i) {
        const double v = x(i);
        const double d = v - mean;
        return std::array{v * v, d * d};
    });
    s.rms = std::sqrt(squares / n);
    if (low == high) {
        // Constant: the mean may differ from the value by a rounding, the
        // deviation does not exist.
        return s;
    }
    s.acRms = std::sqrt(deviations / n);
    s.acPeak = std::max(high - mean, mean - low);
    if (s.acRms > 0.0) {
        s.crest = s.acPeak / s.acRms;
    }
    return s;
}

} // namespace quiver
