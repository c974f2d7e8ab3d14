#include "analysis/EventSeries.h"

#include "analysis/MedianNetwork.h"

#include <algorithm>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quiver::events_detail {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The median of every centred window of 2·half + 1 values cut to [first, last],
// from a sorted window that moves one value at a time.
void RunningMedian(const std::vector<double>& v, Segment seg, std::size_t half,
                   std::vector<double>& out) {
    std::vector<double> window;
    window.reserve(2 * half + 1);
    auto insert = [&](double x) {
        window.insert(std::upper_bound(window.begin(), window.end(), x), x);
    };
    for (std::size_t j = seg.first; j <= std::min(seg.last, seg.first + half); ++j) {
        insert(v[j]);
    }
    for (std::size_t i = seg.first; i <= seg.last; ++i) {
        const std::size_t m = window.size() / 2;
        out[i] = window.size() % 2 == 1 ? window[m] : (window[m - 1] + window[m]) / 2.0;
        if (i + half + 1 <= seg.last) {
            insert(v[i + half + 1]);
        }
        if (i >= seg.first + half) {
            window.erase(std::lower_bound(window.begin(), window.end(), v[i - half]));
        }
    }
}

// The medians of the windows of the samples first to last (inclusive) of a
// segment, each window 2·half + 1 values cut to the segment. `steps` holds the
// values of [lo, hi] as whole steps of 1/scale g (|step| < 32,768), steps[0]
// being sample lo; a count per step and the step that holds the median move as
// values come and go, so each sample costs a few steps of the count table
// instead of a sorted insertion. The table is left empty.
void RunningMedianOfSteps(const std::int16_t* steps, std::size_t lo, Segment seg, std::size_t first,
                          std::size_t last, std::size_t half, std::vector<std::uint32_t>& counts,
                          Filled<std::int16_t>& out) {
    constexpr std::int32_t kOffset = 32768;
    auto at = [&](std::size_t i) { return steps[i - lo] + kOffset; };
    std::int64_t size = 0;
    std::int32_t m = at(first); // the step of the lower median
    std::int64_t below = 0;     // values of the window below step m
    auto add = [&](std::size_t i, int delta) {
        const std::int32_t b = at(i);
        counts[static_cast<std::size_t>(b)] += static_cast<std::uint32_t>(delta);
        below += b < m ? delta : 0;
        size += delta;
    };
    const std::size_t windowFirst = first >= seg.first + half ? first - half : seg.first;
    for (std::size_t j = windowFirst; j <= std::min(seg.last, first + half); ++j) {
        add(j, 1);
    }
    for (std::size_t i = first; i <= last; ++i) {
        const std::int64_t rank = (size - 1) / 2;
        while (below > rank) {
            --m;
            below -= counts[static_cast<std::size_t>(m)];
        }
        while (below + counts[static_cast<std::size_t>(m)] <= rank) {
            below += counts[static_cast<std::size_t>(m)];
            ++m;
        }
        std::int32_t twice = 2 * (m - kOffset);
        if (size % 2 == 0 && below + counts[static_cast<std::size_t>(m)] <= rank + 1) {
            std::int32_t upper = m + 1;
            while (counts[static_cast<std::size_t>(upper)] == 0) {
                ++upper;
            }
            twice = (m - kOffset) + (upper - kOffset);
        }
        out[i] = static_cast<std::int16_t>(twice);
        if (i == last) {
            break; // the window of `last` stays, to be taken out below
        }
        if (i + half + 1 <= seg.last) {
            add(i + half + 1, 1);
        }
        if (i >= seg.first + half) {
            add(i - half, -1);
        }
    }
    // Take out the window of `last`.
    const std::size_t restFirst = last >= seg.first + half ? last - half : seg.first;
    for (std::size_t j = restFirst; j <= std::min(seg.last, last + half); ++j) {
        counts[static_cast<std::size_t>(at(j))] -= 1;
    }
}

// The slot of a time (times before the start in the first, after the last
// slot's start in the last).
struct Slots {
    const PassOptions& o;
    std::size_t Of(double t) const {
        return std::min(o.slotCount - 1,
                        static_cast<std::size_t>(std::max(0.0, t / o.slotSeconds)));
    }
};

