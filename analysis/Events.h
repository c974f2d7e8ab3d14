#pragma once
// What happened to the logger during a record: shock events, the motions of a
// Motion Detection record, level histograms, the peak of each time slot, free
// falls with their impact and drop height, clipping and tilt. Plain functions
// over the record; every threshold used is in the result.
//
// Definitions (g = 9.80665 m/s²; values in g, from the full-resolution readings
// when the record has one per sample, else from its samples):
//
// - Time of sample i: i·Δt after the start; in Motion Detection records
//   position[i]·Δt; in a burst record (rateCode 0, 256·K samples) capture
//   c = i / 256 starts at captureStartsMs[c] when the record has them, else at
//   2·c seconds, and its samples are 1/256 s apart.
// - Segments: the samples that follow each other without a gap in time: the
//   whole record, each 256-sample capture of a burst record, each run of
//   consecutive positions of a Motion Detection record. No run of any kind
//   crosses a segment's end.
// - Quasi-static gravity ĝ (per axis): the median of the samples of a centred
//   window of 1 s, 2·max(2, round(0.5 s / Δt)) + 1 samples (at least the
//   sample and two on each side, so the neighbouring samples of a slow record),
//   cut to the segment. A shock shorter than half the window leaves ĝ alone.
// - Dynamic acceleration d = a − ĝ; |d| its length. A 0.5 g shock reads 0.5 g
//   up, down or sideways.
// - Shock event: a run of samples with |d| ≥ threshold (default 0.5 g); runs
//   whose gap (from the last sample of one to the first of the next) is less
//   than `join` seconds (default 1 s) are one event. n samples last between
//   (n − 1)·Δt and (n + 1)·Δt. The peak is the largest |d| of the samples, a
//   lower bound of the true peak at slow rates. Each axis's dynamic value of
//   largest magnitude keeps its sign. ΔV = |Σ d·Δt|·g in m/s, for 256 Hz
//   records only. Clipped: a sample at a reading limit (−16,384 or +16,380 mg;
//   with hundredths only, ±16.38 g).
// - Motion Detection records: each run of consecutive positions is a motion,
//   never joined; a threshold given keeps the runs whose peak |d| reaches it.
// - Histograms: event peaks counted in bins [lo, hi) of the edges (default
//   0.5, 1, 2, 3, 4, 6, 8, 12, 16 g) with an underflow and an overflow bin; the
//   time at each level of |d| = samples × Δt per bin (not for Motion Detection
//   records); the longest time above 2 g = the longest run of |d| ≥ 2 g, n·Δt.
// - Peak per slot: slots of `slot` seconds from the record's start; in each the
//   largest |d|, the largest vector sum, their times and the samples.
// - Free falls: for each logger event (its text has whole seconds) the window
//   [event − before, event + after] (default 1 s, 3 s). Impact = the largest
//   vector sum in the window. Fall seen = the longest run of samples with a
//   vector sum ≤ level (default 0.3 g) in the window, a single sample above
//   the level inside the run not ending it. n samples: the fall lasted
//   (n − 1)·Δt to (n + 1)·Δt, the drop height h = g·t²/2 over that interval,
//   "coarse" when its upper end is more than 1.5 × its lower end, "unknown"
//   when no sample of the window is at or below the level. Runs of the whole
//   record with (n − 1)·Δt ≥ 0.1 s that are not a logger event's fall are
//   listed as seen in samples.
// - Tilt: roll = atan2(y, z), pitch = atan2(−x, √(y² + z²)) in degrees, of the
//   mean of the quiet samples (|d| < threshold) of each whole second of a
//   segment (each quiet sample for records of 1 s and slower). The reference
//   is the orientation held longest in the first 10 minutes (the tilt point
//   with the most points within 5° of it) or the one given. A tip event: the
//   angle between the gravity vector and the reference's above the limit
//   (default 60°) for at least 2 s.
#include "analysis/Units.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quiver {

