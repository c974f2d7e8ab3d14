#include "graph/DecimationIndex.h"

#include "base/ParallelPieces.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace quiver {

namespace {

// The build works on pairs of doubles: channels 0 and 1, 2 and 3 of a point (a
// sample, or a spectrum row whose fourth column is unused), as GCC and Clang
// vector types. The two kernels are compiled for AVX2 (whose blends take one
// instruction) and for the baseline, and the loader picks what the processor
// runs.
using Pair = double __attribute__((vector_size(16)));
using PairMask = std::int64_t __attribute__((vector_size(16)));

static_assert(sizeof(Sample) == 2 * sizeof(Pair) && std::is_trivially_copyable_v<Sample>);
static_assert(sizeof(SpectrumRow) == 2 * sizeof(Pair));

using NearEntry = DecimationIndex::NearEntry;
using FarEntry = DecimationIndex::FarEntry;
constexpr double kMaxStart = DecimationIndex::kMaxStart;
constexpr double kMinStart = DecimationIndex::kMinStart;
constexpr std::int64_t kBlock = DecimationIndex::kBlock;
constexpr std::int64_t kGroup = DecimationIndex::kGroup;
constexpr std::uint16_t kNone = DecimationIndex::kNone;

// The values of an entry's extremes, channels 0 and 1 then 2 and 3; the
// starting values where the entry has no index, so that such an entry never
// wins.
struct Values {
    Pair hi[2];
    Pair lo[2];
};

// The first level for blocks [first, end) of `rows` (four doubles each): every
// channel of a block in one pass over its points, a value replacing the extreme
// only when strictly greater (smaller), as the scan does. `values` starts at
// block `first`.
[[gnu::target_clones("avx2", "default")]] void ScanBlocks(const unsigned char* rows,
                                                          std::int64_t first, std::int64_t end,
                                                          NearEntry* out, Values* values) {
    // Spelled out per pair, so that everything stays in registers.
    for (std::int64_t b = first; b < end; ++b) {
        Pair hi0 = {kMaxStart, kMaxStart}, hi1 = hi0;
        Pair lo0 = {kMinStart, kMinStart}, lo1 = lo0;
        PairMask iHi0 = {-1, -1}, iHi1 = iHi0, iLo0 = iHi0, iLo1 = iHi0;
        PairMask at = {0, 0};
        const unsigned char* point = rows + static_cast<std::size_t>(b * kBlock) * sizeof(Sample);
        for (std::int64_t i = 0; i < kBlock; ++i, point += sizeof(Sample)) {
            Pair v0, v1;
            std::memcpy(&v0, point, sizeof v0);
            std::memcpy(&v1, point + sizeof v0, sizeof v1);
            const PairMask above0 = v0 > hi0;
            const PairMask above1 = v1 > hi1;
            const PairMask below0 = v0 < lo0;
            const PairMask below1 = v1 < lo1;
            hi0 = above0 ? v0 : hi0;
            hi1 = above1 ? v1 : hi1;
            lo0 = below0 ? v0 : lo0;
            lo1 = below1 ? v1 : lo1;
            iHi0 = above0 ? at : iHi0;
            iHi1 = above1 ? at : iHi1;
            iLo0 = below0 ? at : iLo0;
            iLo1 = below1 ? at : iLo1;
            at += 1;
        }
        // -1 becomes kNone.
        out[b] = {{static_cast<std::uint16_t>(iHi0[0]), static_cast<std::uint16_t>(iHi0[1]),
                   static_cast<std::uint16_t>(iHi1[0]), static_cast<std::uint16_t>(iHi1[1])},
                  {static_cast<std::uint16_t>(iLo0[0]), static_cast<std::uint16_t>(iLo0[1]),
                   static_cast<std::uint16_t>(iLo1[0]), static_cast<std::uint16_t>(iLo1[1])}};
        values[b - first] = {{hi0, hi1}, {lo0, lo1}};
    }
}

// n entries of a block-table level from their halves: the right half wins only
// when strictly better; its offsets move by `shift`, the distance in points
// between the halves' first points.
[[gnu::target_clones("avx2", "default")]] void
CombineNear(std::size_t n, const NearEntry* left, const Values* leftV, const NearEntry* right,
            const Values* rightV, std::uint16_t shift, NearEntry* out, Values* outV) {
    for (std::size_t j = 0; j < n; ++j) {
        for (int h = 0; h < 2; ++h) {
            const PairMask rightMax = rightV[j].hi[h] > leftV[j].hi[h];
            const PairMask rightMin = rightV[j].lo[h] < leftV[j].lo[h];
            outV[j].hi[h] = rightMax ? rightV[j].hi[h] : leftV[j].hi[h];
            outV[j].lo[h] = rightMin ? rightV[j].lo[h] : leftV[j].lo[h];
            for (int c = 0; c < 2; ++c) {
                // Masks of all ones or zeros pick without a branch.
                const int ch = 2 * h + c;
                const auto pickMax = static_cast<std::uint16_t>(rightMax[c]);
                const auto pickMin = static_cast<std::uint16_t>(rightMin[c]);
                const std::uint16_t lm = left[j].max[ch];
                const std::uint16_t ln = left[j].min[ch];
                out[j].max[ch] = static_cast<std::uint16_t>(
                    lm ^ ((lm ^ static_cast<std::uint16_t>(right[j].max[ch] + shift)) & pickMax));
                out[j].min[ch] = static_cast<std::uint16_t>(
                    ln ^ ((ln ^ static_cast<std::uint16_t>(right[j].min[ch] + shift)) & pickMin));
            }
        }
    }
}

// One group-table entry from its halves, given as absolute indices.
void CombineFar(const FarEntry& left, const Values& leftV, const FarEntry& right,
                const Values& rightV, FarEntry& out, Values& outV) {
    for (int h = 0; h < 2; ++h) {
        const PairMask rightMax = rightV.hi[h] > leftV.hi[h];
        const PairMask rightMin = rightV.lo[h] < leftV.lo[h];
        outV.hi[h] = rightMax ? rightV.hi[h] : leftV.hi[h];
        outV.lo[h] = rightMin ? rightV.lo[h] : leftV.lo[h];
        for (int c = 0; c < 2; ++c) {
            const int ch = 2 * h + c;
            out.max[ch] = rightMax[c] ? right.max[ch] : left.max[ch];
            out.min[ch] = rightMin[c] ? right.min[ch] : left.min[ch];
        }
    }
}

FarEntry Absolute(const NearEntry& e, std::int64_t firstPoint) {
    FarEntry out;
    for (int ch = 0; ch < 4; ++ch) {
        out.max[ch] = e.max[ch] == kNone ? -1 : static_cast<std::int32_t>(firstPoint + e.max[ch]);
        out.min[ch] = e.min[ch] == kNone ? -1 : static_cast<std::int32_t>(firstPoint + e.min[ch]);
    }
    return out;
}

// A whole build spreads the block table over the usable processors in pieces
// of kBuildPiece blocks. A piece's entries span up to kReach blocks past its
// end: it scans those too, and keeps what it computes for them to itself.
constexpr std::int64_t kBuildPiece = 2048;
constexpr std::int64_t kReach = kGroup / 2 - 1;

// The block table of blocks [0, end) of `rows`: level k (at levels[k]) has
// end - 2^k + 1 entries, and `top` receives the values of the top level's.
// Each entry is combined from the same halves as one pass over the levels
// combines it from, so the table is the same.
void NearLevelsInPieces(const unsigned char* rows, std::int64_t end, NearEntry* const* levels,
                        Values* top) {
    const auto pieces = static_cast<std::size_t>((end + kBuildPiece - 1) / kBuildPiece);
    RunPieces(pieces, [&](std::size_t p) {
        const std::int64_t a = static_cast<std::int64_t>(p) * kBuildPiece;
        const std::int64_t b = std::min(end, a + kBuildPiece);
        std::int64_t n = std::min(end, b + kReach) - a; // entries of the level at hand, from a
        std::vector<NearEntry> entries(static_cast<std::size_t>(n)), nextEntries(entries.size());
        std::vector<Values> values(entries.size()), nextValues(entries.size());
        ScanBlocks(rows + static_cast<std::size_t>(a * kBlock) * sizeof(Sample), 0, n,
                   entries.data(), values.data());
        std::copy_n(entries.begin(), b - a, levels[0] + a);
        for (int k = 1; k < DecimationIndex::kNearLevels; ++k) {
            const std::int64_t half = std::int64_t{1} << (k - 1);
            n = std::min(n - half, end - 2 * half + 1 - a);
            if (n <= 0) {
                return; // the level's entries all start before this piece
            }
            CombineNear(static_cast<std::size_t>(n), entries.data(), values.data(),
                        entries.data() + half, values.data() + half,
                        static_cast<std::uint16_t>(half * kBlock), nextEntries.data(),
                        nextValues.data());
            entries.swap(nextEntries);
            values.swap(nextValues);
            std::copy_n(entries.begin(), std::min(b - a, n), levels[k] + a);
        }
        std::copy_n(values.begin(), std::min(b - a, n), top + a);
    });
}

} // namespace

