#include "graph/DecimationIndex.h"

#include <algorithm>
#include <bit>

namespace quiver {

void DecimationIndex::Clear() {
    samples_ = nullptr;
    spectrum_ = nullptr;
    channels_ = 0;
    count_ = 0;
    blocks_ = 0;
    levels_.clear();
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
    for (auto& level : levels_) {
        for (auto& v : level.maxIdx) {
            v.shrink_to_fit();
        }
        for (auto& v : level.minIdx) {
            v.shrink_to_fit();
        }
    }
}

double DecimationIndex::Value(std::int64_t i, int ch) const {
    const auto k = static_cast<std::size_t>(i);
    if (samples_ != nullptr) {
        return (*samples_)[k].Channel(ch);
    }
    return (*spectrum_)[k][static_cast<std::size_t>(ch)];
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
    std::int64_t n = 0;
    if (samples_ != nullptr) {
        n = static_cast<std::int64_t>(samples_->size());
    } else if (spectrum_ != nullptr) {
        n = static_cast<std::int64_t>(spectrum_->size());
    }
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
    while ((blocks_ + 1) * kBlock <= count_) {
        AddCompleteBlock(blocks_);
        ++blocks_;
    }
}

void DecimationIndex::AddCompleteBlock(std::int64_t block) {
    if (levels_.empty()) {
        levels_.resize(1);
    }
    const auto chs = static_cast<std::size_t>(channels_);
    for (auto& level : levels_) {
        level.maxIdx.resize(chs);
        level.minIdx.resize(chs);
    }
    // Level 0: the block itself.
    for (int ch = 0; ch < channels_; ++ch) {
        double maxV = kMaxStart;
        double minV = kMinStart;
        std::int64_t iMax = -1;
        std::int64_t iMin = -1;
        ScanRange(ch, block * kBlock, block * kBlock + kBlock - 1, maxV, iMax, minV, iMin);
        levels_[0].maxIdx[static_cast<std::size_t>(ch)].push_back(static_cast<std::int32_t>(iMax));
        levels_[0].minIdx[static_cast<std::size_t>(ch)].push_back(static_cast<std::int32_t>(iMin));
    }
    // Level k gets the entry that ends with this block: start j = block - 2^k + 1.
    for (std::size_t k = 1;; ++k) {
        const std::int64_t span = std::int64_t{1} << k;
        const std::int64_t j = block - span + 1;
        if (j < 0) {
            break;
        }
        if (levels_.size() <= k) {
            levels_.resize(k + 1);
            levels_[k].maxIdx.resize(chs);
            levels_[k].minIdx.resize(chs);
        }
        const auto& prev = levels_[k - 1];
        const auto half = static_cast<std::size_t>(span / 2);
        for (std::size_t ch = 0; ch < chs; ++ch) {
            const std::int32_t lm = prev.maxIdx[ch][static_cast<std::size_t>(j)];
            const std::int32_t rm = prev.maxIdx[ch][static_cast<std::size_t>(j) + half];
            std::int32_t bm = lm;
            if (rm >= 0 &&
                (lm < 0 ? Value(rm, static_cast<int>(ch)) > kMaxStart
                        : Value(rm, static_cast<int>(ch)) > Value(lm, static_cast<int>(ch)))) {
                bm = rm;
            }
            const std::int32_t ln = prev.minIdx[ch][static_cast<std::size_t>(j)];
            const std::int32_t rn = prev.minIdx[ch][static_cast<std::size_t>(j) + half];
            std::int32_t bn = ln;
            if (rn >= 0 &&
                (ln < 0 ? Value(rn, static_cast<int>(ch)) < kMinStart
                        : Value(rn, static_cast<int>(ch)) < Value(ln, static_cast<int>(ch)))) {
                bn = rn;
            }
            levels_[k].maxIdx[ch].push_back(bm);
            levels_[k].minIdx[ch].push_back(bn);
        }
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
    const auto c = static_cast<std::size_t>(ch);
    // Left partial block, then the full blocks (two overlapping table entries,
    // left first), then the right partial block: always left to right with
    // strict comparisons, so the first extreme wins.
    ScanRange(ch, from, firstFull * kBlock - 1, maxV, iMax, minV, iMin);
    const std::int64_t nb = endFull - firstFull;
    const int k = std::bit_width(static_cast<std::uint64_t>(nb)) - 1;
    const auto& level = levels_[static_cast<std::size_t>(k)];
    const std::int64_t starts[2] = {firstFull, endFull - (std::int64_t{1} << k)};
    for (std::int64_t j : starts) {
        const std::int32_t m = level.maxIdx[c][static_cast<std::size_t>(j)];
        if (m >= 0) {
            const double v = Value(m, ch);
            if (v > maxV) {
                maxV = v;
                iMax = m;
            }
        }
        const std::int32_t n = level.minIdx[c][static_cast<std::size_t>(j)];
        if (n >= 0) {
            const double v = Value(n, ch);
            if (v < minV) {
                minV = v;
                iMin = n;
            }
        }
    }
    ScanRange(ch, endFull * kBlock, to, maxV, iMax, minV, iMin);
}

std::size_t DecimationIndex::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const auto& level : levels_) {
        for (const auto& v : level.maxIdx) {
            bytes += v.capacity() * sizeof(std::int32_t);
        }
        for (const auto& v : level.minIdx) {
            bytes += v.capacity() * sizeof(std::int32_t);
        }
    }
    return bytes;
}

} // namespace quiver
