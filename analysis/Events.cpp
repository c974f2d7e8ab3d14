#include "analysis/Events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

namespace quiver {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Samples per task of the passes that run on several threads.
constexpr std::size_t kChunk = 1 << 16;
static_assert(kChunk % 256 == 0, "a burst capture never crosses a piece");
// Whole steps within these bounds: twice a step (a median's half steps) fits 16 bits.
constexpr std::int32_t kMinStep = -16384;
constexpr std::int32_t kMaxStep = 16383;

// First and last index (inclusive) of samples that follow each other in time.
struct Segment {
    std::size_t first = 0;
    std::size_t last = 0;
};

// Sizes `v` to `count` values in memory the system is asked to back with large
// pages: a full logger's |d| then costs some ten page faults instead of five
// thousand, which on a virtual machine is more than the pass that fills it.
template <typename T> void ResizeInLargePages(std::vector<T>& v, std::size_t count) {
    v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = begin + count * sizeof(T);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first) {
        // Only advice: without it the pages are ordinary ones.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    v.resize(count);
}

// The cores this process may run on (the affinity mask, which a process kept
// to one core has smaller than the machine's count), at most eight.
std::size_t UsableCores() {
    static const std::size_t cores = [] {
        unsigned count = std::thread::hardware_concurrency();
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            count = static_cast<unsigned>(CPU_COUNT(&set));
        }
#endif
        return static_cast<std::size_t>(std::clamp(count, 1u, 8u));
    }();
    return cores;
}

// Runs task(k) for k < tasks on up to UsableCores() threads (this one among
// them); on one core, in this thread alone.
template <typename Task> void ParallelFor(std::size_t tasks, Task task) {
    const std::size_t threads = std::min(tasks, UsableCores());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < tasks; k = next++) {
            task(k);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
}

// step / 100.0 for a whole step from kMinStep to kMaxStep, from a table: a
// division for each of a full logger's eleven million values costs more than
// the rest of the pass that checks them.
double HundredthOf(std::int32_t step) {
    static const std::vector<double> table = [] {
        std::vector<double> t(static_cast<std::size_t>(kMaxStep - kMinStep + 1));
        for (std::int32_t v = kMinStep; v <= kMaxStep; ++v) {
            t[static_cast<std::size_t>(v - kMinStep)] = static_cast<double>(v) / 100.0;
        }
        return t;
    }();
    return table[static_cast<std::size_t>(step - kMinStep)];
}