void DecimationIndex::Clear() {
    samples_ = nullptr;
    spectrum_ = nullptr;
    channels_ = 0;
    count_ = 0;
    blocks_ = 0;
    near_.clear();
    far_.clear();
}

void DecimationIndex::Build(const std::vector<Sample>* samples) {
    Clear();
    samples_ = samples;
    channels_ = 4;
    Extend();
    Compact();
}

void DecimationIndex::Build(const std::vector<SpectrumRow>* spectrum) {
    Clear();
    spectrum_ = spectrum;
    channels_ = 3;
    Extend();
    Compact();
}

void DecimationIndex::Compact() {
    for (auto& level : near_) {
        level.shrink_to_fit();
    }
    for (auto& level : far_) {
        level.shrink_to_fit();
    }
}

std::int64_t DecimationIndex::SourceSize() const {
    if (samples_ != nullptr) {
        return static_cast<std::int64_t>(samples_->size());
    }
    if (spectrum_ != nullptr) {
        return static_cast<std::int64_t>(spectrum_->size());
    }
    return 0;
}

void DecimationIndex::ScanRange(int ch, std::int64_t from, std::int64_t to, double& maxV,
                                std::int64_t& iMax, double& minV, std::int64_t& iMin) const {
    for (std::int64_t i = from; i <= to; ++i) {
        const double v = Value(i, ch);
        if (v > maxV) {
            maxV = v;
            iMax = i;
        }
        if (v < minV) {
            minV = v;
            iMin = i;
        }
    }
}

