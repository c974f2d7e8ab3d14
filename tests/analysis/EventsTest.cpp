// Shock events, motions, histograms, slots, free falls, clipping and tilt on
// small generated records whose answers are known by hand.
#include "analysis/Events.h"
#include "base/TimeFormat.h"
#include "document/Readings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quiver {
namespace {

constexpr double kDt50 = 0.05;

// A record started 2026-03-10 14:00:00 of `n` samples resting on Z (1 g).
MeasurementRecord Resting(std::size_t n, std::uint16_t rateCode = 200) {
    MeasurementRecord r;
    r.header.rateCode = rateCode;
    r.header.sampleCount = static_cast<std::uint32_t>(n);
    r.header.startYear = 2026;
    r.header.startMonth = 3;
    r.header.startDay = 10;
    r.header.startHour = 14;
    r.samples.assign(n, Sample{0.0, 0.0, 1.0, 1.0});
    return r;
}

std::time_t StartOf(const MeasurementRecord& r) {
    const MeasurementHeader& h = r.header;
    return *MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour, h.startMinute,
                          h.startSecond);
}

void Put(MeasurementRecord& r, std::size_t i, double x, double y, double z) {
    r.samples[i] = {x, y, z, std::sqrt(x * x + y * y + z * z)};
}

EventsResult Analysed(const MeasurementRecord& r, double dt, const EventOptions& o = {}) {
    EventsResult out;
    EXPECT_EQ(AnalyzeEvents(r, dt, StartOf(r), o, out), EventsStatus::Ok);
    return out;
}

TEST(Events, AShockReadsTheSameUpDownAndSideways) {
    struct Case {
        const char* name;
        double x, y, z;
        std::array<double, 3> axis;
    } cases[] = {
        {"up", 0.0, 0.0, 1.5, {0.0, 0.0, 0.5}},
        {"down", 0.0, 0.0, 0.5, {0.0, 0.0, -0.5}},
        {"sideways", 0.5, 0.0, 1.0, {0.5, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasurementRecord r = Resting(200);
        Put(r, 100, c.x, c.y, c.z);
        const EventsResult e = Analysed(r, kDt50);
        ASSERT_EQ(e.shocks.size(), 1u);
        const ShockEvent& s = e.shocks[0];
        EXPECT_EQ(s.kind, EventKind::Shock);
        EXPECT_EQ(s.first, 100u);
        EXPECT_EQ(s.last, 100u);
        EXPECT_NEAR(s.peakDynamicG, 0.5, 1e-12);
        EXPECT_NEAR(s.startS, 5.0, 1e-12);
        EXPECT_NEAR(s.durationS.low, 0.0, 1e-12);
        EXPECT_NEAR(s.durationS.high, 0.1, 1e-12);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(s.axisPeakG[a], c.axis[a], 1e-12) << "axis " << a;
        }
        EXPECT_FALSE(s.deltaVMps) << "50 ms records have no velocity change";
        EXPECT_FALSE(s.clipped);
    }
}

TEST(Events, RunsCloserThanTheJoinAreOneEvent) {
    MeasurementRecord r = Resting(400);
    // 100 and 115 are 0.75 s apart (joined at 1 s); 140 is 1.25 s after 115.
    for (std::size_t i : {100u, 101u, 115u, 140u}) {
        Put(r, i, 0.0, 0.0, 2.0);
    }
    const EventsResult joined = Analysed(r, kDt50);
    ASSERT_EQ(joined.shocks.size(), 2u);
    EXPECT_EQ(joined.shocks[0].first, 100u);
    EXPECT_EQ(joined.shocks[0].last, 115u);
    EXPECT_EQ(joined.shocks[0].samples(), 16u);
    EXPECT_EQ(joined.shocks[1].first, 140u);

    EventOptions shortJoin;
    shortJoin.joinSeconds = 0.5;
    EXPECT_EQ(Analysed(r, kDt50, shortJoin).shocks.size(), 3u);
}

TEST(Events, BurstRunsEndAtTheCaptureAndHaveAVelocityChange) {
    MeasurementRecord r = Resting(512, 0);
    r.captureStartsMs = {StartOf(r) * 1000, StartOf(r) * 1000 + 1000}; // back to back
    for (std::size_t i = 246; i < 266; ++i) {
        Put(r, i, 1.0, 0.0, 1.0);
    }
    const EventsResult e = Analysed(r, 1.0 / 256.0);
    ASSERT_EQ(e.shocks.size(), 2u) << "the capture's end cuts the run";
    EXPECT_EQ(e.shocks[0].last, 255u);
    EXPECT_EQ(e.shocks[1].first, 256u);
    EXPECT_NEAR(e.shocks[1].startS, 1.0, 1e-9);
    ASSERT_TRUE(e.shocks[0].deltaVMps);
    EXPECT_NEAR(*e.shocks[0].deltaVMps, 10.0 / 256.0 * kStandardGravity, 1e-9);
    EXPECT_TRUE(e.captureTimesKnown);
}

TEST(Events, MotionDetectionRunsAreMotions) {
    MeasurementRecord r = Resting(6, 5);
    r.header.recordFlags = 0x01;
    r.samplePositions = {0, 1, 2, 10, 11, 50};
    const EventsResult e = Analysed(r, 1.0);
    ASSERT_EQ(e.shocks.size(), 3u);
    const std::size_t sizes[] = {3, 2, 1};
    const double starts[] = {0.0, 10.0, 50.0};
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(e.shocks[k].kind, EventKind::Motion);
        EXPECT_EQ(e.shocks[k].samples(), sizes[k]);
        EXPECT_DOUBLE_EQ(e.shocks[k].startS, starts[k]);
        EXPECT_DOUBLE_EQ(e.shocks[k].durationS.high, static_cast<double>(sizes[k] + 1));
    }
    EXPECT_FALSE(e.timeAtLevelKnown);

    EventOptions kept;
    kept.thresholdGiven = true;
    EXPECT_TRUE(Analysed(r, 1.0, kept).shocks.empty()) << "resting motions never reach 0.5 g";
}