// Adds the samples [from, to) to the peaks of the slots they fall in: the
// slot of a sample is found again only when a sample leaves it. mAt(i) is |d|,
// vsAt(i) the vector sum.
template <typename MagnitudeAt, typename VectorSumAt>
void AddSlots(SlotPiece& piece, const Series& s, const PassOptions& o, std::size_t from,
              std::size_t to, MagnitudeAt mAt, VectorSumAt vsAt) {
    const Slots slots{o};
    if (piece.slots.empty()) {
        std::size_t lowest = o.slotCount, highest = 0;
        for (std::size_t i = from; i < to; i += std::max<std::size_t>(1, to - from - 1)) {
            lowest = std::min(lowest, slots.Of(s.Time(i)));
            highest = std::max(highest, slots.Of(s.Time(i)));
        }
        piece.firstSlot = lowest;
        piece.slots.assign(highest - lowest + 1, SlotPart{});
    }
    std::size_t k = 0;
    double slotStart = kInf, slotEnd = -kInf;
    for (std::size_t i = from; i < to; ++i) {
        const double t = s.Time(i);
        if (!(t >= slotStart && t < slotEnd)) {
            k = slots.Of(t);
            slotStart = k == 0 ? -kInf : static_cast<double>(k) * o.slotSeconds;
            slotEnd = k + 1 == o.slotCount ? kInf : static_cast<double>(k + 1) * o.slotSeconds;
            if (k < piece.firstSlot || k >= piece.firstSlot + piece.slots.size()) {
                // Times that do not rise (capture times out of order): widen.
                const std::size_t newFirst = std::min(k, piece.firstSlot);
                const std::size_t newLast = std::max(k, piece.firstSlot + piece.slots.size() - 1);
                std::vector<SlotPart> wider(newLast - newFirst + 1);
                std::copy(piece.slots.begin(), piece.slots.end(),
                          wider.begin() + static_cast<std::ptrdiff_t>(piece.firstSlot - newFirst));
                piece.slots = std::move(wider);
                piece.firstSlot = newFirst;
            }
        }
        SlotPart& slot = piece.slots[k - piece.firstSlot];
        ++slot.samples;
        const double m = mAt(i);
        if (m > slot.peakDynamicG) {
            slot.peakDynamicG = m;
            slot.peakDynamicS = t;
        }
        const double vs = vsAt(i);
        if (vs > slot.peakVectorSumG) {
            slot.peakVectorSumG = vs;
            slot.peakVectorSumS = t;
        }
    }
}

// The tilt's sums of a piece of a segment: of each whole second (at 1 s and
// slower, of each quiet sample). quiet(i) says whether |d| is below the
// threshold; step(i, axis) gives whole steps when `whole`.
template <typename QuietAt, typename StepAt>
void TiltOf(const Series& s, TiltPiece& piece, bool whole, QuietAt quiet, StepAt step) {
    const double dt = s.dt();
    if (dt >= 1.0) {
        for (std::size_t i = piece.from; i <= piece.to; ++i) {
            if (quiet(i)) {
                TiltBlock b;
                b.segment = piece.segment;
                b.second = s.Time(i);
                b.sum = {s.Axis(i, 0), s.Axis(i, 1), s.Axis(i, 2)};
                b.count = 1;
                piece.blocks.push_back(b);
            }
        }
        return;
    }
    // The whole second of each sample, found again only when it is passed.
    piece.blocks.reserve(
        static_cast<std::size_t>(std::max(0.0, s.Time(piece.to) - s.Time(piece.from)) + 2.0));
    TiltBlock block;
    block.segment = piece.segment;
    block.second = std::floor(s.Time(piece.from) + 1e-9);
    double next = block.second + 1.0;
    for (std::size_t i = piece.from; i <= piece.to; ++i) {
        const double t = s.Time(i) + 1e-9;
        if (t >= next || t < block.second) {
            piece.blocks.push_back(block);
            block = TiltBlock{};
            block.segment = piece.segment;
            block.second = std::floor(t);
            next = block.second + 1.0;
        }
        if (whole) {
            // Whole steps are summed as integers, without a branch: quiet
            // and moving samples alternate.
            const std::int64_t q = quiet(i) ? 1 : 0;
            for (int a = 0; a < 3; ++a) {
                block.steps[static_cast<std::size_t>(a)] += q * step(i, a);
            }
            block.count += static_cast<std::size_t>(q);
        } else if (quiet(i)) {
            for (int a = 0; a < 3; ++a) {
                block.sum[static_cast<std::size_t>(a)] += s.Axis(i, a);
            }
            ++block.count;
        }
    }
    piece.blocks.push_back(block);
}

