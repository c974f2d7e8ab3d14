#include "document/Summary.h"
#include "document/QMDoc.h"
#include "support/RecordFixtures.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

namespace quiver {
namespace {

using test::Refreshed;

MeasurementRecord Record(std::uint16_t rateCode, std::vector<Sample> samples) {
    return test::MakeRecord(rateCode, {2026, 3, 5, 10, 11, 10}, std::move(samples));
}

constexpr std::uint16_t Downloaded(unsigned count, unsigned unit) {
    return static_cast<std::uint16_t>(count << 2 | unit);
}

TEST(SampleTimeLabel, MillisecondsSecondsAnd256HzForms) {
    struct Case {
        std::uint16_t rateCode;
        std::uint8_t flags;
        std::int64_t index;
        const char* label;
    };
    const Case cases[] = {
        {Downloaded(500, 0), 0, 5, " 05/03/26 10:11:12 500ms"}, // 2.5 s
        {Downloaded(500, 0), 0, 4, " 05/03/26 10:11:12"},       // whole second: no ms part
        {Downloaded(250, 0), 0, 1, " 05/03/26 10:11:10 250ms"},
        {Downloaded(5, 2), 0, 1, " 05/03/26 10:16:10"},  // minutes
        {Downloaded(1, 3), 0, 14, " 06/03/26 00:11:10"}, // hours, next day
        {Downloaded(1, 1), 1, 1, " 05/03/26 10:12:50"},  // Motion Detection: position 100
        {0, 0, 273, " 10:11:11+17/256"},
        {0, 0, 256, " 10:11:11"},
        {0, 0, 0, " 10:11:10"},
        {Downloaded(16383, 3), 1, 2, ""}, // position far beyond the calendar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateCode);
        MeasurementRecord r = Record(c.rateCode, std::vector<Sample>(300));
        r.header.recordFlags = c.flags;
        r.samplePositions.assign(300, 0);
        r.samplePositions[1] = 100;
        r.samplePositions[2] = INT32_MAX;
        const DisplayState s = Refreshed(r);
        EXPECT_EQ(SampleTimeLabel(r, s, c.index), c.label) << c.rateCode << " i=" << c.index;
    }
}

TEST(RefreshSummary, IntervalFieldsFollowTheRateCode) {
    struct Case {
        std::uint16_t rateCode;
        std::uint8_t realTime;
        const char* field;
        double interval;
    };
    const Case cases[] = {
        {0, 0, "1/256 ", 0.00390625},          {500, 1, "0.50", 0.5},
        {Downloaded(500, 0), 0, "0.500", 0.5}, {Downloaded(5, 2), 0, "300", 300},
        {Downloaded(5, 1), 0, "5", 5},         {Downloaded(2, 3), 0, "7200", 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateCode);
        MeasurementRecord r = Record(c.rateCode, std::vector<Sample>(4));
        r.isRealTime = c.realTime;
        const DisplayState s = Refreshed(r);
        EXPECT_EQ(s.summary.samplingRate, c.field) << c.rateCode;
        EXPECT_EQ(s.sampleInterval, c.interval) << c.rateCode;
    }
}

TEST(RefreshSummary, FieldsOfATimeDomainRecordWithTiesNamingTheLaterSample) {
    const MeasurementRecord r =
        Record(Downloaded(1, 1),
               {{0.52, -0.10, 1.00, 1.13}, {0.10, -0.30, 1.00, 1.05}, {0.52, -0.30, 0.98, 1.13}});
    const DisplayState s = Refreshed(r);
    const SummaryFields& f = s.summary;
    EXPECT_EQ(f.startTime, "05/03/26 10:11:10");
    EXPECT_EQ(f.samples, "3");
    EXPECT_EQ(f.unit, "g");
    EXPECT_EQ(f.mode, "Normal");
    EXPECT_EQ(f.threshold, (std::array<std::string, 3>{"NONE", "NONE", "NONE"}));
    EXPECT_EQ(f.max[0], "0.52 @ 05/03/26 10:11:12");
    EXPECT_EQ(f.min[0], "0.10 @ 05/03/26 10:11:11");
    EXPECT_EQ(f.max[1], "-0.10 @ 05/03/26 10:11:10");
    EXPECT_EQ(f.min[1], "-0.30 @ 05/03/26 10:11:12");
    EXPECT_EQ(f.max[2], "1.00 @ 05/03/26 10:11:11");
    EXPECT_EQ(f.max[3], "1.13 @ 05/03/26 10:11:12");
    EXPECT_EQ(f.avg[0], "0.38");
    EXPECT_EQ(f.avg[3], "1.10");
    EXPECT_EQ(s.shownCount, 3);
    EXPECT_EQ(s.lastIndex, 3);
    EXPECT_DOUBLE_EQ(s.autoLow, -1.30);
    EXPECT_DOUBLE_EQ(s.autoHigh, 2.13);
    EXPECT_EQ(s.yLow, s.autoLow);
}

TEST(RefreshSummary, FlatSignalNamesTheLastSampleForBothExtremes) {
    const MeasurementRecord r =
        Record(Downloaded(1, 1), std::vector<Sample>(100000, {0.5, 0, 0, 0.5}));
    const DisplayState s = Refreshed(r);
    const std::string last = SampleTimeLabel(r, s, 99999);
    EXPECT_EQ(s.summary.max[0], "0.50 @" + last);
    EXPECT_EQ(s.summary.min[3], "0.50 @" + last);
}

TEST(RefreshSummary, ThresholdsShowOnlyInMotionDetectionDownloads) {
    struct Case {
        std::uint8_t flags, realTime;
        std::uint8_t x, y, z;
        const char* mode;
        std::array<std::string, 3> texts;
    };
    const Case cases[] = {
        {1, 0, 4, 0, 19, "Motion Detection", {"4", "NONE", "NONE"}},
        {1, 0, 18, 1, 255, "Motion Detection", {"18", "1", "NONE"}},
        {0, 0, 4, 4, 4, "Normal", {"NONE", "NONE", "NONE"}},
        {1, 1, 4, 4, 4, "Normal", {"NONE", "NONE", "NONE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        MeasurementRecord r = Record(Downloaded(1, 1), std::vector<Sample>(2));
        r.header.recordFlags = c.flags;
        r.samplePositions = {0, 1};
        r.isRealTime = c.realTime;
        r.header.thresholdX = c.x;
        r.header.thresholdY = c.y;
        r.header.thresholdZ = c.z;
        const DisplayState s = Refreshed(r);
        EXPECT_EQ(s.summary.mode, c.mode);
        EXPECT_EQ(s.summary.threshold, c.texts);
    }
}

TEST(RefreshSummary, NoPointsLeavesStatisticsEmptyAndTheRestFilled) {
    const MeasurementRecord r = Record(Downloaded(1, 1), {});
    DisplayState s;
    s.header = r.header;
    s.summary.max[0] = "old";
    RefreshSummary(r, s);
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(s.summary.max[ch], "");
        EXPECT_EQ(s.summary.min[ch], "");
        EXPECT_EQ(s.summary.avg[ch], "");
    }
    EXPECT_EQ(s.summary.samples, "0");
    EXPECT_EQ(s.summary.startTime, "05/03/26 10:11:10");
    EXPECT_EQ(s.summary.mode, "Normal");
    EXPECT_LT(s.autoLow, s.autoHigh);
}

std::vector<Sample> Tone(int count, int bin) {
    std::vector<Sample> samples(count);
    for (int i = 0; i < count; ++i) {
        samples[i].x = std::round(100 * std::sin(2 * M_PI * bin * i / 256.0)) / 100;
        samples[i].y = 0.25;
    }
    return samples;
}

TEST(RefreshSummary, SpectralRecordInBothDomains) {
    const MeasurementRecord r = Record(0, Tone(256, 5));
    const DisplayState time = Refreshed(r);
    EXPECT_EQ(time.shownCount, 128);
    EXPECT_EQ(time.summary.samples, "128");
    EXPECT_EQ(time.summary.mode, "Normal");
    EXPECT_EQ(time.peakIndex, 0);

    DisplayState freq = time;
    freq.frequencyView = true;
    RefreshSummary(r, freq);
    EXPECT_EQ(freq.shownCount, 256);
    // Extremes keep the time-domain texts; averages come from the spectrum.
    EXPECT_EQ(freq.summary.max, time.summary.max);
    EXPECT_EQ(freq.summary.min, time.summary.min);
    EXPECT_EQ(freq.summary.avg[3], "0.00");
    EXPECT_NE(freq.summary.avg[0], time.summary.avg[0]);
    // The X tone at 5 Hz (its mirror at 251 Hz is past the half) is the peak.
    EXPECT_EQ(freq.peakIndex, 5);
    EXPECT_EQ(freq.peakChannel, 0);
    EXPECT_EQ(freq.peakFrequency, 5.0);
    double highest = 0.0;
    for (const SpectrumRow& row : freq.spectrum) {
        highest = std::max({highest, row[0], row[1], row[2]});
    }
    EXPECT_EQ(freq.autoHigh, highest + 1.0);
}

// The running-extreme rule written out point by point, to check the block
// scan against.
std::array<ChannelExtremes, 4> RuleByPoint(const std::vector<Sample>& samples) {
    std::array<ChannelExtremes, 4> stats{};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (int ch = 0; ch < 4; ++ch) {
            ChannelExtremes& s = stats[ch];
            const double v = samples[i].Channel(ch);
            if (v >= s.max) {
                s.max = v;
                s.maxIndex = static_cast<std::int64_t>(i);
            }
            if (v <= s.min) {
                s.min = v;
                s.minIndex = static_cast<std::int64_t>(i);
            }
            s.sum += v;
        }
    }
    return stats;
}

// The scan finds the extremes a block at a time; it must give what the rule
// gives point by point: ties to the last point, -0.0 against 0.0 (the later
// one's sign), NaN never taken, values past the start values of +-20000,
// partial blocks, and sums to the last bit.
TEST(ScanChannelExtremes, AgreesWithTheRulePointByPoint) {
    std::mt19937 rng(7);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double pool[] = {0.0, -0.0, 1.5, -1.5, 1.5, 20000.0, -20000.0, 30000.0, -30000.0, nan};
    for (const std::size_t n : {0, 1, 63, 64, 65, 200, 1000}) {
        for (int variant = 0; variant < 6; ++variant) {
            SCOPED_TRACE(testing::Message() << n << " points, variant " << variant);
            std::vector<Sample> samples(n);
            std::uniform_int_distribution<int> pick(0, 9);
            std::uniform_real_distribution<double> real(-3.0, 3.0);
            for (Sample& s : samples) {
                double* v[4] = {&s.x, &s.y, &s.z, &s.vectorSum};
                for (int ch = 0; ch < 4; ++ch) {
                    switch (variant) {
                    case 0:
                        *v[ch] = real(rng);
                        break; // distinct values
                    case 1:
                        *v[ch] = pool[pick(rng) % 5];
                        break; // ties and signed zeros
                    case 2:
                        *v[ch] = pool[pick(rng)];
                        break; // past the start values, NaN
                    case 3:
                        *v[ch] = ch == 0 ? nan : 30000.0;
                        break; // none replaces / all past
                    case 4:
                        *v[ch] = ch == 1 ? inf : -inf;
                        break;
                    default:
                        *v[ch] = std::round(real(rng) * 100) / 100;
                        break; // hundredths
                    }
                }
            }
            const auto want = RuleByPoint(samples);
            const auto got = ScanChannelExtremes(samples.data(), static_cast<std::int64_t>(n));
            for (int ch = 0; ch < 4; ++ch) {
                SCOPED_TRACE(ch);
                EXPECT_EQ(got[ch].maxIndex, want[ch].maxIndex);
                EXPECT_EQ(got[ch].minIndex, want[ch].minIndex);
                EXPECT_EQ(std::signbit(got[ch].max), std::signbit(want[ch].max));
                EXPECT_EQ(std::signbit(got[ch].min), std::signbit(want[ch].min));
                EXPECT_TRUE(got[ch].max == want[ch].max ||
                            (std::isnan(got[ch].max) && std::isnan(want[ch].max)));
                EXPECT_TRUE(got[ch].min == want[ch].min ||
                            (std::isnan(got[ch].min) && std::isnan(want[ch].min)));
                EXPECT_TRUE(got[ch].sum == want[ch].sum ||
                            (std::isnan(got[ch].sum) && std::isnan(want[ch].sum)));
            }
        }
    }
}

// The refresh keeps its time-domain pass for the command-line summary; the
// spectrum's refresh leaves none, and a time-domain refresh keeps the peak
// channel the spectrum found (it has no peak of its own to set).
TEST(RefreshSummary, KeepsItsTimeDomainPassAndThePeakChannel) {
    const MeasurementRecord r = Record(0, Tone(256, 5));
    DisplayState s = Refreshed(r);
    ASSERT_EQ(s.timeExtremesCount, 128);
    const auto again = ScanChannelExtremes(r.samples.data(), 128);
    for (int ch = 0; ch < 4; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(s.timeExtremes[ch].max, again[ch].max);
        EXPECT_EQ(s.timeExtremes[ch].minIndex, again[ch].minIndex);
        EXPECT_EQ(s.timeExtremes[ch].sum, again[ch].sum);
    }
    s.frequencyView = true;
    s.peakChannel = 2;
    RefreshSummary(r, s);
    EXPECT_EQ(s.timeExtremesCount, -1);
    EXPECT_EQ(s.peakChannel, 0);
    s.peakChannel = 2;
    s.frequencyView = false;
    RefreshSummary(r, s);
    EXPECT_EQ(s.peakChannel, 2) << "the time domain sets no peak channel";
    EXPECT_EQ(s.peakIndex, 0);
}

// The peak is the strongest axis's last maximum in the lower half; when that is
// bin 0 the strongest axis with a peak of its own stands in.
TEST(RefreshSummary, SpectralPeakTiesHalfBoundAndFallback) {
    struct Case {
        const char* name;
        double x, y, z;    // constant parts
        bool toneOnY;      // a 5 Hz sine of 1 g on Y
        int peakChannel;   // expected
        std::int32_t peak; // expected bin
    };
    const Case cases[] = {
        // A flat zero record ties at every bin: the last bin up to N / 2 wins,
        // and of three equal axes the last one.
        {"all zero", 0, 0, 0, false, 2, 128},
        // Every axis peaks at bin 0 only: no fallback candidate, p stays 0.
        {"equal DC", 1, 1, 1, false, 2, 0},
        // X's DC is the largest magnitude, so p is 0; Y (bin 5) beats Z (bin
        // 128, magnitude 0) in the fallback.
        {"DC then tone", 1, 0, 0, true, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sample> samples(256);
        for (int i = 0; i < 256; ++i) {
            samples[i] = {c.x, c.y, c.z, 0.0};
            if (c.toneOnY) {
                samples[i].y += std::sin(2 * M_PI * 5 * i / 256.0);
            }
        }
        const DisplayState s = Refreshed(Record(0, samples), true);
        EXPECT_EQ(s.peakChannel, c.peakChannel) << c.name;
        EXPECT_EQ(s.peakIndex, c.peak) << c.name;
        EXPECT_EQ(s.peakFrequency, static_cast<double>(c.peak)) << c.name;
    }
}

TEST(RefreshSummary, ShortSpectralRecordIsPaddedWithZerosAndALongOneUsesOnly256Rows) {
    std::vector<Sample> padded = Tone(100, 3);
    padded.resize(256);
    const auto expected = ComputeSpectrum(padded);
    const MeasurementRecord shortRecord = Record(0, Tone(100, 3));
    EXPECT_EQ(ComputeSpectrum(shortRecord.samples), expected);
    const DisplayState s = Refreshed(shortRecord, true);
    EXPECT_EQ(s.shownCount, 100);

    const MeasurementRecord longRecord = Record(0, Tone(1000, 3));
    const DisplayState l = Refreshed(longRecord, true);
    EXPECT_EQ(l.spectrum.size(), 256u);
    EXPECT_EQ(l.shownCount, 256);
    EXPECT_EQ(l.peakIndex, 3);
}

TEST(RefreshSummary, FrequencyViewIsClearedForOtherRates) {
    const MeasurementRecord r = Record(Downloaded(1, 1), std::vector<Sample>(10));
    DisplayState s;
    s.header = r.header;
    s.frequencyView = true;
    RefreshSummary(r, s);
    EXPECT_FALSE(s.frequencyView);
    EXPECT_EQ(s.shownCount, 10);
}

// The labeler steps a local clock between localtime readings; it must agree
// with localtime across clock changes and midnights, and in zones with odd
// offsets.
TEST(SampleTimeLabeler, AgreesWithLocaltimeAcrossClockChangesAndMidnight) {
    for (const char* zone : {"Europe/Berlin", "Asia/Kathmandu", "America/St_Johns", "UTC"}) {
        const test::ScopedTimeZone tz(zone);
        if (!tz.available()) {
            continue;
        }
        for (const int month : {3, 10}) { // spring forward, fall back
            MeasurementRecord r = Record(Downloaded(7, 1), std::vector<Sample>(1));
            r.header.startMonth = static_cast<std::uint8_t>(month);
            r.header.startDay = month == 3 ? 28 : 24;
            r.header.startHour = 23;
            r.header.startMinute = 0;
            r.header.startSecond = 3;
            const DisplayState s = Refreshed(r);
            SampleTimeLabeler labels(r, s);
            for (std::int64_t i = 0; i < 2 * 24 * 3600 / 7; ++i) {
                ASSERT_EQ(labels.Label(i), SampleTimeLabel(r, s, i)) << zone << " i=" << i;
            }
        }
    }
}

// Both clock changes of a year in Berlin, crossed at millisecond, second,
// minute and hour intervals, in time order and in random order.
TEST(SampleTimeLabeler, StepsAcrossBothClockChangesAtEveryInterval) {
    const test::ScopedTimeZone tz("Europe/Berlin");
    if (!tz.available()) {
        GTEST_SKIP() << "no zone rules for Europe/Berlin";
    }
    struct Case {
        std::uint16_t rateCode;
        std::time_t lead; // seconds from the start to the change
        std::int64_t count;
    };
    const Case cases[] = {
        {Downloaded(1, 0), 2, 4000},        // 1 ms
        {Downloaded(250, 0), 3, 40},        // 250 ms
        {Downloaded(1, 1), 4000, 7200},     // 1 s
        {Downloaded(1, 2), 3 * 3600, 400},  // 1 min
        {Downloaded(1, 3), 48 * 3600, 100}, // 1 h
    };
    for (const std::time_t change : {test::kBerlinSpringForward2026, test::kBerlinFallBack2026}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rateCode);
            const MeasurementRecord r = Record(c.rateCode, std::vector<Sample>(c.count));
            DisplayState s = Refreshed(r);
            s.startTime = change - c.lead;
            SampleTimeLabeler inOrder(r, s);
            for (std::int64_t i = 0; i < c.count; ++i) {
                ASSERT_EQ(inOrder.Label(i), SampleTimeLabel(r, s, i))
                    << c.rateCode << " change " << change << " i=" << i;
            }
            SampleTimeLabeler anyOrder(r, s);
            std::mt19937 rng(static_cast<std::uint32_t>(c.count));
            std::uniform_int_distribution<std::int64_t> at(0, c.count - 1);
            for (int k = 0; k < 500; ++k) {
                const std::int64_t i = at(rng);
                ASSERT_EQ(anyOrder.Label(i), SampleTimeLabel(r, s, i))
                    << c.rateCode << " change " << change << " i=" << i;
            }
        }
    }
}

TEST(QMDoc, ReplaceRecordComputesTheSpectrumShowsTheGraphAndRefreshes) {
    CQMDoc doc;
    int replaced = 0;
    QObject::connect(&doc, &CQMDoc::recordReplaced, [&] { ++replaced; });
    doc.ReplaceRecord(Record(0, Tone(256, 9)));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(doc.display().displayMode, DisplayMode::Graph);
    EXPECT_EQ(doc.display().spectrum.size(), 256u);
    EXPECT_EQ(doc.display().shownCount, 128);
    doc.ReplaceRecord(Record(Downloaded(1, 1), std::vector<Sample>(3)));
    EXPECT_TRUE(doc.display().spectrum.empty());
}

} // namespace
} // namespace quiver