TEST(Events, HistogramsOfPeaksAndTimeAtLevel) {
    MeasurementRecord r = Resting(400);
    Put(r, 100, 0.0, 0.0, 2.5);
    Put(r, 200, 0.0, 0.0, 3.5);
    Put(r, 201, 0.0, 0.0, 3.5);
    Put(r, 300, 0.0, 0.0, 3.7);
    EventOptions o;
    o.binEdgesG = {1.5, 2, 3};
    const EventsResult e = Analysed(r, kDt50, o);
    ASSERT_EQ(e.bins.size(), 4u);
    const std::size_t events[] = {0, 1, 2, 0};
    const double seconds[] = {396 * kDt50, 1 * kDt50, 3 * kDt50, 0.0};
    for (std::size_t b = 0; b < 4; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(e.bins[b].events, events[b]);
        EXPECT_NEAR(e.bins[b].seconds, seconds[b], 1e-9);
    }
    EXPECT_TRUE(std::isinf(e.bins[3].highG));
    ASSERT_TRUE(e.longestAbove2g.found);
    EXPECT_EQ(e.longestAbove2g.first, 200u);
    EXPECT_EQ(e.longestAbove2g.samples, 2u);
    EXPECT_NEAR(e.longestAbove2g.seconds, 0.1, 1e-12);
}