std::uint8_t MarksOf(double m, double vs, bool clipped, const PassOptions& o) {
    return static_cast<std::uint8_t>((m >= o.thresholdG ? kMarkShock : 0) |
                                     (clipped ? kMarkClipped : 0) | (m >= 2.0 ? kMarkAbove2g : 0) |
                                     (vs <= o.freeFallLevelG ? kMarkLow : 0) |
                                     (m < o.thresholdG ? kMarkQuiet : 0));
}

// The level bin of |d|: most samples are quiet, the bins are tried from the lowest.
std::size_t LevelOf(double m, const std::vector<double>& edges) {
    std::size_t b = 0;
    while (b < edges.size() && m >= edges[b]) {
        ++b;
    }
    return b;
}

// The pass over values that are whole steps: per task of a segment, its steps,
// their medians, then |d|, its level, the marks, the clipped samples, the
// slots and the tilt's sums while the piece is in the cache. False when a
// sample is not whole hundredths (samples are checked here, readings by the
// series).
bool WholePass(const Series& s, const PassOptions& o, bool withTilt, Dynamic& d) {
    const std::vector<Task> tasks = TasksOf(s.GravitySegments());
    const std::size_t bins = o.edges.size() + 1;
    d.levelCounts.assign(tasks.size() * bins, 0);
    d.clipped.assign(tasks.size(), 0);
    d.slotPieces.resize(tasks.size());
    // A task lies in one piece of kChunk samples: the record, or a Motion
    // Detection record, is cut at multiples of kChunk, and a burst's 256-sample
    // captures divide kChunk.
    d.levelPieces.resize(tasks.size());
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        d.levelPieces[k] = tasks[k].first / kChunk;
    }
    if (withTilt) {
        d.tiltPieces.resize(tasks.size());
    }
    d.taskRanges.resize(tasks.size());
    d.taskParts.resize(tasks.size());
    const bool readings = s.readings();
    const MeasurementRecord& record = s.record();
    const std::size_t half = o.half;
    const double unit = 2.0 * d.scale;
    std::atomic<bool> whole{true};
    ParallelFor(tasks.size(), [&](std::size_t k) {
        if (!whole) {
            return;
        }
        const Task& t = tasks[k];
        const std::size_t lo = t.first >= t.seg.first + half ? t.first - half : t.seg.first;
        const std::size_t hi = std::min(t.seg.last, t.last + half);
        // Buffers kept by each thread: fresh pages cost more than the work.
        thread_local std::array<std::vector<std::int16_t>, 3> steps;
        thread_local std::vector<std::uint32_t> counts; // sized when a window is cut
        for (std::size_t a = 0; a < 3; ++a) {
            steps[a].resize(hi - lo + 1);
        }
        if (readings) {
            for (std::size_t i = lo; i <= hi; ++i) {
                for (std::size_t a = 0; a < 3; ++a) {
                    steps[a][i - lo] = static_cast<std::int16_t>(s.Step(i, static_cast<int>(a)));
                }
            }
        } else {
            // The samples as whole hundredths, each axis's value checked to be
            // one (its step divided by 100 is the sample's double: the divisions
            // are vectorised, cheaper than looking them up) in the task's own
            // samples; the window's samples beyond them are another
            // task's. The vector sums are read as doubles.
            bool bad = false;
            for (std::size_t i = lo; i <= hi; ++i) {
                const bool own = i >= t.first && i <= t.last;
                const Sample& v = record.samples[i];
                for (std::size_t c = 0; c < 3; ++c) {
                    const double g = c == 0 ? v.x : c == 1 ? v.y : v.z;
                    const double x = g * 100.0;
                    const bool inRange = x >= kMinStep && x <= kMaxStep;
                    const std::int32_t step =
                        static_cast<std::int32_t>(inRange ? x + (x < 0.0 ? -0.5 : 0.5) : 0.0);
                    bad |= own & (!inRange | (static_cast<double>(step) / 100.0 != g));
                    steps[c][i - lo] = static_cast<std::int16_t>(step);
                }
            }
            const bool ok = !bad;
            if (!ok) {
                whole = false;
                return;
            }
        }
        // The samples whose window lies whole in the segment by the network
        // (for windows it is built for), the others by the moving window.
        std::size_t fullFirst = std::max(t.first, t.seg.first + half);
        std::size_t fullLast = t.seg.last >= half ? std::min(t.last, t.seg.last - half) : 0;
        if (half > kNetworkMaxHalf || fullFirst > fullLast) {
            fullFirst = t.last + 1;
            fullLast = t.last;
        }
        for (std::size_t a = 0; a < 3; ++a) {
            if (fullFirst <= fullLast) {
                NetworkMedians(half, steps[a].data() + (fullFirst - half - lo),
                               fullLast - fullFirst + 1, d.halfSteps[a].data() + fullFirst);
            }
            if ((t.first < fullFirst || fullLast < t.last) && counts.empty()) {
                counts.assign(65536, 0);
            }
            if (t.first < fullFirst) {
                RunningMedianOfSteps(steps[a].data(), lo, t.seg, t.first, fullFirst - 1, half,
                                     counts, d.halfSteps[a]);
            }
            if (fullLast + 1 <= t.last && fullLast + 1 >= fullFirst) {
                RunningMedianOfSteps(steps[a].data(), lo, t.seg, fullLast + 1, t.last, half, counts,
                                     d.halfSteps[a]);
            }
        }
        // In half steps: 2·value − 2·gravity, exact in integers; the slots
        // take |d| and the vector sums a block at a time, kept on the stack.
        std::size_t* level = d.levelCounts.data() + k * bins;
        std::size_t clipped = 0;
        constexpr std::int32_t kLimitSteps = 1638; // |value| ≥ 16.38 g in hundredths
        // The task's samples as one event part, as the events' scan sums them.
        EventPart part;
        std::int64_t squaresPeak = -1;
        constexpr std::size_t kBlock = 2048;
        std::array<double, kBlock> magnitudes, vectorSums;
        for (std::size_t block = t.first; block <= t.last; block += kBlock) {
            const std::size_t blockEnd = std::min(t.last + 1, block + kBlock);
            for (std::size_t i = block; i < blockEnd; ++i) {
                std::int64_t sum = 0;
                bool clip = false;
                for (std::size_t a = 0; a < 3; ++a) {
                    const std::int32_t v = steps[a][i - lo];
                    const std::int64_t e = 2 * v - d.halfSteps[a][i];
                    sum += e * e;
                    clip = clip || std::abs(v) >= kLimitSteps;
                    part.stepPeak[a] =
                        std::abs(e) > std::abs(part.stepPeak[a]) ? e : part.stepPeak[a];
                    part.stepSum[a] += e;
                }
                if (sum > squaresPeak) {
                    squaresPeak = sum;
                    part.peakDynamicIndex = i;
                }
                const double m = std::sqrt(static_cast<double>(sum)) / unit;
                const double vs = s.VectorSum(i);
                magnitudes[i - block] = m;
                vectorSums[i - block] = vs;
                if (vs > part.peakVectorSumG) {
                    part.peakVectorSumG = vs;
                    part.peakVectorSumIndex = i;
                }
                ++level[LevelOf(m, o.edges)];
                clip = readings ? s.Clipped(i) : clip;
                clipped += clip ? 1 : 0;
                d.marks[i] = MarksOf(m, vs, clip, o);
            }
            AddSlots(
                d.slotPieces[k], s, o, block, blockEnd,
                [&](std::size_t i) { return magnitudes[i - block]; },
                [&](std::size_t i) { return vectorSums[i - block]; });
        }
        d.clipped[k] = clipped;
        part.peakDynamicG = std::sqrt(static_cast<double>(squaresPeak)) / unit;
        part.clipped = clipped > 0;
        d.taskRanges[k] = {t.first, t.last};
        d.taskParts[k] = part;
        if (withTilt) {
            TiltPiece& piece = d.tiltPieces[k];
            piece.segment = t.segment;
            piece.from = t.first;
            piece.to = t.last;
            TiltOf(
                s, piece, true, [&](std::size_t i) { return (d.marks[i] & kMarkQuiet) != 0; },
                [&](std::size_t i, int a) { return steps[static_cast<std::size_t>(a)][i - lo]; });
        }
    });
    return whole;
}