// The record as the events read it: values in g, times in seconds after the start.
class Series {
public:
    Series(const MeasurementRecord& record, double intervalS, std::time_t start)
        : record_(record), dt_(intervalS) {
        n_ = record.samples.size();
        readings_ = record.readings.size() == n_;
        const MeasurementHeader& h = record.header;
        motion_ = !record.isRealTime && !h.IsSpectralCapture() && h.IsMotionDetection() &&
                  record.samplePositions.size() == n_;
        burst_ = h.IsSpectralCapture() && !record.isRealTime && n_ > 0 && n_ % 256 == 0;
        // The values as whole steps: the readings' milli-g (a damaged document
        // may hold readings beyond the logger's range), or the samples'
        // hundredths when every one is whole (all a document of the logger holds).
        // Readings that are all multiples of 4 mg (all the logger sends) count
        // in steps of 4 mg: the median's count table then has no empty steps
        // between values to walk over. Every figure made of steps divides by
        // a scale four times smaller, so the results are the same to the bit.
        std::atomic<bool> whole{true};
        std::atomic<bool> fourths{true};
        if (readings_) {
            ResizeInLargePages(vectorSums_, n_);
        } else {
            ResizeInLargePages(hundredths_, n_);
        }
        ParallelFor((n_ + kChunk - 1) / kChunk, [&](std::size_t piece) {
            bool ok = true;
            const std::size_t end = std::min(n_, (piece + 1) * kChunk);
            if (readings_) {
                int low = 0;
                for (std::size_t i = piece * kChunk; i < end; ++i) {
                    const Reading& r = record.readings[i];
                    auto inRange = [](std::int32_t v) { return v >= kMinStep && v <= kMaxStep; };
                    ok = ok && inRange(r.x) && inRange(r.y) && inRange(r.z);
                    low |= r.x | r.y | r.z;
                    const double x = r.x, y = r.y, z = r.z;
                    vectorSums_[i] = std::sqrt(x * x + y * y + z * z) / 1000.0;
                }
                if ((low & 3) != 0) {
                    fourths = false;
                }
            }
            for (std::size_t i = piece * kChunk; !readings_ && ok && i < end; ++i) {
                const Sample& v = record.samples[i];
                Hundredths& packed = hundredths_[i];
                for (int c = 0; c < 4; ++c) {
                    const double g = v.Channel(c);
                    const double x = g * 100.0;
                    const bool inRange = x >= kMinStep && x <= kMaxStep;
                    const std::int32_t step =
                        inRange ? static_cast<std::int32_t>(x + (x < 0.0 ? -0.5 : 0.5)) : 0;
                    ok = ok && inRange && HundredthOf(step) == g;
                    packed[static_cast<std::size_t>(c)] = static_cast<std::int16_t>(step);
                }
            }
            if (!ok) {
                whole = false;
            }
        });
        whole_ = whole;
        if (!whole_) {
            hundredths_ = {};
        }
        shift_ = readings_ && fourths ? 2 : 0;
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

    std::size_t size() const { return n_; }
    double dt() const { return dt_; }
    bool readings() const { return readings_; }
    bool motion() const { return motion_; }
    bool burst() const { return burst_; }
    std::size_t captures() const { return captures_; }
    bool timesKnown() const { return timesKnown_; }

    // Whether every value is a whole number of steps (milli-g or hundredths);
    // Step gives it.
    bool whole() const { return whole_; }
    double scale() const { return readings_ ? 1000.0 / (1 << shift_) : 100.0; }
    std::int32_t Step(std::size_t i, int axis) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            return (axis == 0 ? r.x : axis == 1 ? r.y : r.z) >> shift_;
        }
        if (!hundredths_.empty()) {
            return hundredths_[i][static_cast<std::size_t>(axis)];
        }
        const double x = record_.samples[i].Channel(axis) * 100.0;
        return static_cast<std::int32_t>(x + (x < 0.0 ? -0.5 : 0.5));
    }
    double Axis(std::size_t i, int axis) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            return (axis == 0 ? r.x : axis == 1 ? r.y : r.z) / 1000.0;
        }
        // A zero step may stand for -0.0, whose sign the text keeps.
        if (!hundredths_.empty() && hundredths_[i][static_cast<std::size_t>(axis)] != 0) {
            return hundredths_[i][static_cast<std::size_t>(axis)] / 100.0;
        }
        return record_.samples[i].Channel(axis);
    }
    double VectorSum(std::size_t i) const {
        if (readings_) {
            return vectorSums_[i];
        }
        if (!hundredths_.empty() && hundredths_[i][3] != 0) {
            return hundredths_[i][3] / 100.0;
        }
        return record_.samples[i].vectorSum;
    }
    bool AnyClipped(std::size_t first, std::size_t last) const {
        for (std::size_t i = first; i <= last; ++i) {
            if (Clipped(i)) {
                return true;
            }
        }
        return false;
    }
    bool Clipped(std::size_t i) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            for (const std::int16_t v : {r.x, r.y, r.z}) {
                if (v <= kReadingLowMg || v >= kReadingHighMg) {
                    return true;
                }
            }
            return false;
        }
        if (!hundredths_.empty()) {
            // |value| ≥ 16.38 g in whole hundredths.
            constexpr int kLimitSteps = 1638;
            const Hundredths& h = hundredths_[i];
            return std::abs(h[0]) >= kLimitSteps || std::abs(h[1]) >= kLimitSteps ||
                   std::abs(h[2]) >= kLimitSteps;
        }
        const Sample& s = record_.samples[i];
        constexpr double kLimit = kClipLimitG - 1e-9;
        return std::fabs(s.x) >= kLimit || std::fabs(s.y) >= kLimit || std::fabs(s.z) >= kLimit;
    }
    double Time(std::size_t i) const {
        if (motion_) {
            return static_cast<double>(record_.samplePositions[i]) * dt_;
        }
        if (burst_) {
            return captureStartS_[i / 256] + static_cast<double>(i % 256) * dt_;
        }
        return static_cast<double>(i) * dt_;
    }

    // The samples without a gap in time.
    std::vector<Segment> Segments() const {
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
    // The samples the gravity window may reach: the segments, except in
    // Motion Detection records, whose recorded samples are all moving ones.
    std::vector<Segment> GravitySegments() const {
        if (motion_ && n_ > 0) {
            return {{0, n_ - 1}};
        }
        return Segments();
    }

    // The first index whose time is at or after t (times rise with the index).
    std::size_t FirstAtOrAfter(double t) const {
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

private:
    const MeasurementRecord& record_;
    double dt_;
    std::size_t n_ = 0;
    bool readings_ = false;
    bool motion_ = false;
    bool burst_ = false;
    std::size_t captures_ = 0;
    bool timesKnown_ = false;
    std::vector<double> captureStartS_;
    bool whole_ = false; // every value is a whole step from kMinStep to kMaxStep
    int shift_ = 0;      // readings counted in steps of 1 << shift_ mg
    // The samples as whole hundredths (x, y, z, vector sum) when every value
    // is one, 8 bytes a sample instead of 32: the passes read a quarter of the
    // memory and convert nothing. Each divided by 100 is the sample's double
    // (but for the sign of a zero).
    using Hundredths = std::array<std::int16_t, 4>;
    std::vector<Hundredths> hundredths_;
    // The readings' vector sums, computed once: the slots, the falls and the
    // events each read every one.
    std::vector<double> vectorSums_;
};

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

// The quasi-static gravity of each sample and axis, and |d|. Gravity is kept
// in half steps of the values (a median of whole steps is a whole or a half
// step), 2 bytes a value; an axis whose values are not whole steps keeps
// doubles.
struct Dynamic {
    double scale = 100.0; // steps per g
    std::array<std::vector<std::int16_t>, 3> halfSteps;
    std::array<std::vector<double>, 3> exact; // for axes that are not whole steps
    std::vector<double> magnitude;            // |d|
    // When the values are whole steps, counted with |d|: the samples per
    // level bin of each piece (edges + 1 a piece) and the clipped samples.
    std::vector<std::size_t> levelCounts;
    std::vector<std::size_t> clipped;
    std::vector<std::size_t> levelPieces; // the piece of kChunk samples of each
    double Gravity(std::size_t axis, std::size_t i) const {
        return exact[axis].empty() ? halfSteps[axis][i] / (2.0 * scale) : exact[axis][i];
    }
};

// The medians of the windows of the samples first to last (inclusive) of a
// segment, each window 2·half + 1 values cut to the segment. `steps` holds the
// values of [lo, hi] as whole steps of 1/scale g (|step| < 32,768), steps[0]
// being sample lo; a count per step and the step that holds the median move as
// values come and go, so each sample costs a few steps of the count table
// instead of a sorted insertion. The table is left empty.
void RunningMedianOfSteps(const std::vector<std::int32_t>& steps, std::size_t lo, Segment seg,
                          std::size_t first, std::size_t last, std::size_t half,
                          std::vector<std::uint32_t>& counts, std::vector<std::int16_t>& out) {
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

// The gravity and |d| of values that are whole steps, in one pass per piece
// of a segment: the three axes' steps, their medians, then |d|, its level bin
// (edges as in the histogram) and the clipped samples while the piece is in
// the cache.
void WholeDynamicOf(const Series& s, std::size_t half, const std::vector<double>& edges,
                    Dynamic& d) {
    struct Task {
        Segment seg;
        std::size_t first, last;
    };
    std::vector<Task> tasks;
    for (const Segment& seg : s.GravitySegments()) {
        for (std::size_t first = seg.first; first <= seg.last; first += kChunk) {
            tasks.push_back({seg, first, std::min(seg.last, first + kChunk - 1)});
        }
    }
    d.levelCounts.assign(tasks.size() * (edges.size() + 1), 0);
    d.clipped.assign(tasks.size(), 0);
    // A task lies in one piece of kChunk samples: the record, or a Motion
    // Detection record, is cut at multiples of kChunk, and a burst's 256-sample
    // captures divide kChunk.
    d.levelPieces.resize(tasks.size());
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        d.levelPieces[k] = tasks[k].first / kChunk;
    }
    ParallelFor(tasks.size(), [&](std::size_t k) {
        const Task& t = tasks[k];
        const std::size_t lo = t.first >= t.seg.first + half ? t.first - half : t.seg.first;
        const std::size_t hi = std::min(t.seg.last, t.last + half);
        // Buffers kept by each thread: fresh pages cost more than the work.
        thread_local std::array<std::vector<std::int32_t>, 3> steps;
        thread_local std::vector<std::uint32_t> counts(65536, 0);
        for (std::size_t a = 0; a < 3; ++a) {
            steps[a].resize(hi - lo + 1);
        }
        for (std::size_t i = lo; i <= hi; ++i) {
            for (std::size_t a = 0; a < 3; ++a) {
                steps[a][i - lo] = s.Step(i, static_cast<int>(a));
            }
        }
        for (std::size_t a = 0; a < 3; ++a) {
            RunningMedianOfSteps(steps[a], lo, t.seg, t.first, t.last, half, counts,
                                 d.halfSteps[a]);
        }
        // In half steps: 2·value − 2·gravity, exact in integers.
        const double unit = 2.0 * d.scale;
        std::size_t* level = d.levelCounts.data() + k * (edges.size() + 1);
        std::size_t clipped = 0;
        for (std::size_t i = t.first; i <= t.last; ++i) {
            std::int64_t sum = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                const std::int64_t e = 2 * steps[a][i - lo] - d.halfSteps[a][i];
                sum += e * e;
            }
            const double m = std::sqrt(static_cast<double>(sum)) / unit;
            d.magnitude[i] = m;
            // Most samples are quiet: the bins are tried from the lowest.
            std::size_t b = 0;
            while (b < edges.size() && m >= edges[b]) {
                ++b;
            }
            ++level[b];
            clipped += s.Clipped(i) ? 1 : 0;
        }
        d.clipped[k] = clipped;
    });
}