TEST(Events, PeakPerSlot) {
    MeasurementRecord r = Resting(7200, 5);
    Put(r, 4000, 0.0, 0.0, 4.0);
    Put(r, 100, 0.0, 0.0, 2.0);
    const EventsResult e = Analysed(r, 1.0);
    ASSERT_EQ(e.slotPeaks.size(), 2u);
    EXPECT_NEAR(e.slotPeaks[1].peakDynamicG, 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(e.slotPeaks[1].peakDynamicS, 4000.0);
    EXPECT_DOUBLE_EQ(e.slotPeaks[1].peakVectorSumG, 4.0);
    EXPECT_DOUBLE_EQ(e.slotPeaks[1].startS, 3600.0);
    EXPECT_EQ(e.slotPeaks[1].samples, 3600u);
    EXPECT_NEAR(e.slotPeaks[0].peakDynamicG, 1.0, 1e-12);

    EventOptions tiny;
    tiny.slotSeconds = 0.001;
    EventsResult out;
    EXPECT_EQ(AnalyzeEvents(r, 1.0, StartOf(r), tiny, out), EventsStatus::TooManySlots);
}

TEST(Events, ClippingAtBothLimits) {
    for (const bool readings : {true, false}) {
        SCOPED_TRACE(readings ? "readings" : "hundredths");
        MeasurementRecord r = Resting(200);
        r.readings.assign(200, Reading{0, 0, 1000});
        r.readings[50] = {kReadingLowMg, 0, 1000};
        r.readings[150] = {0, kReadingHighMg, 1000};
        r.readings[160] = {0, 16376, 1000}; // one step below the limit
        for (std::size_t i : {50u, 150u, 160u}) {
            r.samples[i] = SampleOfReading(r.readings[i]);
        }
        if (!readings) {
            r.readings.clear();
        }
        const EventsResult e = Analysed(r, kDt50);
        EXPECT_EQ(e.fullResolution, readings);
        EXPECT_EQ(e.clippedSamples, 2u) << "16,376 mg (16.37 g) is below the limit";
        ASSERT_EQ(e.shocks.size(), 2u);
        EXPECT_TRUE(e.shocks[0].clipped);
        EXPECT_TRUE(e.shocks[1].clipped);
        EXPECT_NEAR(e.shocks[0].axisPeakG[0], readings ? -16.384 : -16.38, 1e-9);
    }
}

TEST(Events, DropHeightIntervals) {
    struct Case {
        std::size_t n;
        double dt;
        double low, high;
        HeightQuality quality;
    } cases[] = {
        {82, 1.0 / 256.0, 0.491, 0.515, HeightQuality::Fine},
        {6, 0.05, 0.31, 0.60, HeightQuality::Coarse},
        {0, 0.05, 0.0, 0.0, HeightQuality::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        HeightQuality q = HeightQuality::Fine;
        const Interval h = DropHeight(c.n, c.dt, q);
        const double digits = c.dt < 0.01 ? 1000.0 : 100.0;
        EXPECT_DOUBLE_EQ(std::round(h.low * digits) / digits, c.low);
        EXPECT_DOUBLE_EQ(std::round(h.high * digits) / digits, c.high);
        EXPECT_EQ(q, c.quality);
    }
}

TEST(Events, FreeFallsWithImpactAndHeight) {
    MeasurementRecord r = Resting(400);
    for (std::size_t i = 100; i < 106; ++i) { // 14:00:05.00 to 14:00:05.25
        Put(r, i, 0.05, 0.05, 0.05);
    }
    Put(r, 103, 0.3, 0.3, 0.3); // a tumble inside the fall does not end it
    Put(r, 120, 0.0, 0.0, 6.12);
    for (std::size_t i = 320; i < 324; ++i) { // 0.15 s, no logger event
        Put(r, i, 0.0, 0.0, 0.1);
    }
    Put(r, 350, 0.0, 0.0, 0.1); // a dip, not a fall
    r.freeFallEvents = {"10/03/26 14:00:05", "10/03/26 14:00:12"};
    const EventsResult e = Analysed(r, kDt50);
    ASSERT_EQ(e.falls.size(), 3u);

    const FreeFall& caught = e.falls[0];
    EXPECT_TRUE(caught.fromLogger);
    EXPECT_DOUBLE_EQ(caught.impactG, 6.12);
    EXPECT_DOUBLE_EQ(*caught.impactOffsetS, 1.0);
    EXPECT_EQ(caught.fall.first, 100u);
    EXPECT_EQ(caught.fall.samples, 6u);
    EXPECT_NEAR(*caught.fallOffsetS, 0.0, 1e-12);
    EXPECT_EQ(caught.quality, HeightQuality::Coarse);
    EXPECT_NEAR(caught.heightM.low, 0.306, 1e-3);

    const FreeFall& missed = e.falls[1];
    EXPECT_TRUE(missed.windowHasSamples);
    EXPECT_EQ(missed.fall.samples, 0u);
    EXPECT_EQ(missed.quality, HeightQuality::Unknown);

    const FreeFall& seen = e.falls[2];
    EXPECT_FALSE(seen.fromLogger);
    EXPECT_EQ(seen.fall.first, 320u);
    EXPECT_EQ(seen.fall.samples, 4u);
}

TEST(Events, AFallAt256HzIsTimedFinely) {
    MeasurementRecord r = Resting(256, 0);
    for (std::size_t i = 50; i < 132; ++i) {
        Put(r, i, 0.0, 0.0, 0.0);
    }
    r.freeFallEvents = {"10/03/26 14:00:00"};
    const EventsResult e = Analysed(r, 1.0 / 256.0);
    ASSERT_EQ(e.falls.size(), 1u);
    EXPECT_EQ(e.falls[0].fall.samples, 82u);
    EXPECT_EQ(e.falls[0].quality, HeightQuality::Fine);
    EXPECT_NEAR(e.falls[0].heightM.low, 0.491, 5e-4);
    EXPECT_NEAR(e.falls[0].heightM.high, 0.515, 5e-4);
    EXPECT_FALSE(e.captureTimesKnown);
}

TEST(Events, RollAndPitch) {
    double roll = 0.0, pitch = 0.0;
    RollPitch(0.0, 0.5, 0.866, roll, pitch);
    EXPECT_NEAR(roll, 30.0, 0.005);
    EXPECT_NEAR(pitch, 0.0, 1e-12);
    RollPitch(-1.0, 0.0, 0.0, roll, pitch);
    EXPECT_NEAR(pitch, 90.0, 1e-12);

    MeasurementRecord r = Resting(100);
    r.readings.assign(100, Reading{0, 708, 708});
    for (std::size_t i = 0; i < 100; ++i) {
        r.samples[i] = SampleOfReading(r.readings[i]);
    }
    const EventsResult e = Analysed(r, kDt50);
    ASSERT_EQ(e.tilt.size(), 5u);
    EXPECT_NEAR(e.tilt[0].RollDeg(), 45.0, 1e-9);
    EXPECT_TRUE(e.referenceFound);
    EXPECT_NEAR(e.referenceRollDeg, 45.0, 1e-9);
}

TEST(Events, TipEventsLastTwoSeconds) {
    MeasurementRecord r = Resting(1200);      // 60 s at 50 ms
    for (std::size_t i = 400; i < 460; ++i) { // 3 s on its side, from 20 s
        Put(r, i, 1.0, 0.0, 0.0);
    }
    for (std::size_t i = 800; i < 820; ++i) { // 1 s, from 40 s
        Put(r, i, 1.0, 0.0, 0.0);
    }
    const EventsResult e = Analysed(r, kDt50);
    ASSERT_EQ(e.tips.size(), 1u);
    EXPECT_DOUBLE_EQ(e.tips[0].startS, 20.0);
    EXPECT_DOUBLE_EQ(e.tips[0].seconds, 3.0);
    EXPECT_NEAR(e.tips[0].maxAngleDeg, 90.0, 1e-9);
    EXPECT_NEAR(e.tips[0].pitchDeg, -90.0, 1e-9);

    EventOptions given;
    given.referenceGiven = true;
    given.referencePitchDeg = -90.0;
    const EventsResult fromSide = Analysed(r, kDt50, given);
    ASSERT_GE(fromSide.tips.size(), 1u);
    EXPECT_DOUBLE_EQ(fromSide.tips[0].startS, 0.0) << "resting flat is now the tip";

    const std::vector<EventRow> rows = EventTable(e);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const EventRow& a, const EventRow& b) {
        return a.startS < b.startS;
    }));
}

