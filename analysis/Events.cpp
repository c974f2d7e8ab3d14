#include "analysis/Events.h"

#include "analysis/EventSeries.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <thread>

namespace quiver {

namespace {

using namespace events_detail;

constexpr double kDeg = 180.0 / std::numbers::pi;
constexpr double kInf = std::numeric_limits<double>::infinity();
Interval DurationOf(std::size_t samples, double dt) {
    const double n = static_cast<double>(samples);
    return {std::max(0.0, (n - 1.0) * dt), (n + 1.0) * dt};
}

// The peaks, sums and clipping of the samples first to last of an event.
struct EventPart {
    double peakDynamicG = -1.0;
    std::size_t peakDynamicIndex = 0;
    double peakVectorSumG = -1.0;
    std::size_t peakVectorSumIndex = 0;
    std::array<std::int64_t, 3> stepPeak{}, stepSum{}; // in half steps, for whole steps
    std::array<double, 3> peak{}, sum{};
    bool clipped = false;
};

EventPart ScanEvent(const Series& s, const Dynamic& d, std::size_t first, std::size_t last) {
    EventPart p;
    if (s.whole()) {
        // Whole steps: the dynamic values in half steps, as integers; the
        // largest |d| is the largest sum of their squares.
        std::int64_t squaresPeak = -1;
        for (std::size_t i = first; i <= last; ++i) {
            const double vs = s.VectorSum(i);
            if (vs > p.peakVectorSumG) {
                p.peakVectorSumG = vs;
                p.peakVectorSumIndex = i;
            }
            std::int64_t squares = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                const std::int64_t v = 2 * s.Step(i, static_cast<int>(a)) - d.halfSteps[a][i];
                p.stepPeak[a] = std::abs(v) > std::abs(p.stepPeak[a]) ? v : p.stepPeak[a];
                p.stepSum[a] += v;
                squares += v * v;
            }
            if (squares > squaresPeak) {
                squaresPeak = squares;
                p.peakDynamicIndex = i;
            }
        }
        p.peakDynamicG = std::sqrt(static_cast<double>(squaresPeak)) / (2.0 * d.scale);
        for (std::size_t i = first; i <= last && !p.clipped; ++i) {
            p.clipped = (d.marks[i] & kMarkClipped) != 0;
        }
        return p;
    }
    for (std::size_t i = first; i <= last; ++i) {
        const double m = d.Magnitude(s, i);
        if (m > p.peakDynamicG) {
            p.peakDynamicG = m;
            p.peakDynamicIndex = i;
        }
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
        p.clipped = p.clipped || (d.marks[i] & kMarkClipped) != 0;
    }
    return p;
}

// The samples first to last (inclusive) of an event of the given kind.
struct EventRange {
    EventKind kind = EventKind::Shock;
    std::size_t first = 0;
    std::size_t last = 0;
};

// Whether an event's pieces are scanned apart: a sum of doubles (the velocity
// change) is kept in one pass, its order counts.
bool ScannedInPieces(const Series& s, bool withDeltaV) {
    return s.whole() || !withDeltaV;
}

// The event of a range from the scans of its pieces of kChunk samples, merged
// in order, the first of equal peaks winning as in one pass.
ShockEvent Describe(const Series& s, const Dynamic& d, const EventRange& range,
                    const EventPart* parts, std::size_t pieces, bool withDeltaV) {
    const EventKind kind = range.kind;
    const std::size_t first = range.first, last = range.last;
    ShockEvent e;
    e.kind = kind;
    e.first = first;
    e.last = last;
    e.startS = s.Time(first);
    e.durationS = DurationOf(last - first + 1, s.dt());
    const bool integers = s.whole();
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
        e.peakVectorSumG = p.peakVectorSumG;
        for (std::size_t a = 0; a < 3; ++a) {
            e.axisPeakG[a] = static_cast<double>(p.stepPeak[a]) / (2.0 * d.scale);
            dv[a] = static_cast<double>(p.stepSum[a]) / (2.0 * d.scale);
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

// The events of the ranges, every range's pieces scanned on several threads at once.
std::vector<ShockEvent> DescribeAll(const Series& s, const Dynamic& d,
                                    const std::vector<EventRange>& ranges, bool withDeltaV) {
    struct Piece {
        std::size_t range, from, to;
    };
    std::vector<Piece> pieces;
    std::vector<std::size_t> firstPiece(ranges.size() + 1, 0);
    const bool apart = ScannedInPieces(s, withDeltaV);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        firstPiece[k] = pieces.size();
        const EventRange& r = ranges[k];
        for (std::size_t from = r.first; from <= r.last; from += kChunk) {
            const bool end = !apart || r.last - from < kChunk;
            pieces.push_back({k, from, end ? r.last : from + kChunk - 1});
            if (end) {
                break;
            }
        }
    }
    firstPiece[ranges.size()] = pieces.size();
    std::vector<EventPart> parts(pieces.size());
    ParallelFor(pieces.size(),
                [&](std::size_t k) { parts[k] = ScanEvent(s, d, pieces[k].from, pieces[k].to); });
    std::vector<ShockEvent> out;
    out.reserve(ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        out.push_back(Describe(s, d, ranges[k], parts.data() + firstPiece[k],
                               firstPiece[k + 1] - firstPiece[k], withDeltaV));
    }
    return out;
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

    Series s(record, intervalS, start);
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
    PassOptions pass;
    pass.half = half;
    pass.thresholdG = o.thresholdG;
    pass.freeFallLevelG = o.freeFallLevelG;
    pass.edges = o.binEdgesG;
    pass.slotSeconds = o.slotSeconds;
    pass.slotCount = static_cast<std::size_t>(slotCount);
    Dynamic d = DynamicOf(s, pass);
    const std::vector<Segment> segments = s.Segments();
    const bool deltaV = record.header.IsSpectralCapture() && !record.isRealTime;

    // Shocks, or the motions of a Motion Detection record.
    std::vector<EventRange> ranges;
    if (s.motion()) {
        for (const Segment& seg : segments) {
            ranges.push_back({EventKind::Motion, seg.first, seg.last});
        }
    } else {
        // Runs of a segment closer than the join are one event.
        const auto joined = [&](std::size_t last, std::size_t first) {
            return s.Time(first) - s.Time(last) < o.joinSeconds;
        };
        for (const MarkedRun& run : MarkedRuns(d, segments, kMarkShock, joined)) {
            ranges.push_back({EventKind::Shock, run.first, run.last});
        }
    }
    for (ShockEvent& e : DescribeAll(s, d, ranges, deltaV)) {
        if (e.kind != EventKind::Motion || !o.thresholdGiven || e.peakDynamicG >= o.thresholdG) {
            r.shocks.push_back(e);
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
    // The time at each level and the clipped samples, counted by the pass's
    // tasks; the seconds are summed piece by piece of kChunk samples.
    const std::size_t pieces = (n + kChunk - 1) / kChunk;
    std::vector<std::vector<std::size_t>> pieceCounts(pieces,
                                                      std::vector<std::size_t>(r.bins.size(), 0));
    std::vector<std::size_t> pieceClipped(pieces, 0);
    for (std::size_t t = 0; t < d.levelPieces.size(); ++t) {
        const std::size_t k = d.levelPieces[t];
        for (std::size_t b = 0; b < r.bins.size(); ++b) {
            pieceCounts[k][b] += d.levelCounts[t * r.bins.size() + b];
        }
        pieceClipped[k] += d.clipped[t];
    }
    for (std::size_t k = 0; k < pieces; ++k) {
        r.clippedSamples += pieceClipped[k];
        if (r.timeAtLevelKnown) {
            for (std::size_t b = 0; b < r.bins.size(); ++b) {
                r.bins[b].seconds += static_cast<double>(pieceCounts[k][b]) * dt;
            }
        }
    }
    for (const MarkedRun& run :
         MarkedRuns(d, segments, kMarkAbove2g, [](std::size_t, std::size_t) { return false; })) {
        const std::size_t len = run.last - run.first + 1;
        if (len > r.longestAbove2g.samples) {
            r.longestAbove2g = {true, run.first, len, s.Time(run.first),
                                static_cast<double>(len) * dt};
        }
    }

    // Peak per slot; clipping.
    r.slotPeaks.resize(static_cast<std::size_t>(slotCount));
    for (std::size_t k = 0; k < r.slotPeaks.size(); ++k) {
        r.slotPeaks[k].startS = static_cast<double>(k) * o.slotSeconds;
        r.slotPeaks[k].peakDynamicG = -1.0;
        r.slotPeaks[k].peakVectorSumG = -1.0;
    }
    // Each task of the pass filled the slots its samples fall in; the tasks
    // are merged in order, so the first of equal peaks wins as in one pass.
    for (const SlotPiece& piece : d.slotPieces) {
        for (std::size_t j = 0; j < piece.slots.size(); ++j) {
            const SlotPart& part = piece.slots[j];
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
    auto low = [&](std::size_t i) { return (d.marks[i] & kMarkLow) != 0; };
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
    // The falls seen in the samples: runs of low vector sums (one sample above
    // the level inside a run does not end it).
    const auto oneHighInside = [](std::size_t last, std::size_t first) {
        return first - last <= 2;
    };
    for (const MarkedRun& run : MarkedRuns(d, segments, kMarkLow, oneHighInside)) {
        const std::size_t x = run.first, y = run.last;
        const std::size_t len = y - x + 1;
        if (static_cast<double>(len - 1) * dt < kSeenFallSeconds - 1e-9) {
            continue;
        }
        bool logged = false;
        for (std::size_t k = 0; k < loggerFalls && !logged; ++k) {
            const FallRun& fall = r.falls[k].fall;
            logged = fall.samples > 0 && fall.first <= y && x <= fall.first + fall.samples - 1;
        }
        if (logged) {
            continue;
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
    }

    // Tilt: the sums of each piece's whole seconds (or, at 1 s and slower, its
    // quiet samples), from the pass or from the marks.
    std::vector<TiltPiece> tiltPieces =
        d.tiltDone ? std::move(d.tiltPieces) : TiltPiecesOf(s, d, segments);
    const bool whole = s.whole();
    // A second cut by a piece's end is joined with the next piece's first: its
    // sums go to the earlier block, the later one is left empty.
    if (dt < 1.0) {
        TiltBlock* open = nullptr;
        for (TiltPiece& piece : tiltPieces) {
            for (std::size_t k = 0; k < piece.blocks.size(); ++k) {
                TiltBlock& b = piece.blocks[k];
                if (k == 0 && open && open->segment == b.segment && open->second == b.second) {
                    for (std::size_t a = 0; a < 3; ++a) {
                        open->sum[a] += b.sum[a];
                        open->steps[a] += b.steps[a];
                    }
                    open->count += b.count;
                    b.count = 0;
                    continue;
                }
                open = &b;
            }
        }
    }
    // A point per block with quiet samples, the pieces on several threads.
    std::vector<std::vector<TiltPoint>> piecePoints(tiltPieces.size());
    ParallelFor(tiltPieces.size(), [&](std::size_t k) {
        std::vector<TiltPoint>& points = piecePoints[k];
        points.reserve(tiltPieces[k].blocks.size());
        for (const TiltBlock& b : tiltPieces[k].blocks) {
            if (b.count == 0) {
                continue;
            }
            const double c = static_cast<double>(b.count);
            double x, y, z;
            if (whole && dt < 1.0) {
                const double unit = c * s.scale();
                x = static_cast<double>(b.steps[0]) / unit;
                y = static_cast<double>(b.steps[1]) / unit;
                z = static_cast<double>(b.steps[2]) / unit;
            } else {
                x = b.sum[0] / c;
                y = b.sum[1] / c;
                z = b.sum[2] / c;
            }
            const double length = std::sqrt(x * x + y * y + z * z);
            if (length < 1e-9) {
                continue;
            }
            TiltPoint p;
            p.timeS = b.second;
            p.seconds = dt >= 1.0 ? dt : 1.0;
            p.unit = {x / length, y / length, z / length};
            points.push_back(p);
        }
    });
    std::size_t pointCount = 0;
    for (const std::vector<TiltPoint>& points : piecePoints) {
        pointCount += points.size();
    }
    r.tilt.reserve(pointCount);
    AdviseLargePages(r.tilt.data(), pointCount * sizeof(TiltPoint));
    r.tilt.resize(pointCount); // each piece's points copied in by its thread
    std::vector<std::size_t> pointFirst(piecePoints.size(), 0);
    for (std::size_t k = 1; k < piecePoints.size(); ++k) {
        pointFirst[k] = pointFirst[k - 1] + piecePoints[k - 1].size();
    }
    ParallelFor(piecePoints.size(), [&](std::size_t k) {
        std::copy(piecePoints[k].begin(), piecePoints[k].end(),
                  r.tilt.begin() + static_cast<std::ptrdiff_t>(pointFirst[k]));
    });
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
        // An arc cosine a point (a full logger has some 137,000): on several threads.
        ParallelFor((r.tilt.size() + kChunk - 1) / kChunk, [&](std::size_t piece) {
            for (std::size_t k = piece * kChunk; k < std::min(r.tilt.size(), (piece + 1) * kChunk);
                 ++k) {
                const std::array<double, 3>& u = r.tilt[k].unit;
                const double dot = u[0] * ref[0] + u[1] * ref[1] + u[2] * ref[2];
                r.tilt[k].angleDeg = std::acos(std::clamp(dot, -1.0, 1.0)) * kDeg;
            }
        });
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