Dynamic DynamicOf(const Series& s, std::size_t half, const std::vector<double>& edges) {
    Dynamic d;
    const std::size_t n = s.size();
    // Readings are whole milli-g, samples whole hundredths of a g; both within
    // ±16,384 steps, so twice a step fits 16 bits.
    d.scale = s.scale();
    const bool whole = s.whole();
    for (std::size_t a = 0; a < 3; ++a) {
        if (whole) {
            ResizeInLargePages(d.halfSteps[a], n);
        } else {
            ResizeInLargePages(d.exact[a], n);
        }
    }
    ResizeInLargePages(d.magnitude, n);
    if (whole) {
        WholeDynamicOf(s, half, edges, d);
        return d;
    }
    struct Task {
        int axis;
        Segment seg;
        std::size_t first, last;
    };
    std::vector<Task> tasks;
    for (const Segment& seg : s.GravitySegments()) {
        for (std::size_t first = seg.first; first <= seg.last; first += kChunk) {
            const std::size_t last = std::min(seg.last, first + kChunk - 1);
            for (int axis = 0; axis < 3; ++axis) {
                tasks.push_back({axis, seg, first, last});
            }
        }
    }
    ParallelFor(tasks.size(), [&](std::size_t k) {
        const Task& t = tasks[k];
        const std::size_t axis = static_cast<std::size_t>(t.axis);
        const std::size_t lo = t.first >= t.seg.first + half ? t.first - half : t.seg.first;
        const std::size_t hi = std::min(t.seg.last, t.last + half);
        // Windows inside [lo, hi] never reach past it: the medians of that
        // stretch alone are those of the segment.
        std::vector<double> values(hi - lo + 1), out(hi - lo + 1);
        for (std::size_t i = lo; i <= hi; ++i) {
            // A value that is not a number (a damaged document) would break
            // the window's order: it counts as 0 there.
            const double v = s.Axis(i, t.axis);
            values[i - lo] = std::isfinite(v) ? v : 0.0;
        }
        RunningMedian(values, {0, hi - lo}, half, out);
        std::copy(out.begin() + static_cast<std::ptrdiff_t>(t.first - lo),
                  out.begin() + static_cast<std::ptrdiff_t>(t.last - lo) + 1,
                  d.exact[axis].begin() + static_cast<std::ptrdiff_t>(t.first));
    });
    ParallelFor((n + kChunk - 1) / kChunk, [&](std::size_t k) {
        const std::size_t end = std::min(n, (k + 1) * kChunk);
        for (std::size_t i = k * kChunk; i < end; ++i) {
            double sum = 0.0;
            for (std::size_t a = 0; a < 3; ++a) {
                const double e = s.Axis(i, static_cast<int>(a)) - d.Gravity(a, i);
                sum += e * e;
            }
            d.magnitude[i] = std::sqrt(sum);
        }
    });
    return d;
}

Interval DurationOf(std::size_t samples, double dt) {
    const double n = static_cast<double>(samples);
    return {std::max(0.0, (n - 1.0) * dt), (n + 1.0) * dt};
}

// The peaks, sums and clipping of the samples first to last of an event.
struct EventPart {
    double peakDynamicG = -1.0;
    std::size_t peakDynamicIndex = 0;
    double peakVectorSumG = -1.0; // in whole steps for whole hundredths
    std::size_t peakVectorSumIndex = 0;
    std::array<std::int64_t, 3> stepPeak{}, stepSum{}; // half steps, whole hundredths
    std::array<double, 3> peak{}, sum{};
    bool clipped = false;
};

EventPart ScanEvent(const Series& s, const Dynamic& d, std::size_t first, std::size_t last) {
    EventPart p;
    for (std::size_t i = first; i <= last; ++i) {
        if (d.magnitude[i] > p.peakDynamicG) {
            p.peakDynamicG = d.magnitude[i];
            p.peakDynamicIndex = i;
        }
    }
    if (s.whole() && !s.readings()) {
        // Whole hundredths: the dynamic values in half steps, as integers.
        std::int32_t vsPeak = -1;
        for (std::size_t i = first; i <= last; ++i) {
            const std::int32_t vs = s.Step(i, 3);
            if (vs > vsPeak) {
                vsPeak = vs;
                p.peakVectorSumIndex = i;
            }
            for (std::size_t a = 0; a < 3; ++a) {
                const std::int64_t v = 2 * s.Step(i, static_cast<int>(a)) - d.halfSteps[a][i];
                p.stepPeak[a] = std::abs(v) > std::abs(p.stepPeak[a]) ? v : p.stepPeak[a];
                p.stepSum[a] += v;
            }
        }
        p.peakVectorSumG = vsPeak;
        p.clipped = s.AnyClipped(first, last);
        return p;
    }
    for (std::size_t i = first; i <= last; ++i) {
        const double vs = s.VectorSum(i);
        if (vs > p.peakVectorSumG) {
            p.peakVectorSumG = vs;
            p.peakVectorSumIndex = i;
        }
        for (std::size_t a = 0; a < 3; ++a) {
            const double v = s.Axis(i, static_cast<int>(a)) - d.Gravity(a, i);
            if (std::fabs(v) > std::fabs(p.peak[a])) {
                p.peak[a] = v;
            }
            p.sum[a] += v;
        }
        p.clipped = p.clipped || s.Clipped(i);
    }
    return p;
}