void DecimationIndex::Extend() {
    const std::int64_t n = SourceSize();
    if (n < count_) {
        // The source shrank: start again.
        const auto* s = samples_;
        const auto* sp = spectrum_;
        if (s != nullptr) {
            Build(s);
        } else {
            Build(sp);
        }
        return;
    }
    count_ = n;
    const std::int64_t complete = count_ >> kBlockShift;
    if (complete > blocks_) {
        AddBlocks(blocks_, complete);
        blocks_ = complete;
    }
}

// Each level's new entries are those that end in a new block (group). Their
// right halves are new entries of the level below, whose values the build has
// at hand; a left half from an earlier call has its values read back through
// its indices.
void DecimationIndex::AddBlocks(std::int64_t first, std::int64_t end) {
    auto readBack = [this](const FarEntry& e) {
        Values v;
        for (int ch = 0; ch < 4; ++ch) {
            v.hi[ch / 2][ch % 2] = e.max[ch] < 0 ? kMaxStart : Value(e.max[ch], ch);
            v.lo[ch / 2][ch % 2] = e.min[ch] < 0 ? kMinStart : Value(e.min[ch], ch);
        }
        return v;
    };

    // The block table. `values` holds the values of the newest level from its
    // entry `lo` on.
    const auto* rows = static_cast<const unsigned char*>(
        samples_ != nullptr ? static_cast<const void*>(samples_->data())
                            : static_cast<const void*>(spectrum_->data()));
    std::vector<Values> values;
    std::vector<Values> next;
    std::unique_ptr<Values[]> pieceTop; // written whole by the pieces
    const Values* topValues = nullptr;  // the top level's values from `lo` on
    std::int64_t lo = first;
    if (first == 0 && end >= 2 * kBuildPiece) {
        near_.resize(kNearLevels);
        NearEntry* levels[kNearLevels];
        for (std::size_t k = 0; k < kNearLevels; ++k) {
            near_[k].resize(static_cast<std::size_t>(end - (std::int64_t{1} << k) + 1));
            levels[k] = near_[k].data();
        }
        pieceTop.reset(new Values[near_[kNearLevels - 1].size()]);
        NearLevelsInPieces(rows, end, levels, pieceTop.get());
        topValues = pieceTop.get();
    } else {
        if (near_.empty()) {
            near_.resize(1);
        }
        near_[0].resize(static_cast<std::size_t>(end));
        values.resize(static_cast<std::size_t>(end - first));
        ScanBlocks(rows, first, end, near_[0].data(), values.data());
    }
    for (std::size_t k = 1; topValues == nullptr && k < kNearLevels; ++k) {
        const std::int64_t half = std::int64_t{1} << (k - 1);
        const std::int64_t jEnd = end - 2 * half + 1;
        if (jEnd <= 0) {
            break;
        }
        const std::int64_t jLo = std::max<std::int64_t>(0, first - 2 * half + 1);
        const std::int64_t jNew = std::min(std::max(jLo, lo), jEnd);
        if (near_.size() <= k) {
            near_.resize(k + 1);
        }
        const auto& prev = near_[k - 1];
        auto& level = near_[k];
        level.resize(static_cast<std::size_t>(jEnd));
        next.resize(static_cast<std::size_t>(jEnd - jLo));
        const auto shift = static_cast<std::uint16_t>(half * kBlock);
        for (std::int64_t j = jLo; j < jNew; ++j) {
            const Values left = readBack(Absolute(prev[static_cast<std::size_t>(j)], j * kBlock));
            CombineNear(1, &prev[static_cast<std::size_t>(j)], &left,
                        &prev[static_cast<std::size_t>(j + half)], &values[j + half - lo], shift,
                        &level[static_cast<std::size_t>(j)], &next[j - jLo]);
        }
        CombineNear(static_cast<std::size_t>(jEnd - jNew), &prev[static_cast<std::size_t>(jNew)],
                    &values[jNew - lo], &prev[static_cast<std::size_t>(jNew + half)],
                    &values[jNew + half - lo], shift, &level[static_cast<std::size_t>(jNew)],
                    &next[jNew - jLo]);
        values.swap(next);
        lo = jLo;
    }
    if (topValues == nullptr) {
        topValues = values.data();
    }

    // The group table: a group's entry joins the two halves of the block
    // table's top level, then each level joins two entries of the one below.
    const std::int64_t gFirst = first / kGroup;
    const std::int64_t gEnd = end / kGroup;
    if (gEnd <= gFirst) {
        return;
    }
    constexpr std::int64_t top = kGroup / 2;
    const auto& nearTop = near_[kNearLevels - 1];
    auto nearTopAt = [&](std::int64_t j, FarEntry& e, Values& v) {
        e = Absolute(nearTop[static_cast<std::size_t>(j)], j * kBlock);
        v = j >= lo ? topValues[j - lo] : readBack(e);
    };
    if (far_.empty()) {
        far_.resize(1);
    }
    far_[0].resize(static_cast<std::size_t>(gEnd));
    std::vector<Values> farValues(static_cast<std::size_t>(gEnd - gFirst));
    for (std::int64_t g = gFirst; g < gEnd; ++g) {
        FarEntry l, r;
        Values lv, rv;
        nearTopAt(g * kGroup, l, lv);
        nearTopAt(g * kGroup + top, r, rv);
        CombineFar(l, lv, r, rv, far_[0][static_cast<std::size_t>(g)],
                   farValues[static_cast<std::size_t>(g - gFirst)]);
    }
    lo = gFirst;
    for (std::size_t k = 1;; ++k) {
        const std::int64_t half = std::int64_t{1} << (k - 1);
        const std::int64_t jEnd = gEnd - 2 * half + 1;
        if (jEnd <= 0) {
            break;
        }
        const std::int64_t jLo = std::max<std::int64_t>(0, gFirst - 2 * half + 1);
        if (far_.size() <= k) {
            far_.resize(k + 1);
        }
        const auto& prev = far_[k - 1];
        auto& level = far_[k];
        level.resize(static_cast<std::size_t>(jEnd));
        next.resize(static_cast<std::size_t>(jEnd - jLo));
        for (std::int64_t j = jLo; j < jEnd; ++j) {
            const FarEntry& l = prev[static_cast<std::size_t>(j)];
            const Values lv = j >= lo ? farValues[static_cast<std::size_t>(j - lo)] : readBack(l);
            CombineFar(l, lv, prev[static_cast<std::size_t>(j + half)],
                       farValues[static_cast<std::size_t>(j + half - lo)],
                       level[static_cast<std::size_t>(j)], next[static_cast<std::size_t>(j - jLo)]);
        }
        farValues.swap(next);
        lo = jLo;
    }
}