// A stored value at a reading limit: -16384 mg and +16380 mg cut to hundredths.
inline constexpr double kClipLimitG = 16.38;
inline constexpr std::int16_t kReadingLowMg = -16384;
inline constexpr std::int16_t kReadingHighMg = 16380;
// A run of low samples of the record is a fall when (n - 1)·Δt reaches this.
inline constexpr double kSeenFallSeconds = 0.1;
// Tip events last at least this long.
inline constexpr double kTipSeconds = 2.0;
// The reference orientation is chosen from this start of the record.
inline constexpr double kReferenceSeconds = 600.0;
inline constexpr double kReferenceToleranceDeg = 5.0;

struct EventOptions {
    double thresholdG = 0.5;
    bool thresholdGiven = false; // Motion Detection: keep motions reaching it
    double joinSeconds = 1.0;
    std::vector<double> binEdgesG = {0.5, 1, 2, 3, 4, 6, 8, 12, 16};
    double slotSeconds = 3600.0;
    double freeFallLevelG = 0.3;
    double fallBeforeSeconds = 1.0;
    double fallAfterSeconds = 3.0;
    double tiltLimitDeg = 60.0;
    bool referenceGiven = false;
    double referenceRollDeg = 0.0;
    double referencePitchDeg = 0.0;
};

enum class EventsStatus {
    Ok,
    NoSamples,    // nothing to look at
    NoSampleRate, // the interval is not a positive, finite time
    BadOptions,   // an option outside its range (negative threshold, edges not rising...)
    TooManySlots, // the slot is so short that the record spans more than kMaxSlots
};
inline constexpr std::size_t kMaxSlots = 1000000;

enum class EventKind { Shock, Motion, FreeFall, Tip };
const char* EventKindName(EventKind kind); // "shock", "motion", "free_fall", "tip"

// An interval of durations or heights.
struct Interval {
    double low = 0.0;
    double high = 0.0;
};

// A shock event or a motion of a Motion Detection record.
struct ShockEvent {
    EventKind kind = EventKind::Shock;
    std::size_t first = 0; // sample indexes, inclusive
    std::size_t last = 0;
    std::size_t samples() const { return last - first + 1; }
    double startS = 0.0; // seconds after the record's start
    Interval durationS;
    double peakDynamicG = 0.0;
    std::size_t peakDynamicIndex = 0;
    double peakDynamicS = 0.0;
    double peakVectorSumG = 0.0;
    std::size_t peakVectorSumIndex = 0;
    double peakVectorSumS = 0.0;
    std::array<double, 3> axisPeakG{}; // signed dynamic value of largest magnitude
    std::optional<double> deltaVMps;   // 256 Hz records only
    bool clipped = false;
};

struct HistogramBin {
    double lowG = 0.0;  // 0 for the underflow bin
    double highG = 0.0; // +infinity for the overflow bin
    std::size_t events = 0;
    double seconds = 0.0; // time at this level of |d|
};

struct LevelRun {
    bool found = false;
    std::size_t first = 0;
    std::size_t samples = 0;
    double startS = 0.0;
    double seconds = 0.0; // samples × Δt
};

struct TimeSlot {
    double startS = 0.0;
    std::size_t samples = 0;
    double peakDynamicG = 0.0;
    double peakDynamicS = 0.0;
    double peakVectorSumG = 0.0;
    double peakVectorSumS = 0.0;
};

enum class HeightQuality { Fine, Coarse, Unknown };
const char* HeightQualityName(HeightQuality q); // "fine", "coarse", "unknown"

struct FallRun {
    std::size_t first = 0;
    std::size_t samples = 0; // 0: none
    double startS = 0.0;
};

struct FreeFall {
    bool fromLogger = true;      // a logger event, else seen in the samples only
    std::string text;            // the logger's time text
    std::optional<double> timeS; // the event's time after the start (logger events)
    bool windowHasSamples = false;
    double impactG = 0.0;
    std::size_t impactIndex = 0;
    double impactS = 0.0;
    std::optional<double> impactOffsetS; // impact time - event time
    FallRun fall;
    std::optional<double> fallOffsetS; // fall start - event time
    Interval durationS;
    Interval heightM;
    HeightQuality quality = HeightQuality::Unknown;
};