ShockEvent Describe(const Series& s, const Dynamic& d, EventKind kind, std::size_t first,
                    std::size_t last, bool withDeltaV) {
    ShockEvent e;
    e.kind = kind;
    e.first = first;
    e.last = last;
    e.startS = s.Time(first);
    e.durationS = DurationOf(last - first + 1, s.dt());
    const bool integers = s.whole() && !s.readings();
    // A long event is scanned in pieces on several threads and the pieces
    // merged in order, the first of equal peaks winning as in one pass. A sum
    // of doubles (the velocity change) is kept in one pass: its order counts.
    const std::size_t count = last - first + 1;
    const std::size_t pieces =
        integers || !withDeltaV ? (count + kChunk - 1) / kChunk : std::size_t{1};
    std::vector<EventPart> parts(pieces);
    ParallelFor(pieces, [&](std::size_t k) {
        const std::size_t from = first + k * kChunk;
        const std::size_t to = k + 1 == pieces ? last : from + kChunk - 1;
        parts[k] = ScanEvent(s, d, from, to);
    });
    EventPart p = parts[0];
    for (std::size_t k = 1; k < pieces; ++k) {
        const EventPart& q = parts[k];
        if (q.peakDynamicG > p.peakDynamicG) {
            p.peakDynamicG = q.peakDynamicG;
            p.peakDynamicIndex = q.peakDynamicIndex;
        }
        if (q.peakVectorSumG > p.peakVectorSumG) {
            p.peakVectorSumG = q.peakVectorSumG;
            p.peakVectorSumIndex = q.peakVectorSumIndex;
        }
        for (std::size_t a = 0; a < 3; ++a) {
            p.stepPeak[a] =
                std::abs(q.stepPeak[a]) > std::abs(p.stepPeak[a]) ? q.stepPeak[a] : p.stepPeak[a];
            p.stepSum[a] += q.stepSum[a];
            if (std::fabs(q.peak[a]) > std::fabs(p.peak[a])) {
                p.peak[a] = q.peak[a];
            }
            p.sum[a] += q.sum[a]; // only summed in pieces when not used
        }
        p.clipped = p.clipped || q.clipped;
    }
    e.peakDynamicG = p.peakDynamicG;
    e.peakDynamicIndex = p.peakDynamicIndex;
    e.peakVectorSumIndex = p.peakVectorSumIndex;
    e.clipped = p.clipped;
    std::array<double, 3> dv{};
    if (integers) {
        e.peakVectorSumG = p.peakVectorSumG / 100.0;
        for (std::size_t a = 0; a < 3; ++a) {
            e.axisPeakG[a] = static_cast<double>(p.stepPeak[a]) / 200.0;
            dv[a] = static_cast<double>(p.stepSum[a]) / 200.0;
        }
    } else {
        e.peakVectorSumG = p.peakVectorSumG;
        e.axisPeakG = p.peak;
        dv = p.sum;
    }
    e.peakDynamicS = s.Time(e.peakDynamicIndex);
    e.peakVectorSumS = s.Time(e.peakVectorSumIndex);
    if (withDeltaV) {
        e.deltaVMps =
            std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) * s.dt() * kStandardGravity;
    }
    return e;
}

// The runs of samples in each segment for which `in(i)` holds, each passed to
// `done(first, last)`.
template <typename In, typename Done>
void Runs(const std::vector<Segment>& segments, In in, Done done) {
    for (const Segment& seg : segments) {
        bool open = false;
        std::size_t first = 0;
        for (std::size_t i = seg.first; i <= seg.last; ++i) {
            if (in(i)) {
                if (!open) {
                    open = true;
                    first = i;
                }
            } else if (open) {
                open = false;
                done(first, i - 1);
            }
        }
        if (open) {
            done(first, seg.last);
        }
    }
}

// The runs of low samples of [from, to] (inclusive), a single high sample
// inside a run not ending it; runs end at a segment's end.
template <typename Low, typename Done>
void FallRuns(const std::vector<Segment>& segments, std::size_t from, std::size_t to, Low low,
              Done done) {
    for (const Segment& seg : segments) {
        const std::size_t a = std::max(seg.first, from);
        const std::size_t b = std::min(seg.last, to);
        if (a > b) {
            continue;
        }
        bool open = false;
        std::size_t first = 0;
        std::size_t lastLow = 0;
        for (std::size_t i = a; i <= b; ++i) {
            if (low(i)) {
                if (!open) {
                    open = true;
                    first = i;
                }
                lastLow = i;
            } else if (open && i - lastLow > 1) {
                open = false;
                done(first, lastLow);
            }
        }
        if (open) {
            done(first, lastLow);
        }
    }
}

// The unit gravity vector of an orientation.
std::array<double, 3> UnitOf(double rollDeg, double pitchDeg) {
    const double r = rollDeg / kDeg, p = pitchDeg / kDeg;
    return {-std::sin(p), std::cos(p) * std::sin(r), std::cos(p) * std::cos(r)};
}

std::string Figure(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

} // namespace

const char* EventKindName(EventKind kind) {
    switch (kind) {
    case EventKind::Shock:
        return "shock";
    case EventKind::Motion:
        return "motion";
    case EventKind::FreeFall:
        return "free_fall";
    case EventKind::Tip:
        return "tip";
    }
    return "shock";
}

const char* HeightQualityName(HeightQuality q) {
    switch (q) {
    case HeightQuality::Fine:
        return "fine";
    case HeightQuality::Coarse:
        return "coarse";
    case HeightQuality::Unknown:
        return "unknown";
    }
    return "unknown";
}

double TiltPoint::RollDeg() const {
    double roll = 0.0, pitch = 0.0;
    RollPitch(unit[0], unit[1], unit[2], roll, pitch);
    return roll;
}