void DecimationIndex::Take(int ch, std::int64_t m, std::int64_t n, double& maxV, std::int64_t& iMax,
                           double& minV, std::int64_t& iMin) const {
    if (m >= 0) {
        const double v = Value(m, ch);
        if (v > maxV) {
            maxV = v;
            iMax = m;
        }
    }
    if (n >= 0) {
        const double v = Value(n, ch);
        if (v < minV) {
            minV = v;
            iMin = n;
        }
    }
}

// Two overlapping entries of the level whose span fits, left first.
void DecimationIndex::TakeNear(int ch, std::int64_t first, std::int64_t end, double& maxV,
                               std::int64_t& iMax, double& minV, std::int64_t& iMin) const {
    if (first >= end) {
        return;
    }
    const int k = std::bit_width(static_cast<std::uint64_t>(end - first)) - 1;
    const auto& level = near_[static_cast<std::size_t>(k)];
    for (const std::int64_t j : {first, end - (std::int64_t{1} << k)}) {
        const NearEntry& e = level[static_cast<std::size_t>(j)];
        const std::int64_t m = e.max[ch] == kNone ? -1 : j * kBlock + e.max[ch];
        const std::int64_t n = e.min[ch] == kNone ? -1 : j * kBlock + e.min[ch];
        Take(ch, m, n, maxV, iMax, minV, iMin);
    }
}

