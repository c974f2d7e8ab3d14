#pragma once
// The per-sample side of the events (analysis/Events.h): the record as the
// events read it, the quasi-static gravity, |d| and what one pass over the
// samples gathers while a piece of them is in the cache (the time at each
// level, the clipped samples, the peak of each time slot, the tilt's sums of
// each second and a mark byte per sample for the runs found afterwards).
// Internal to the events; no widgets.
#include "analysis/Events.h"
#include "base/ParallelPieces.h"
#include "base/Processors.h"
#include "document/MeasurementRecord.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace quiver::events_detail {

// Samples per task of the passes that run on several threads.
inline constexpr std::size_t kChunk = 1 << 16;
static_assert(kChunk % 256 == 0, "a burst capture never crosses a piece");
// Whole steps within these bounds: twice a step (a median's half steps) fits 16 bits.
inline constexpr std::int32_t kMinStep = -16384;
inline constexpr std::int32_t kMaxStep = 16383;

// First and last index (inclusive) of samples that follow each other in time.
struct Segment {
    std::size_t first = 0;
    std::size_t last = 0;
};

// A large array filled in pieces on several threads: its pages are first
// touched by the threads whose pieces fill them, which spreads the system's
// zeroing of fresh pages over the threads.
template <typename T> using Filled = std::vector<T, FilledLater<T>>;

// Asks the system to back the whole large pages of [data, data + bytes) with
// large pages when they are first touched (a full logger's array in some ten
// page faults instead of thousands). Only advice.
void AdviseLargePages(void* data, std::size_t bytes);
// Sizes `v` to `count` values (not initialised) in memory so advised.
template <typename T> void ResizeInLargePages(Filled<T>& v, std::size_t count) {
    v.reserve(count);
    AdviseLargePages(v.data(), count * sizeof(T));
    v.resize(count);
}

// Runs task(k) for k < tasks on up to eight threads, as many as the process
// may run on (this one among them); on one processor, in this thread alone.
template <typename Task> void ParallelFor(std::size_t tasks, Task task) {
    const int helpers = std::min(static_cast<int>(UsableProcessors()), 8) - 1;
    RunPieces(tasks, std::function<void(std::size_t)>(std::ref(task)), helpers);
}

// The record as the events read it: values in g, times in seconds after the start.
class Series {
public:
    Series(const MeasurementRecord& record, double intervalS, std::time_t start);

    std::size_t size() const { return n_; }
    double dt() const { return dt_; }
    bool readings() const { return readings_; }
    bool motion() const { return motion_; }
    bool burst() const { return burst_; }
    std::size_t captures() const { return captures_; }
    bool timesKnown() const { return timesKnown_; }
    const MeasurementRecord& record() const { return record_; }

    // Whether every axis value is a whole number of steps (milli-g or
    // hundredths) from kMinStep to kMaxStep; Step gives it. Readings are
    // checked when the series is made, samples by the pass over them.
    bool whole() const { return whole_; }
    void SetWhole(bool whole) { whole_ = whole; }
    // Readings that are all multiples of 4 mg (all the logger sends) count in
    // steps of 4 mg: the median's count table then has no empty steps between
    // values to walk over. Every figure made of steps divides by a scale four
    // times smaller, so the results are the same to the bit.
    int shift() const { return shift_; }
    double scale() const { return readings_ ? 1000.0 / (1 << shift_) : 100.0; }
    std::int32_t Step(std::size_t i, int axis) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            return (axis == 0 ? r.x : axis == 1 ? r.y : r.z) >> shift_;
        }
        const double x = record_.samples[i].Channel(axis) * 100.0;
        return static_cast<std::int32_t>(x + (x < 0.0 ? -0.5 : 0.5));
    }
    double Axis(std::size_t i, int axis) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            return (axis == 0 ? r.x : axis == 1 ? r.y : r.z) / 1000.0;
        }
        return record_.samples[i].Channel(axis);
    }
    double VectorSum(std::size_t i) const {
        if (readings_) {
            const Reading& r = record_.readings[i];
            const double x = r.x, y = r.y, z = r.z;
            return std::sqrt(x * x + y * y + z * z) / 1000.0;
        }
        return record_.samples[i].vectorSum;
    }
    bool Clipped(std::size_t i) const;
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
    std::vector<Segment> Segments() const;
    // The samples the gravity window may reach: the segments, except in
    // Motion Detection records, whose recorded samples are all moving ones.
    std::vector<Segment> GravitySegments() const;
    // The first index whose time is at or after t (times rise with the index).
    std::size_t FirstAtOrAfter(double t) const;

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
    bool whole_ = false;
    int shift_ = 0; // readings counted in steps of 1 << shift_ mg
};

// The marks of a sample, a byte each, for the runs found after the pass.
enum : std::uint8_t {
    kMarkShock = 1,   // |d| ≥ the threshold
    kMarkAbove2g = 2, // |d| ≥ 2 g
    kMarkLow = 4,     // vector sum ≤ the free-fall level
    kMarkQuiet = 8,   // |d| < the threshold (not a number is neither)
    kMarkClipped = 16 // a value at a reading limit
};

// The peaks of the time slots a piece of samples falls in.
struct SlotPart {
    std::size_t samples = 0;
    double peakDynamicG = -1.0;
    double peakDynamicS = 0.0;
    double peakVectorSumG = -1.0;
    double peakVectorSumS = 0.0;
};
struct SlotPiece {
    std::size_t firstSlot = 0;
    std::vector<SlotPart> slots;
};