double TiltPoint::PitchDeg() const {
    double roll = 0.0, pitch = 0.0;
    RollPitch(unit[0], unit[1], unit[2], roll, pitch);
    return pitch;
}

void RollPitch(double x, double y, double z, double& rollDeg, double& pitchDeg) {
    rollDeg = std::atan2(y, z) * kDeg;
    pitchDeg = std::atan2(-x, std::sqrt(y * y + z * z)) * kDeg;
}

double AngleBetween(double roll1, double pitch1, double roll2, double pitch2) {
    const auto a = UnitOf(roll1, pitch1);
    const auto b = UnitOf(roll2, pitch2);
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(std::clamp(dot, -1.0, 1.0)) * kDeg;
}

Interval DropHeight(std::size_t samples, double intervalS, HeightQuality& quality) {
    if (samples == 0) {
        quality = HeightQuality::Unknown;
        return {};
    }
    const Interval t = DurationOf(samples, intervalS);
    const Interval h{kStandardGravity * t.low * t.low / 2.0,
                     kStandardGravity * t.high * t.high / 2.0};
    quality = h.high > 1.5 * h.low ? HeightQuality::Coarse : HeightQuality::Fine;
    return h;
}

std::optional<std::time_t> FreeFallTime(const std::string& text) {
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &d, &mo, &y, &h, &mi, &s, &end) != 6) {
        return std::nullopt;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 0 || y > 99 || h > 23 || mi > 59 || s > 60 ||
        h < 0 || mi < 0 || s < 0) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = 2000 + y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return t;
}

std::vector<EventRow> EventTable(const EventsResult& r) {
    std::vector<EventRow> rows;
    for (std::size_t i = 0; i < r.shocks.size(); ++i) {
        const ShockEvent& e = r.shocks[i];
        rows.push_back(
            {e.kind, i, e.startS, e.durationS, e.peakDynamicG, e.clipped, e.first, e.last});
    }
    for (std::size_t i = 0; i < r.falls.size(); ++i) {
        const FreeFall& f = r.falls[i];
        EventRow row;
        row.kind = EventKind::FreeFall;
        row.index = i;
        row.startS = f.fall.samples > 0 ? f.fall.startS : f.timeS.value_or(f.impactS);
        row.durationS = f.durationS;
        row.peakG = f.impactG;
        if (f.fall.samples > 0) {
            row.first = f.fall.first;
            row.last = f.fall.first + f.fall.samples - 1;
        }
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < r.tips.size(); ++i) {
        const TipEvent& t = r.tips[i];
        EventRow row;
        row.kind = EventKind::Tip;
        row.index = i;
        row.startS = t.startS;
        row.durationS = {t.seconds, t.seconds};
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EventRow& a, const EventRow& b) { return a.startS < b.startS; });
    return rows;
}