void DecimationIndex::TakeFar(int ch, std::int64_t first, std::int64_t end, double& maxV,
                              std::int64_t& iMax, double& minV, std::int64_t& iMin) const {
    if (first >= end) {
        return;
    }
    const int k = std::bit_width(static_cast<std::uint64_t>(end - first)) - 1;
    const auto& level = far_[static_cast<std::size_t>(k)];
    for (const std::int64_t g : {first, end - (std::int64_t{1} << k)}) {
        const FarEntry& e = level[static_cast<std::size_t>(g)];
        Take(ch, e.max[ch], e.min[ch], maxV, iMax, minV, iMin);
    }
}

void DecimationIndex::Extremes(int ch, std::int64_t from, std::int64_t to, std::int64_t& iMin,
                               std::int64_t& iMax) const {
    double maxV = kMaxStart;
    double minV = kMinStart;
    iMax = -1;
    iMin = -1;
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, count_ - 1);
    if (from > to || ch < 0 || ch >= channels_) {
        return;
    }
    const std::int64_t firstFull = (from + kBlock - 1) >> kBlockShift;
    const std::int64_t endFull = std::min<std::int64_t>((to + 1) >> kBlockShift, blocks_);
    if (firstFull >= endFull) {
        ScanRange(ch, from, to, maxV, iMax, minV, iMin);
        return;
    }
    // Left partial block, the full blocks, the right partial block: always left
    // to right with strict comparisons, so the first extreme wins. Up to 63
    // blocks come from the block table; a longer run takes its whole groups
    // from the group table and the blocks on either side from the block table.
    ScanRange(ch, from, firstFull * kBlock - 1, maxV, iMax, minV, iMin);
    if (endFull - firstFull < kGroup) {
        TakeNear(ch, firstFull, endFull, maxV, iMax, minV, iMin);
    } else {
        const std::int64_t g0 = (firstFull + kGroup - 1) / kGroup;
        const std::int64_t g1 = endFull / kGroup;
        TakeNear(ch, firstFull, g0 * kGroup, maxV, iMax, minV, iMin);
        TakeFar(ch, g0, g1, maxV, iMax, minV, iMin);
        TakeNear(ch, g1 * kGroup, endFull, maxV, iMax, minV, iMin);
    }
    ScanRange(ch, endFull * kBlock, to, maxV, iMax, minV, iMin);
}

std::size_t DecimationIndex::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& level : near_) {
        bytes += level.capacity() * sizeof(NearEntry);
    }
    for (const auto& level : far_) {
        bytes += level.capacity() * sizeof(FarEntry);
    }
    return bytes;
}

} // namespace quiver
