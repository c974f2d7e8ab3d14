#pragma once
// Block range-minimum/maximum index over the channels of a record, so that the
// extremes of any range of points are found in time independent of its length:
// per 64-point block the first index of its maximum and of its minimum, sparse
// tables over the complete blocks, and a scan of the partial blocks at the ends.
//
// The extremes follow the linear scan the drawing is defined by: the maximum
// starts at -50000.0 and is replaced only by a strictly greater value, the
// minimum starts at 50000.0 and is replaced only by a strictly smaller value,
// so the first of equal extremes wins (and -0.0 and 0.0 count as equal, NaN
// never wins). Combining candidates left to right, a right one wins only when
// strictly better, which keeps that rule. Only indices are stored (under
// 2 bytes per point); values are read from the source.
//
// Two tables keep the index small, since fresh memory is costly to touch: one
// over blocks for spans of up to 32 blocks (offsets into the span, 16 bits),
// one over groups of 64 blocks for the longer spans (absolute indices). A
// query combines at most three pairs of table entries. The build makes one pass
// over the points, all channels of a block at once, then each table level from
// the one below; a live reading's new blocks are added the same way, each at a
// cost that does not depend on the length. A build of many blocks makes that
// pass in pieces on the usable processors (base/ParallelPieces.h), with the
// same tables.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace quiver {

class DecimationIndex {
public:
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

    // The layout of the tables (public for the build's kernels).
    static constexpr int kBlockShift = 6;
    static constexpr int kBlock = 1 << kBlockShift; // points per block
    static constexpr int kNearLevels = 6;           // block table: spans of 1 to 32 blocks
    static constexpr int kGroup = 1 << kNearLevels; // blocks per group
    static constexpr std::uint16_t kNone = 0xFFFF;  // no index, in the block table

    // Per channel (the spectrum leaves the fourth unused): the first maximum
    // and the first minimum of a span.
    struct NearEntry {
        std::uint16_t max[4]; // offsets from the span's first point, or kNone
        std::uint16_t min[4];
    };
    struct FarEntry {
        std::int32_t max[4]; // indices, or -1
        std::int32_t min[4];
    };

private:
    // Storage whose growth leaves the new entries unwritten: the build writes
    // every entry, so zeroing them first would only cost time.
    template <typename T> struct Uninitialized : std::allocator<T> {
        template <typename U> struct rebind { using other = Uninitialized<U>; };
        using std::allocator<T>::allocator;
        template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... Args> void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    template <typename T> using Table = std::vector<std::vector<T, Uninitialized<T>>>;

    double Value(std::int64_t i, int ch) const {
        const auto k = static_cast<std::size_t>(i);
        return samples_ != nullptr ? (*samples_)[k].Channel(ch)
                                   : (*spectrum_)[k][static_cast<std::size_t>(ch)];
    }
    std::int64_t SourceSize() const;
    void Compact();
    // Adds complete blocks [first, end) to both tables.
    void AddBlocks(std::int64_t first, std::int64_t end);
    void ScanRange(int ch, std::int64_t from, std::int64_t to, double& maxV, std::int64_t& iMax,
                   double& minV, std::int64_t& iMin) const;
    // Takes in the table entries covering blocks [first, end) (groups for the
    // far table), left to right.
    void TakeNear(int ch, std::int64_t first, std::int64_t end, double& maxV, std::int64_t& iMax,
                  double& minV, std::int64_t& iMin) const;
    void TakeFar(int ch, std::int64_t first, std::int64_t end, double& maxV, std::int64_t& iMax,
                 double& minV, std::int64_t& iMin) const;
    void Take(int ch, std::int64_t m, std::int64_t n, double& maxV, std::int64_t& iMax,
              double& minV, std::int64_t& iMin) const;

    const std::vector<Sample>* samples_ = nullptr;
    const std::vector<SpectrumRow>* spectrum_ = nullptr;
    int channels_ = 0;
    std::int64_t count_ = 0;  // points taken in
    std::int64_t blocks_ = 0; // complete blocks in the tables
    // near_[k][j]: blocks j .. j + 2^k - 1 (k < kNearLevels); far_[k][g]: groups
    // g .. g + 2^k - 1.
    Table<NearEntry> near_;
    Table<FarEntry> far_;
};

} // namespace quiver
