#pragma once
// Statistics of one axis of acceleration, in the unit of the values given.
#include <cstddef>
#include <optional>
#include <vector>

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

// Series of values side by side (the axes of a record, say) read a block at a
// time, so that a long series need not be held whole (an axis converted from a
// record's readings, for one).
class ValueSource {
public:
    virtual ~ValueSource() = default;
    virtual std::size_t size() const = 0;
    // The series held side by side, from 1; each has size() values.
    virtual std::size_t channels() const { return 1; }
    // Writes the values first to first + count - 1 (within size()) of each
    // channel c to out[c].
    virtual void Read(std::size_t first, std::size_t count, double* const* out) const = 0;
};

// The values at values[i * stride], i < count, as a source of one channel.
class StridedSource final : public ValueSource {
public:
    StridedSource(const double* values, std::size_t count, std::size_t stride = 1)
        : values_(values), count_(count), stride_(stride) {}
    std::size_t size() const override { return count_; }
    void Read(std::size_t first, std::size_t count, double* const* out) const override;

private:
    const double* values_;
    std::size_t count_;
    std::size_t stride_;
};

// The statistics of `count` values (at least one) at values[i * stride]. A
// constant signal has an AC RMS of exactly 0.
AxisStatistics ComputeAxisStatistics(const double* values, std::size_t count,
                                     std::size_t stride = 1);
// The same of each channel of a source (at least one value), every channel
// read in the same pass, blocks of a few thousand values at a time (the same
// figures, bit for bit, as over the values held in memory).
std::vector<AxisStatistics> ComputeChannelStatistics(const ValueSource& source);

// The statistics of values scaled by `factor` (> 0), from those of the values.
AxisStatistics Scaled(const AxisStatistics& s, double factor);

// The sum of `count` values at values[i * stride], accurate to a few units in
// the last place for any length (short partial sums, their sums compensated).
double AccurateSum(const double* values, std::size_t count, std::size_t stride = 1);

} // namespace quiver