// Whole hundredths take the count-table medians, split into pieces for several
// threads; other values the sorted window. Both must find the same events,
// across the pieces' joins too.
TEST(Events, BothMedianRoadsAgree) {
    MeasurementRecord steps = Resting(200000);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < steps.samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = static_cast<int>(seed >> 25) / 100.0 - 0.64; // -0.64 to 0.63
        const double z = 1.0 + (i % 5000 < 3 ? 1.5 : 0.0);            // shocks now and then
        Put(steps, i, x, 0.25, z);
        steps.samples[i].vectorSum = std::trunc(steps.samples[i].vectorSum * 100) / 100;
    }
    MeasurementRecord nudged = steps;
    for (Sample& v : nudged.samples) {
        v.y += 1e-9; // no longer whole hundredths
    }
    const EventsResult a = Analysed(steps, kDt50);
    const EventsResult b = Analysed(nudged, kDt50);
    ASSERT_GT(a.shocks.size(), 10u);
    ASSERT_EQ(a.shocks.size(), b.shocks.size());
    for (std::size_t k = 0; k < a.shocks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.shocks[k].first, b.shocks[k].first);
        EXPECT_EQ(a.shocks[k].last, b.shocks[k].last);
        EXPECT_NEAR(a.shocks[k].peakDynamicG, b.shocks[k].peakDynamicG, 1e-6);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(a.shocks[k].axisPeakG[axis], b.shocks[k].axisPeakG[axis], 1e-6);
        }
    }
    ASSERT_EQ(a.bins.size(), b.bins.size());
    for (std::size_t k = 0; k < a.bins.size(); ++k) {
        EXPECT_NEAR(a.bins[k].seconds, b.bins[k].seconds, 1e-9) << k;
    }
    ASSERT_EQ(a.tilt.size(), b.tilt.size());
    EXPECT_NEAR(a.tilt[100].angleDeg, b.tilt[100].angleDeg, 1e-6);
}