// The pass over values that are not all whole steps (a damaged document): the
// medians of doubles per axis and piece, then |d| and what the pass gathers.
void ExactPass(const Series& s, const PassOptions& o, Dynamic& d) {
    const std::size_t n = s.size();
    const std::size_t half = o.half;
    const std::vector<Task> pieces = TasksOf(s.GravitySegments());
    ParallelFor(pieces.size() * 3, [&](std::size_t k) {
        const Task& t = pieces[k / 3];
        const int axis = static_cast<int>(k % 3);
        const std::size_t lo = t.first >= t.seg.first + half ? t.first - half : t.seg.first;
        const std::size_t hi = std::min(t.seg.last, t.last + half);
        // Windows inside [lo, hi] never reach past it: the medians of that
        // stretch alone are those of the segment.
        std::vector<double> values(hi - lo + 1), out(hi - lo + 1);
        for (std::size_t i = lo; i <= hi; ++i) {
            // A value that is not a number would break the window's order: it
            // counts as 0 there.
            const double v = s.Axis(i, axis);
            values[i - lo] = std::isfinite(v) ? v : 0.0;
        }
        RunningMedian(values, {0, hi - lo}, half, out);
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(t.first - lo),
                  out.begin() + static_cast<std::ptrdiff_t>(t.last - lo) + 1,
                  d.exact[static_cast<std::size_t>(axis)].begin() +
                      static_cast<std::ptrdiff_t>(t.first));
    });
    const std::size_t count = (n + kChunk - 1) / kChunk;
    const std::size_t bins = o.edges.size() + 1;
    d.levelCounts.assign(count * bins, 0);
    d.clipped.assign(count, 0);
    d.slotPieces.resize(count);
    d.levelPieces.resize(count);
    ParallelFor(count, [&](std::size_t k) {
        d.levelPieces[k] = k;
        const std::size_t from = k * kChunk, to = std::min(n, (k + 1) * kChunk);
        std::size_t* level = d.levelCounts.data() + k * bins;
        for (std::size_t i = from; i < to; ++i) {
            double sum = 0.0;
            for (std::size_t a = 0; a < 3; ++a) {
                const double e = s.Axis(i, static_cast<int>(a)) - d.Gravity(a, i);
                sum += e * e;
            }
            const double m = std::sqrt(sum);
            d.magnitude[i] = m;
            const bool clip = s.Clipped(i);
            d.marks[i] = MarksOf(m, s.VectorSum(i), clip, o);
            ++level[LevelOf(m, o.edges)];
            d.clipped[k] += clip ? 1 : 0;
        }
        AddSlots(
            d.slotPieces[k], s, o, from, to, [&](std::size_t i) { return d.magnitude[i]; },
            [&](std::size_t i) { return s.VectorSum(i); });
    });
}

} // namespace

