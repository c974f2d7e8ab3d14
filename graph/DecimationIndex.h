#pragma once
// Block range-minimum/maximum index over the channels of a record, so that the
// extremes of any range of points are found in time independent of its length:
// per 64-point block the first index of its maximum and of its minimum, a sparse
// table over the complete blocks, and a scan of the partial blocks at the ends.
//
// The extremes follow the linear scan the drawing is defined by: the maximum
// starts at -50000.0 and is replaced only by a strictly greater value, the
// minimum starts at 50000.0 and is replaced only by a strictly smaller value,
// so the first of equal extremes wins (and -0.0 and 0.0 count as equal, NaN
// never wins). Combining two candidates, the right one wins only when strictly
// better, which keeps that rule. Only indices are stored (about 2 bytes per
// point and channel); values are read from the source.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <cstdint>
#include <vector>

namespace quiver {

class DecimationIndex {
public:
    static constexpr int kBlockShift = 6;
    static constexpr int kBlock = 1 << kBlockShift;
    static constexpr double kMaxStart = -50000.0;
    static constexpr double kMinStart = 50000.0;

    // Indexes `samples` (4 channels) or a spectrum (3 channels). The source must
    // stay alive; Extend follows it when it grows (a live reading).
    void Build(const std::vector<Sample>* samples);
    void Build(const std::vector<SpectrumRow>* spectrum);
    void Clear();
    // Takes in the points appended to the source since the last call.
    void Extend();

    // Extremes of channel ch over points [from, to] (0-based, inclusive): index
    // of the first maximum and of the first minimum, or -1 when no value beats
    // the starting value (or the range is empty).
    void Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                  std::int64_t& iMax) const;

    std::int64_t size() const { return count_; }
    // Bytes held by the index.
    std::size_t MemoryBytes() const;

private:
    double Value(std::int64_t i, int ch) const;
    void Compact();
    void AddCompleteBlock(std::int64_t block);
    void ScanRange(int ch, std::int64_t from, std::int64_t to, double& maxV, std::int64_t& iMax,
                   double& minV, std::int64_t& iMin) const;

    const std::vector<Sample>* samples_ = nullptr;
    const std::vector<SpectrumRow>* spectrum_ = nullptr;
    int channels_ = 0;
    std::int64_t count_ = 0;  // points taken in
    std::int64_t blocks_ = 0; // complete blocks in the table
    // levels_[k][ch] : per block start j, the best index over blocks j .. j + 2^k - 1.
    struct Level {
        std::vector<std::vector<std::int32_t>> maxIdx; // per channel
        std::vector<std::vector<std::int32_t>> minIdx;
    };
    std::vector<Level> levels_;
};

} // namespace quiver
