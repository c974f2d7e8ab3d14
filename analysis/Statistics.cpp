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

// K compensated sums fed in pieces: each piece but the last holds a whole
// number of blocks, so the sums are those of one pass over all the terms.
template <std::size_t K> struct BlockSummer {
    std::array<double, K> sum{};
    std::array<double, K> carry{};

    // Adds terms(i) (an array of K values) for i < count.
    template <typename Terms> void Feed(std::size_t count, Terms terms) {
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
    }

    std::array<double, K> Total() const {
        std::array<double, K> total = sum;
        for (std::size_t k = 0; k < K; ++k) {
            total[k] += carry[k];
        }
        return total;
    }
};

// The K sums over i < count of terms(i) (an array of K values).
template <std::size_t K, typename Terms>
std::array<double, K> BlockSums(std::size_t count, Terms terms) {
    BlockSummer<K> summer;
    summer.Feed(count, terms);
    return summer.Total();
}

// Values read from a source per pass, a whole number of blocks.
constexpr std::size_t kChunk = 32 * kBlock;
static_assert(kChunk % kBlock == 0);

// The statistics of one series fed in pieces, every piece but the last a whole
// number of blocks long: all pieces to First, then all again to Second.
struct RunningStatistics {
    bool started = false;
    double low = 0.0;
    double high = 0.0;
    double mean = 0.0;
    BlockSummer<1> sums;
    BlockSummer<2> squareSums;

    // Pass 1: the extremes and the mean.
    void First(const double* values, std::size_t stride, std::size_t length) {
        if (!started) {
            low = high = values[0];
            started = true;
        }
        sums.Feed(length, [&](std::size_t i) {
            const double v = values[i * stride];
            low = std::min(low, v);
            high = std::max(high, v);
            return std::array{v};
        });
    }
    void EndFirst(std::size_t count) { mean = sums.Total()[0] / static_cast<double>(count); }
    // Pass 2: the squares and the squares of the deviations from the mean
    // (taken apart from the squares, which would cancel).
    void Second(const double* values, std::size_t stride, std::size_t length) {
        const double m = mean;
        squareSums.Feed(length, [values, stride, m](std::size_t i) {
            const double v = values[i * stride];
            const double d = v - m;
            return std::array{v * v, d * d};
        });
    }
    AxisStatistics Result(std::size_t count) const {
        AxisStatistics s;
        const double n = static_cast<double>(count);
        s.mean = mean;
        s.peak = std::max(std::fabs(low), std::fabs(high));
        s.peakToPeak = high - low;
        const auto [squares, deviations] = squareSums.Total();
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
};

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

void StridedSource::Read(std::size_t first, std::size_t count, double* const* out) const {
    const double* from = values_ + first * stride_;
    if (stride_ == 1) {
        std::copy(from, from + count, out[0]);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out[0][i] = from[i * stride_];
    }
}

AxisStatistics ComputeAxisStatistics(const double* values, std::size_t count, std::size_t stride) {
    if (count == 0) {
        return {};
    }
    RunningStatistics s;
    s.First(values, stride, count);
    s.EndFirst(count);
    s.Second(values, stride, count);
    return s.Result(count);
}

std::vector<AxisStatistics> ComputeChannelStatistics(const ValueSource& source) {
    const std::size_t count = source.size();
    const std::size_t channels = source.channels();
    std::vector<AxisStatistics> out(channels);
    if (count == 0) {
        return out;
    }
    std::vector<double> buffer(channels * kChunk);
    std::vector<double*> to(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        to[c] = buffer.data() + c * kChunk;
    }
    std::vector<RunningStatistics> running(channels);
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t length = std::min(kChunk, count - first);
        source.Read(first, length, to.data());
        for (std::size_t c = 0; c < channels; ++c) {
            running[c].First(to[c], 1, length);
        }
    }
    for (RunningStatistics& s : running) {
        s.EndFirst(count);
    }
    for (std::size_t first = 0; first < count; first += kChunk) {
        const std::size_t length = std::min(kChunk, count - first);
        source.Read(first, length, to.data());
        for (std::size_t c = 0; c < channels; ++c) {
            running[c].Second(to[c], 1, length);
        }
    }
    for (std::size_t c = 0; c < channels; ++c) {
        out[c] = running[c].Result(count);
    }
    return out;
}

} // namespace quiver