std::vector<Task> TasksOf(const std::vector<Segment>& segments) {
    std::vector<Task> tasks;
    for (std::size_t g = 0; g < segments.size(); ++g) {
        const Segment& seg = segments[g];
        for (std::size_t first = seg.first; first <= seg.last; first += kChunk) {
            tasks.push_back({g, seg, first, std::min(seg.last, first + kChunk - 1)});
        }
    }
    return tasks;
}

void AdviseLargePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first) {
        // Only advice: without it the pages are ordinary ones.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

Series::Series(const MeasurementRecord& record, double intervalS, std::time_t start)
    : record_(record), dt_(intervalS) {
    n_ = record.samples.size();
    readings_ = record.readings.size() == n_;
    const MeasurementHeader& h = record.header;
    motion_ = !record.isRealTime && !h.IsSpectralCapture() && h.IsMotionDetection() &&
              record.samplePositions.size() == n_;
    burst_ = h.IsSpectralCapture() && !record.isRealTime && n_ > 0 && n_ % 256 == 0;
    if (readings_) {
        // The readings' milli-g are whole steps unless a damaged document holds
        // readings beyond the logger's range.
        std::atomic<bool> whole{true};
        std::atomic<bool> fourths{true};
        ParallelFor((n_ + kChunk - 1) / kChunk, [&](std::size_t piece) {
            bool ok = true;
            int low = 0;
            for (std::size_t i = piece * kChunk; i < std::min(n_, (piece + 1) * kChunk); ++i) {
                const Reading& r = record.readings[i];
                auto inRange = [](std::int32_t v) { return v >= kMinStep && v <= kMaxStep; };
                ok = ok && inRange(r.x) && inRange(r.y) && inRange(r.z);
                low |= r.x | r.y | r.z;
            }
            if (!ok) {
                whole = false;
            }
            if ((low & 3) != 0) {
                fourths = false;
            }
        });
        whole_ = whole;
        shift_ = fourths ? 2 : 0;
    }
    if (burst_) {
        captures_ = n_ / 256;
        captureStartS_.resize(captures_);
        timesKnown_ = record.captureStartsMs.size() == captures_;
        for (std::size_t c = 0; c < captures_; ++c) {
            captureStartS_[c] = timesKnown_
                                    ? static_cast<double>(record.captureStartsMs[c]) / 1000.0 -
                                          static_cast<double>(start)
                                    : 2.0 * static_cast<double>(c);
        }
    }
}

bool Series::Clipped(std::size_t i) const {
    if (readings_) {
        const Reading& r = record_.readings[i];
        for (const std::int16_t v : {r.x, r.y, r.z}) {
            if (v <= kReadingLowMg || v >= kReadingHighMg) {
                return true;
            }
        }
        return false;
    }
    if (whole_) {
        // |value| ≥ 16.38 g in whole hundredths.
        constexpr int kLimitSteps = 1638;
        return std::abs(Step(i, 0)) >= kLimitSteps || std::abs(Step(i, 1)) >= kLimitSteps ||
               std::abs(Step(i, 2)) >= kLimitSteps;
    }
    const Sample& s = record_.samples[i];
    constexpr double kLimit = kClipLimitG - 1e-9;
    return std::fabs(s.x) >= kLimit || std::fabs(s.y) >= kLimit || std::fabs(s.z) >= kLimit;
}

std::vector<Segment> Series::Segments() const {
    std::vector<Segment> out;
    if (n_ == 0) {
        return out;
    }
    if (burst_) {
        for (std::size_t c = 0; c < captures_; ++c) {
            out.push_back({c * 256, c * 256 + 255});
        }
    } else if (motion_) {
        std::size_t first = 0;
        for (std::size_t i = 1; i <= n_; ++i) {
            if (i == n_ || static_cast<std::int64_t>(record_.samplePositions[i]) -
                                   record_.samplePositions[i - 1] !=
                               1) {
                out.push_back({first, i - 1});
                first = i;
            }
        }
    } else {
        out.push_back({0, n_ - 1});
    }
    return out;
}

std::vector<Segment> Series::GravitySegments() const {
    if (motion_ && n_ > 0) {
        return {{0, n_ - 1}};
    }
    return Segments();
}

std::size_t Series::FirstAtOrAfter(double t) const {
    std::size_t lo = 0, hi = n_;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (Time(mid) < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

Dynamic DynamicOf(Series& s, const PassOptions& o) {
    Dynamic d;
    const std::size_t n = s.size();
    ResizeInLargePages(d.marks, n);
    // Samples are checked by the pass itself; readings were by the series.
    const bool tryWhole = s.readings() ? s.whole() : true;
    if (tryWhole) {
        // Readings are whole milli-g, samples whole hundredths of a g; both within
        // ±16,384 steps, so twice a step fits 16 bits.
        s.SetWhole(true);
        d.scale = s.scale();
        for (std::size_t a = 0; a < 3; ++a) {
            ResizeInLargePages(d.halfSteps[a], n);
        }
        d.tiltDone = !s.motion();
        if (WholePass(s, o, d.tiltDone, d)) {
            return d;
        }
        d = Dynamic{};
        ResizeInLargePages(d.marks, n);
    }
    s.SetWhole(false);
    for (std::size_t a = 0; a < 3; ++a) {
        ResizeInLargePages(d.exact[a], n);
    }
    ResizeInLargePages(d.magnitude, n);
    ExactPass(s, o, d);
    return d;
}

std::vector<TiltPiece> TiltPiecesOf(const Series& s, const Dynamic& d,
                                    const std::vector<Segment>& segments) {
    std::vector<TiltPiece> pieces;
    for (std::size_t g = 0; g < segments.size(); ++g) {
        for (std::size_t from = segments[g].first; from <= segments[g].last; from += kChunk) {
            pieces.push_back({g, from, std::min(segments[g].last, from + kChunk - 1), {}});
        }
    }
    const bool whole = s.whole();
    ParallelFor(pieces.size(), [&](std::size_t k) {
        TiltOf(
            s, pieces[k], whole, [&](std::size_t i) { return (d.marks[i] & kMarkQuiet) != 0; },
            [&](std::size_t i, int a) { return s.Step(i, a); });
    });
    return pieces;
}

} // namespace quiver::events_detail