EventsStatus AnalyzeEvents(const MeasurementRecord& record, double intervalS, std::time_t start,
                           const EventOptions& options, EventsResult& out) {
    const EventOptions& o = options;
    if (record.samples.empty()) {
        return EventsStatus::NoSamples;
    }
    if (!(std::isfinite(intervalS) && intervalS > 0.0)) {
        return EventsStatus::NoSampleRate;
    }
    auto finiteAtLeast = [](double v, double low) { return std::isfinite(v) && v >= low; };
    bool edgesRise = !o.binEdgesG.empty();
    for (std::size_t i = 0; i < o.binEdgesG.size(); ++i) {
        edgesRise = edgesRise && finiteAtLeast(o.binEdgesG[i], 0.0) &&
                    (i == 0 || o.binEdgesG[i] > o.binEdgesG[i - 1]);
    }
    if (!finiteAtLeast(o.thresholdG, 0.0) || !(o.thresholdG > 0.0) ||
        !finiteAtLeast(o.joinSeconds, 0.0) || !edgesRise || !(o.slotSeconds > 0.0) ||
        !std::isfinite(o.slotSeconds) || !finiteAtLeast(o.freeFallLevelG, 0.0) ||
        !finiteAtLeast(o.fallBeforeSeconds, 0.0) || !finiteAtLeast(o.fallAfterSeconds, 0.0) ||
        !(o.tiltLimitDeg > 0.0 && o.tiltLimitDeg <= 180.0) || !std::isfinite(o.referenceRollDeg) ||
        !std::isfinite(o.referencePitchDeg)) {
        return EventsStatus::BadOptions;
    }

    const Series s(record, intervalS, start);
    const std::size_t n = s.size();
    const double dt = s.dt();
    EventsResult r;
    r.options = o;
    r.intervalS = dt;
    r.samplesCount = n;
    r.fullResolution = s.readings();
    r.motionDetection = s.motion();
    r.burst = s.burst();
    r.captures = s.captures();
    r.captureTimesKnown = s.timesKnown();

    const double lastTime = std::max(0.0, s.Time(n - 1));
    const double slotCount = std::floor(lastTime / o.slotSeconds) + 1.0;
    if (!(slotCount <= static_cast<double>(kMaxSlots))) {
        return EventsStatus::TooManySlots;
    }

    const std::size_t half =
        std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(0.5 / dt)));
    r.gravityWindow = 2 * half + 1;
    const Dynamic d = DynamicOf(s, half, o.binEdgesG);
    const std::vector<Segment> segments = s.Segments();
    const bool deltaV = record.header.IsSpectralCapture() && !record.isRealTime;

    // Shocks, or the motions of a Motion Detection record.
    if (s.motion()) {
        for (const Segment& seg : segments) {
            ShockEvent e = Describe(s, d, EventKind::Motion, seg.first, seg.last, deltaV);
            if (!o.thresholdGiven || e.peakDynamicG >= o.thresholdG) {
                r.shocks.push_back(e);
            }
        }
    } else {
        for (const Segment& seg : segments) {
            bool open = false;
            std::size_t first = 0, last = 0;
            Runs(
                {seg}, [&](std::size_t i) { return d.magnitude[i] >= o.thresholdG; },
                [&](std::size_t a, std::size_t b) {
                    if (open && s.Time(a) - s.Time(last) < o.joinSeconds) {
                        last = b;
                        return;
                    }
                    if (open) {
                        r.shocks.push_back(Describe(s, d, EventKind::Shock, first, last, deltaV));
                    }
                    open = true;
                    first = a;
                    last = b;
                });
            if (open) {
                r.shocks.push_back(Describe(s, d, EventKind::Shock, first, last, deltaV));
            }
        }
    }

    // Histograms.
    r.bins.push_back({0.0, o.binEdgesG.front()});
    for (std::size_t i = 0; i < o.binEdgesG.size(); ++i) {
        r.bins.push_back({o.binEdgesG[i], i + 1 < o.binEdgesG.size() ? o.binEdgesG[i + 1] : kInf});
    }
    auto binOf = [&](double v) {
        return static_cast<std::size_t>(
            std::upper_bound(o.binEdgesG.begin(), o.binEdgesG.end(), v) - o.binEdgesG.begin());
    };
    for (const ShockEvent& e : r.shocks) {
        ++r.bins[binOf(e.peakDynamicG)].events;
    }
    r.timeAtLevelKnown = !s.motion();
    // The time at each level and the clipped samples, counted in pieces on
    // several threads (with |d| when the values are whole steps). Most samples
    // are quiet: the bins are tried from the lowest. The seconds are summed
    // piece by piece of kChunk samples.
    const std::size_t pieces = (n + kChunk - 1) / kChunk;
    std::vector<std::vector<std::size_t>> pieceCounts(pieces);
    std::vector<std::size_t> pieceClipped(pieces, 0);
    if (!d.levelPieces.empty()) {
        for (std::vector<std::size_t>& counts : pieceCounts) {
            counts.assign(r.bins.size(), 0);
        }
        for (std::size_t t = 0; t < d.levelPieces.size(); ++t) {
            const std::size_t k = d.levelPieces[t];
            for (std::size_t b = 0; b < r.bins.size(); ++b) {
                pieceCounts[k][b] += d.levelCounts[t * r.bins.size() + b];
            }
            pieceClipped[k] += d.clipped[t];
        }
    }
    ParallelFor(d.levelPieces.empty() ? pieces : 0, [&](std::size_t k) {
        std::vector<std::size_t>& counts = pieceCounts[k];
        counts.assign(r.bins.size(), 0);
        const std::size_t edges = o.binEdgesG.size();
        for (std::size_t i = k * kChunk; i < std::min(n, (k + 1) * kChunk); ++i) {
            std::size_t b = 0;
            while (b < edges && d.magnitude[i] >= o.binEdgesG[b]) {
                ++b;
            }
            ++counts[b];
            pieceClipped[k] += s.Clipped(i) ? 1 : 0;
        }
    });
    for (std::size_t k = 0; k < pieces; ++k) {
        r.clippedSamples += pieceClipped[k];
        if (r.timeAtLevelKnown) {
            for (std::size_t b = 0; b < r.bins.size(); ++b) {
                r.bins[b].seconds += static_cast<double>(pieceCounts[k][b]) * dt;
            }
        }
    }
    Runs(
        segments, [&](std::size_t i) { return d.magnitude[i] >= 2.0; },
        [&](std::size_t a, std::size_t b) {
            const std::size_t len = b - a + 1;
            if (len > r.longestAbove2g.samples) {
                r.longestAbove2g = {true, a, len, s.Time(a), static_cast<double>(len) * dt};
            }
        });

    // Peak per slot; clipping.
    r.slotPeaks.resize(static_cast<std::size_t>(slotCount));
    for (std::size_t k = 0; k < r.slotPeaks.size(); ++k) {
        r.slotPeaks[k].startS = static_cast<double>(k) * o.slotSeconds;
        r.slotPeaks[k].peakDynamicG = -1.0;
        r.slotPeaks[k].peakVectorSumG = -1.0;
    }
    // Each piece fills the slots its samples fall in (the slot of a sample is
    // found again only when a sample leaves it); the pieces are then merged in
    // order, so the first of equal peaks wins as in one pass.
    auto slotOf = [&](double t) {
        return std::min(r.slotPeaks.size() - 1,
                        static_cast<std::size_t>(std::max(0.0, t / o.slotSeconds)));
    };
    struct SlotPiece {
        std::size_t firstSlot = 0;
        std::vector<TimeSlot> slots;
    };
    std::vector<SlotPiece> slotPieces(pieces);
    ParallelFor(pieces, [&](std::size_t p) {
        const std::size_t from = p * kChunk, to = std::min(n, (p + 1) * kChunk);
        std::size_t lowest = r.slotPeaks.size(), highest = 0;
        for (std::size_t i = from; i < to; i += std::max<std::size_t>(1, to - from - 1)) {
            lowest = std::min(lowest, slotOf(s.Time(i)));
            highest = std::max(highest, slotOf(s.Time(i)));
        }
        SlotPiece& piece = slotPieces[p];
        piece.firstSlot = lowest;
        piece.slots.assign(highest - lowest + 1, TimeSlot{0.0, 0, -1.0, 0.0, -1.0, 0.0});
        std::size_t k = 0;
        double slotStart = kInf, slotEnd = -kInf;
        for (std::size_t i = from; i < to; ++i) {
            const double t = s.Time(i);
            if (!(t >= slotStart && t < slotEnd)) {
                k = slotOf(t);
                slotStart = k == 0 ? -kInf : static_cast<double>(k) * o.slotSeconds;
                slotEnd =
                    k + 1 == r.slotPeaks.size() ? kInf : static_cast<double>(k + 1) * o.slotSeconds;
                if (k < piece.firstSlot || k >= piece.firstSlot + piece.slots.size()) {
                    // Times that do not rise (capture times out of order): widen.
                    const std::size_t newFirst = std::min(k, piece.firstSlot);
                    const std::size_t newLast =
                        std::max(k, piece.firstSlot + piece.slots.size() - 1);
                    std::vector<TimeSlot> wider(newLast - newFirst + 1,
                                                TimeSlot{0.0, 0, -1.0, 0.0, -1.0, 0.0});
                    std::copy(piece.slots.begin(), piece.slots.end(),
                              wider.begin() +
                                  static_cast<std::ptrdiff_t>(piece.firstSlot - newFirst));
                    piece.slots = std::move(wider);
                    piece.firstSlot = newFirst;
                }
            }
            TimeSlot& slot = piece.slots[k - piece.firstSlot];
            ++slot.samples;
            if (d.magnitude[i] > slot.peakDynamicG) {
                slot.peakDynamicG = d.magnitude[i];
                slot.peakDynamicS = t;
            }
            const double vs = s.VectorSum(i);
            if (vs > slot.peakVectorSumG) {
                slot.peakVectorSumG = vs;
                slot.peakVectorSumS = t;
            }
        }
    });
    for (const SlotPiece& piece : slotPieces) {
        for (std::size_t j = 0; j < piece.slots.size(); ++j) {
            const TimeSlot& part = piece.slots[j];
            TimeSlot& slot = r.slotPeaks[piece.firstSlot + j];
            slot.samples += part.samples;
            if (part.peakDynamicG > slot.peakDynamicG) {
                slot.peakDynamicG = part.peakDynamicG;
                slot.peakDynamicS = part.peakDynamicS;
            }
            if (part.peakVectorSumG > slot.peakVectorSumG) {
                slot.peakVectorSumG = part.peakVectorSumG;
                slot.peakVectorSumS = part.peakVectorSumS;
            }
        }
    }
    for (TimeSlot& slot : r.slotPeaks) {
        slot.peakDynamicG = std::max(0.0, slot.peakDynamicG);
        slot.peakVectorSumG = std::max(0.0, slot.peakVectorSumG);
    }

    // Free falls.
    auto low = [&](std::size_t i) { return s.VectorSum(i) <= o.freeFallLevelG; };
    auto fillFall = [&](FreeFall& f, std::size_t first, std::size_t samples) {
        f.fall = {first, samples, samples > 0 ? s.Time(first) : 0.0};
        f.heightM = DropHeight(samples, dt, f.quality);
        f.durationS = samples > 0 ? DurationOf(samples, dt) : Interval{};
    };
    for (const std::string& text : record.freeFallEvents) {
        FreeFall f;
        f.text = text;
        const auto when = FreeFallTime(text);
        if (when) {
            f.timeS = std::difftime(*when, start);
            const std::size_t a = s.FirstAtOrAfter(*f.timeS - o.fallBeforeSeconds);
            std::size_t b = s.FirstAtOrAfter(std::nextafter(*f.timeS + o.fallAfterSeconds, kInf));
            if (a < b) {
                --b;
                f.windowHasSamples = true;
                f.impactG = -1.0;
                for (std::size_t i = a; i <= b; ++i) {
                    const double vs = s.VectorSum(i);
                    if (vs > f.impactG) {
                        f.impactG = vs;
                        f.impactIndex = i;
                    }
                }
                f.impactS = s.Time(f.impactIndex);
                f.impactOffsetS = f.impactS - *f.timeS;
                std::size_t bestFirst = 0, best = 0;
                FallRuns(segments, a, b, low, [&](std::size_t x, std::size_t y) {
                    if (y - x + 1 > best) {
                        best = y - x + 1;
                        bestFirst = x;
                    }
                });
                fillFall(f, bestFirst, best);
                if (best > 0) {
                    f.fallOffsetS = f.fall.startS - *f.timeS;
                }
            }
        }
        r.falls.push_back(f);
    }
    const std::size_t loggerFalls = r.falls.size();
    FallRuns(segments, 0, n - 1, low, [&](std::size_t x, std::size_t y) {
        const std::size_t len = y - x + 1;
        if (static_cast<double>(len - 1) * dt < kSeenFallSeconds - 1e-9) {
            return;
        }
        for (std::size_t k = 0; k < loggerFalls; ++k) {
            const FallRun& run = r.falls[k].fall;
            if (run.samples > 0 && run.first <= y && x <= run.first + run.samples - 1) {
                return;
            }
        }
        FreeFall f;
        f.fromLogger = false;
        f.windowHasSamples = true;
        f.impactG = -1.0;
        // The impact: the largest vector sum of the fall and the after-window.
        const std::size_t to =
            std::max(y, s.FirstAtOrAfter(std::nextafter(s.Time(y) + o.fallAfterSeconds, kInf)) - 1);
        for (std::size_t i = x; i <= std::min(to, n - 1); ++i) {
            if (s.VectorSum(i) > f.impactG) {
                f.impactG = s.VectorSum(i);
                f.impactIndex = i;
            }
        }
        f.impactS = s.Time(f.impactIndex);
        fillFall(f, x, len);
        r.falls.push_back(f);
    });

    // Tilt.
    auto addPoint = [&](double t, double span, double x, double y, double z) {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length < 1e-9) {
            return;
        }
        TiltPoint p;
        p.timeS = t;
        p.seconds = span;
        p.unit = {x / length, y / length, z / length};
        r.tilt.push_back(p);
    };
    // In pieces of a segment on several threads: each piece gives the sums of
    // its whole seconds (or, at 1 s and slower, its quiet samples); a second
    // cut by a piece's end is joined with the next piece's first.
    struct Block {
        std::size_t segment = 0;
        double second = 0.0;
        std::array<double, 3> sum{};
        std::array<std::int64_t, 3> steps{};
        std::size_t count = 0;
    };
    struct TiltPiece {
        std::size_t segment, from, to; // inclusive
        std::vector<Block> blocks;
    };
    std::vector<TiltPiece> tiltPieces;
    for (std::size_t g = 0; g < segments.size(); ++g) {
        for (std::size_t from = segments[g].first; from <= segments[g].last; from += kChunk) {
            tiltPieces.push_back({g, from, std::min(segments[g].last, from + kChunk - 1), {}});
        }
    }
    const bool whole = s.whole();
    ParallelFor(tiltPieces.size(), [&](std::size_t k) {
        TiltPiece& piece = tiltPieces[k];
        if (dt >= 1.0) {
            for (std::size_t i = piece.from; i <= piece.to; ++i) {
                if (d.magnitude[i] < o.thresholdG) {
                    Block b;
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
        Block block;
        block.segment = piece.segment;
        block.second = std::floor(s.Time(piece.from) + 1e-9);
        double next = block.second + 1.0;
        for (std::size_t i = piece.from; i <= piece.to; ++i) {
            const double t = s.Time(i) + 1e-9;
            if (t >= next || t < block.second) {
                piece.blocks.push_back(block);
                block = Block{};
                block.segment = piece.segment;
                block.second = std::floor(t);
                next = block.second + 1.0;
            }
            if (whole) {
                // Whole steps are summed as integers, without a branch: quiet
                // and moving samples alternate.
                const std::int64_t quiet = d.magnitude[i] < o.thresholdG ? 1 : 0;
                for (int a = 0; a < 3; ++a) {
                    block.steps[static_cast<std::size_t>(a)] += quiet * s.Step(i, a);
                }
                block.count += static_cast<std::size_t>(quiet);
            } else if (d.magnitude[i] < o.thresholdG) {
                for (int a = 0; a < 3; ++a) {
                    block.sum[static_cast<std::size_t>(a)] += s.Axis(i, a);
                }
                ++block.count;
            }
        }
        piece.blocks.push_back(block);
    });
    // The pieces' seconds in order, a second cut by a piece's end joined with
    // the next piece's first.
    std::size_t blockCount = 0;
    for (const TiltPiece& piece : tiltPieces) {
        blockCount += piece.blocks.size();
    }
    r.tilt.reserve(blockCount);
    auto emit = [&](const Block& b) {
        if (b.count == 0) {
            return;
        }
        const double c = static_cast<double>(b.count);
        const double span = dt >= 1.0 ? dt : 1.0;
        if (whole && dt < 1.0) {
            const double unit = c * s.scale();
            addPoint(b.second, span, static_cast<double>(b.steps[0]) / unit,
                     static_cast<double>(b.steps[1]) / unit,
                     static_cast<double>(b.steps[2]) / unit);
        } else {
            addPoint(b.second, span, b.sum[0] / c, b.sum[1] / c, b.sum[2] / c);
        }
    };
    std::optional<Block> pending;
    for (const TiltPiece& piece : tiltPieces) {
        for (const Block& b : piece.blocks) {
            if (dt < 1.0 && pending && pending->segment == b.segment &&
                pending->second == b.second) {
                for (std::size_t a = 0; a < 3; ++a) {
                    pending->sum[a] += b.sum[a];
                    pending->steps[a] += b.steps[a];
                }
                pending->count += b.count;
                continue;
            }
            if (pending) {
                emit(*pending);
            }
            pending = b;
        }
    }
    if (pending) {
        emit(*pending);
    }
    if (o.referenceGiven) {
        r.referenceFound = true;
        r.referenceRollDeg = o.referenceRollDeg;
        r.referencePitchDeg = o.referencePitchDeg;
    } else {
        // The points of the first 10 minutes; "within 5°" is a dot product of
        // their unit gravity vectors of at least cos 5°.
        const double firstTime = r.tilt.empty() ? 0.0 : r.tilt.front().timeS;
        std::size_t early = 0;
        while (early < r.tilt.size() && r.tilt[early].timeS - firstTime < kReferenceSeconds) {
            ++early;
        }
        std::vector<std::array<double, 3>> unit;
        for (std::size_t k = 0; k < early; ++k) {
            unit.push_back(r.tilt[k].unit);
        }
        const double tolerance = std::cos(kReferenceToleranceDeg / kDeg);
        double bestHeld = -1.0;
        for (std::size_t a = 0; a < unit.size(); ++a) {
            double held = 0.0;
            for (std::size_t b = 0; b < unit.size(); ++b) {
                const double dot =
                    unit[a][0] * unit[b][0] + unit[a][1] * unit[b][1] + unit[a][2] * unit[b][2];
                held += dot >= tolerance ? r.tilt[b].seconds : 0.0;
            }
            if (held > bestHeld) {
                bestHeld = held;
                r.referenceFound = true;
                r.referenceRollDeg = r.tilt[a].RollDeg();
                r.referencePitchDeg = r.tilt[a].PitchDeg();
            }
        }
    }
    if (r.referenceFound) {
        const std::array<double, 3> ref = UnitOf(r.referenceRollDeg, r.referencePitchDeg);
        for (std::size_t k = 0; k < r.tilt.size(); ++k) {
            const std::array<double, 3>& u = r.tilt[k].unit;
            const double dot = u[0] * ref[0] + u[1] * ref[1] + u[2] * ref[2];
            r.tilt[k].angleDeg = std::acos(std::clamp(dot, -1.0, 1.0)) * kDeg;
        }
        std::size_t i = 0;
        while (i < r.tilt.size()) {
            if (r.tilt[i].angleDeg <= o.tiltLimitDeg) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < r.tilt.size() && r.tilt[j + 1].angleDeg > o.tiltLimitDeg &&
                   r.tilt[j + 1].timeS <= r.tilt[j].timeS + 1.5 * r.tilt[j].seconds) {
                ++j;
            }
            TipEvent tip;
            tip.startS = r.tilt[i].timeS;
            tip.seconds = r.tilt[j].timeS + r.tilt[j].seconds - r.tilt[i].timeS;
            for (std::size_t k = i; k <= j; ++k) {
                if (r.tilt[k].angleDeg > tip.maxAngleDeg) {
                    tip.maxAngleDeg = r.tilt[k].angleDeg;
                    tip.rollDeg = r.tilt[k].RollDeg();
                    tip.pitchDeg = r.tilt[k].PitchDeg();
                }
            }
            if (tip.seconds >= kTipSeconds - 1e-9) {
                r.tips.push_back(tip);
            }
            i = j + 1;
        }
    }

    // What the data cannot give.
    if (dt >= 0.05 - 1e-12) {
        r.limits.push_back("At a sampling interval of " + Figure(dt, 3) +
                           " s a shock of 2 to 20 ms cannot be timed: durations are intervals, "
                           "peaks and impacts are sampled lower bounds.");
    }
    if (r.burst) {
        r.limits.push_back("Bursts of 1 s every 2 s can miss events between captures.");
        if (!r.captureTimesKnown) {
            r.limits.push_back(
                "The captures' times are not in the document: they are taken as 2 s apart "
                "from the start.");
        }
    } else {
        r.limits.push_back("The velocity change is given for 256 Hz records only.");
    }
    if (r.motionDetection) {
        r.limits.push_back("A Motion Detection record holds the moving samples only: no time at "
                           "level, and the slots count the recorded samples.");
    }
    if (!record.freeFallEvents.empty()) {
        r.limits.push_back("The logger's free-fall times have whole seconds: each fall is looked "
                           "for from " +
                           Figure(o.fallBeforeSeconds, 1) + " s before to " +
                           Figure(o.fallAfterSeconds, 1) + " s after its event.");
    }
    if (!r.referenceFound) {
        r.limits.push_back("No quiet sample gives the orientation: no tilt.");
    }
    out = std::move(r);
    return EventsStatus::Ok;
}

} // namespace quiver