TEST(Events, UnusableRecordsAndOptions) {
    EventsResult out;
    EXPECT_EQ(AnalyzeEvents(MeasurementRecord{}, 1.0, 0, {}, out), EventsStatus::NoSamples);
    const MeasurementRecord r = Resting(10);
    EXPECT_EQ(AnalyzeEvents(r, 0.0, 0, {}, out), EventsStatus::NoSampleRate);
    MeasurementRecord damaged = Resting(300);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    damaged.samples[10] = {nan, inf, -inf, nan};
    damaged.samples[11] = {1e300, -1e300, 0.5, inf};
    damaged.freeFallEvents = {"not a time", "10/03/26 14:00:05"};
    EXPECT_EQ(AnalyzeEvents(damaged, kDt50, StartOf(damaged), {}, out), EventsStatus::Ok)
        << "a damaged document is looked at, not a crash";
    EXPECT_FALSE(out.falls[0].timeS);
    MeasurementRecord beyond = Resting(300);
    beyond.readings.assign(300, Reading{0, 0, 1000});
    beyond.readings[100] = {30000, -30000, 1000}; // beyond any reading of the logger
    beyond.samples[100] = SampleOfReading(beyond.readings[100]);
    ASSERT_EQ(AnalyzeEvents(beyond, kDt50, StartOf(beyond), {}, out), EventsStatus::Ok);
    ASSERT_EQ(out.shocks.size(), 1u);
    EXPECT_NEAR(out.shocks[0].axisPeakG[0], 30.0, 1e-9);
    EventOptions falling;
    falling.binEdgesG = {1, 1};
    EXPECT_EQ(AnalyzeEvents(r, 1.0, 0, falling, out), EventsStatus::BadOptions);
    EventOptions zero;
    zero.thresholdG = 0.0;
    EXPECT_EQ(AnalyzeEvents(r, 1.0, 0, zero, out), EventsStatus::BadOptions);
}

} // namespace
} // namespace quiver