struct TiltPoint {
    double timeS = 0.0;
    double seconds = 0.0;         // the span the point stands for
    std::array<double, 3> unit{}; // the gravity vector's direction
    double angleDeg = 0.0;        // from the reference
    // Roll and pitch in degrees (computed when asked: most uses need the angle only).
    double RollDeg() const;
    double PitchDeg() const;
};

// An allocator that leaves new elements as the memory holds them, for arrays
// of plain values that are filled on several threads right after they are
// sized: the threads, not the one that sizes the array, then touch its pages
// first.
template <typename T> struct FilledLater : std::allocator<T> {
    template <typename U> struct rebind { using other = FilledLater<U>; };
    FilledLater() = default;
    template <typename U> FilledLater(const FilledLater<U>&) noexcept {}
    template <typename U> void construct(U*) noexcept {
        static_assert(std::is_trivially_destructible_v<U> &&
                      (std::is_scalar_v<U> || std::is_aggregate_v<U>));
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
// The tilt curve, a point a second (a full logger's record has some 137,000).
using TiltCurve = std::vector<TiltPoint, FilledLater<TiltPoint>>;

struct TipEvent {
    double startS = 0.0;
    double seconds = 0.0;
    double maxAngleDeg = 0.0;
    double rollDeg = 0.0; // at the largest angle
    double pitchDeg = 0.0;
};

struct EventsResult {
    EventOptions options; // as used
    double intervalS = 0.0;
    std::size_t samplesCount = 0;
    bool fullResolution = false;
    bool motionDetection = false;
    bool burst = false;
    std::size_t captures = 0;
    bool captureTimesKnown = false;
    std::size_t gravityWindow = 0;  // samples of the median window
    std::vector<ShockEvent> shocks; // shocks or motions, in time order
    std::vector<HistogramBin> bins; // underflow, edges, overflow
    bool timeAtLevelKnown = false;
    LevelRun longestAbove2g;
    std::vector<TimeSlot> slotPeaks;
    std::vector<FreeFall> falls; // logger events first, then seen in samples
    TiltCurve tilt;
    bool referenceFound = false;
    double referenceRollDeg = 0.0;
    double referencePitchDeg = 0.0;
    std::vector<TipEvent> tips;
    std::size_t clippedSamples = 0;
    // What the data cannot give, one sentence each.
    std::vector<std::string> limits;
};

// One row of the table of every event (shocks, motions, free falls, tips), in
// time order.
struct EventRow {
    EventKind kind = EventKind::Shock;
    std::size_t index = 0; // into shocks, falls or tips
    double startS = 0.0;
    Interval durationS;
    double peakG = 0.0; // |d|; for a free fall the impact; 0 for a tip
    bool clipped = false;
    std::optional<std::size_t> first; // samples (not for tips)
    std::optional<std::size_t> last;
};
std::vector<EventRow> EventTable(const EventsResult& result);

// Roll and pitch in degrees of the gravity vector (x, y, z), in any unit.
void RollPitch(double x, double y, double z, double& rollDeg, double& pitchDeg);
// The angle in degrees between the gravity vectors of two orientations.
double AngleBetween(double roll1, double pitch1, double roll2, double pitch2);
// h = g·t²/2 over the fall durations of n samples at Δt, and its quality.
Interval DropHeight(std::size_t samples, double intervalS, HeightQuality& quality);
// The time of a free-fall text "%d/%m/%y %H:%M:%S" in local time.
std::optional<std::time_t> FreeFallTime(const std::string& text);

// The events of `record`, sampled every `intervalS` seconds (the display
// state's interval), which started at local time `start`.
EventsStatus AnalyzeEvents(const MeasurementRecord& record, double intervalS, std::time_t start,
                           const EventOptions& options, EventsResult& out);

} // namespace quiver