// The tilt's sums of one second of a segment (at 1 s and slower, of one quiet
// sample).
struct TiltBlock {
    std::size_t segment = 0;
    double second = 0.0;
    std::array<double, 3> sum{};
    std::array<std::int64_t, 3> steps{};
    std::size_t count = 0;
};
struct TiltPiece {
    std::size_t segment = 0, from = 0, to = 0; // inclusive
    std::vector<TiltBlock> blocks;
};

// The peaks, sums and clipping of a run of samples, as an event needs them:
// for whole steps the dynamic values in half steps, else in g.
struct EventPart {
    double peakDynamicG = -1.0;
    std::size_t peakDynamicIndex = 0;
    double peakVectorSumG = -1.0;
    std::size_t peakVectorSumIndex = 0;
    std::array<std::int64_t, 3> stepPeak{}, stepSum{}; // in half steps, for whole steps
    std::array<double, 3> peak{}, sum{};
    bool clipped = false;
};

// What the pass needs to know besides the series.
struct PassOptions {
    std::size_t half = 2; // the gravity window is 2·half + 1 samples
    double thresholdG = 0.5;
    double freeFallLevelG = 0.3;
    std::vector<double> edges; // of the level bins
    double slotSeconds = 3600.0;
    std::size_t slotCount = 1;
};

// The quasi-static gravity of each sample and axis, |d| and what the pass
// gathered. Gravity is kept in half steps of the values (a median of whole
// steps is a whole or a half step), 2 bytes a value; an axis whose values are
// not whole steps keeps doubles, and then |d| is kept too.
struct Dynamic {
    double scale = 100.0; // steps per g
    std::array<Filled<std::int16_t>, 3> halfSteps;
    std::array<Filled<double>, 3> exact; // for values that are not whole steps
    Filled<double> magnitude;            // |d| for values that are not whole steps
    Filled<std::uint8_t> marks;
    // Per task of the pass: the samples per level bin (edges + 1 a task), the
    // clipped samples, the piece of kChunk samples the task lies in, the slots.
    std::vector<std::size_t> levelCounts;
    std::vector<std::size_t> clipped;
    std::vector<std::size_t> levelPieces;
    std::vector<SlotPiece> slotPieces;
    // For whole steps, the samples of each task of the pass and their part
    // (an event that covers a task takes it instead of a scan).
    std::vector<Segment> taskRanges;
    std::vector<EventPart> taskParts;
    // The tilt's pieces when the pass gathered them (records other than Motion
    // Detection ones with whole values), else empty.
    bool tiltDone = false;
    std::vector<TiltPiece> tiltPieces;

    double Gravity(std::size_t axis, std::size_t i) const {
        return exact[axis].empty() ? halfSteps[axis][i] / (2.0 * scale) : exact[axis][i];
    }
    // |d| of sample i, the same double the pass compared.
    double Magnitude(const Series& s, std::size_t i) const {
        if (!magnitude.empty()) {
            return magnitude[i];
        }
        std::int64_t sum = 0;
        for (std::size_t a = 0; a < 3; ++a) {
            const std::int64_t e = 2 * s.Step(i, static_cast<int>(a)) - halfSteps[a][i];
            sum += e * e;
        }
        return std::sqrt(static_cast<double>(sum)) / (2.0 * scale);
    }
};

// The pieces of kChunk samples of segments, each within one piece of kChunk
// samples of the record when the segments are cut at multiples of kChunk.
struct Task {
    std::size_t segment; // index in the list the tasks were cut from
    Segment seg;
    std::size_t first, last;
};
std::vector<Task> TasksOf(const std::vector<Segment>& segments);

// A run of samples with a mark, within a segment (its index).
struct MarkedRun {
    std::size_t segment = 0;
    std::size_t first = 0, last = 0; // inclusive; the first and last marked samples
};

// Gravity, |d|, marks, levels, clipping, slots and (where it can) the tilt's
// sums of the series, in one pass over pieces of it on several threads. Sets
// whether the series' values are whole steps.
Dynamic DynamicOf(Series& s, const PassOptions& o);

// The runs of samples with `mark` in each segment, in order, found piece by
// piece on several threads: two runs of a segment are one when
// joins(last of the first, first of the second) holds (always when they touch).
template <typename Joins>
std::vector<MarkedRun> MarkedRuns(const Dynamic& d, const std::vector<Segment>& segments,
                                  std::uint8_t mark, Joins joins) {
    const std::vector<Task> tasks = TasksOf(segments);
    std::vector<std::vector<MarkedRun>> parts(tasks.size());
    auto join = [&](std::vector<MarkedRun>& out, const MarkedRun& run) {
        if (!out.empty() && out.back().segment == run.segment &&
            (run.first == out.back().last + 1 || joins(out.back().last, run.first))) {
            out.back().last = run.last;
        } else {
            out.push_back(run);
        }
    };
    ParallelFor(tasks.size(), [&](std::size_t k) {
        const Task& t = tasks[k];
        std::size_t i = t.first;
        while (i <= t.last) {
            while (i <= t.last && (d.marks[i] & mark) == 0) {
                ++i;
            }
            if (i > t.last) {
                break;
            }
            const std::size_t first = i;
            while (i <= t.last && (d.marks[i] & mark) != 0) {
                ++i;
            }
            join(parts[k], {t.segment, first, i - 1});
        }
    });
    std::vector<MarkedRun> out;
    for (const std::vector<MarkedRun>& part : parts) {
        for (const MarkedRun& run : part) {
            join(out, run);
        }
    }
    return out;
}

// The tilt's sums of the segments' pieces, from the marks (for the records
// whose pass did not gather them).
std::vector<TiltPiece> TiltPiecesOf(const Series& s, const Dynamic& d,
                                    const std::vector<Segment>& segments);

} // namespace quiver::events_detail
