// The analysis of whole records: statistics, which samples feed the spectra
// (readings or samples, the gap-free run, the captures of a spectral record),
// the options' limits.
#include "analysis/Analysis.h"
#include "analysis/HighPass.h"
#include "analysis/Welch.h"
#include "document/Readings.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quiver {
namespace {

constexpr double kSpectralInterval = 1.0 / 256;

// A record of readings in mg, their samples converted as the logger does.
MeasurementRecord FromReadings(std::uint16_t rateCode, const std::vector<Reading>& readings) {
    std::vector<Sample> samples;
    for (const Reading& r : readings) {
        samples.push_back(SampleOfReading(r));
    }
    MeasurementRecord record = test::MakeRecord(rateCode, {2026, 1, 15, 9, 30, 0}, samples);
    record.readings = readings;
    return record;
}

// An X tone of `mg` (a multiple of 4) at `hz`, Y and Z still.
std::vector<Reading> ToneReadings(std::size_t n, double fs, double hz, double mg) {
    std::vector<Reading> r(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = mg * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / fs);
        r[i] = {static_cast<std::int16_t>(std::lround(v / 4) * 4), 0, 1000};
    }
    return r;
}

TEST(AxesSource, ReadInBlocksGivesTheFiguresOfTheWholeAxes) {
    // Readings and samples, a length that is no whole number of the blocks
    // read, and enough segments for the estimate to be shared among threads:
    // every figure is the same, bit for bit, as over a copy of each axis.
    const std::size_t n = 2 * 16 * WelchEstimator::kSegmentsPerThread + 4099;
    std::vector<Reading> readings(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        readings[i] = {static_cast<std::int16_t>(std::lround(100 * std::sin(t / 7)) * 4),
                       static_cast<std::int16_t>(std::lround(60 * std::cos(t / 3)) * 4),
                       static_cast<std::int16_t>(1000 + (i % 13) * 4)};
    }
    MeasurementRecord withReadings = FromReadings(50u << 2, readings);
    MeasurementRecord withSamples = withReadings;
    withSamples.readings.clear();
    for (const MeasurementRecord* record : {&withReadings, &withSamples}) {
        SCOPED_TRACE(record->readings.empty() ? "samples" : "readings");
        const std::vector<AxisStatistics> stats =
            ComputeChannelStatistics(AxesSource(*record, 0, 4));
        const AxesSource axes(*record, 0, 3);
        const WelchParams params{20.0, 32, 16, WindowKind::Hann, true};
        const std::vector<WelchResult> welch = Welch(axes, 5, n - 5, params);
        ASSERT_EQ(stats.size(), 4u);
        ASSERT_EQ(welch.size(), 3u);
        for (int axis = 0; axis < 4; ++axis) {
            SCOPED_TRACE(axis);
            const AxisSeries series = AxisSeriesOf(*record, axis);
            const AxisStatistics whole =
                ComputeAxisStatistics(series.values, series.size, series.stride);
            const AxisStatistics& s = stats[static_cast<std::size_t>(axis)];
            EXPECT_EQ(s.mean, whole.mean);
            EXPECT_EQ(s.rms, whole.rms);
            EXPECT_EQ(s.acRms, whole.acRms);
            EXPECT_EQ(s.peak, whole.peak);
            EXPECT_EQ(s.acPeak, whole.acPeak);
            EXPECT_EQ(s.peakToPeak, whole.peakToPeak);
            EXPECT_EQ(s.crest, whole.crest);
            const AxisStatistics alone = ComputeChannelStatistics(AxesSource(*record, axis, 1))[0];
            EXPECT_EQ(alone.acRms, whole.acRms);
            EXPECT_EQ(alone.crest, whole.crest);
            if (axis == 3) {
                continue;
            }
            const WelchResult w =
                Welch(series.values + 5 * series.stride, n - 5, params, series.stride);
            const WelchResult& read = welch[static_cast<std::size_t>(axis)];
            EXPECT_EQ(read.segments, w.segments);
            EXPECT_EQ(read.density, w.density);
            EXPECT_EQ(read.spectrum, w.spectrum);
            EXPECT_EQ(read.peakDensity, w.peakDensity);
        }
    }
}

TEST(AxisStatistics, KnownSignals) {
    const struct {
        std::vector<double> x;
        double mean, rms, acRms, peak, acPeak, peakToPeak;
        std::optional<double> crest;
    } cases[] = {
        {{1, -1, 1, -1}, 0, 1, 1, 1, 1, 2, 1.0},
        {{0, 0, 0, 4}, 1, 2, std::sqrt(3.0), 4, 3, 4, 3 / std::sqrt(3.0)},
        // Gravity in the peak, not in the AC peak: crest is AC peak / AC RMS.
        {{-2, -3}, -2.5, std::sqrt(6.5), 0.5, 3, 0.5, 1, 1.0},
        {{1, 1.5, 0.5, 1}, 1, std::sqrt(1.125), std::sqrt(0.125), 1.5, 0.5, 1, std::sqrt(2.0)},
        // A constant has no AC part and so no crest factor, even where its mean
        // is not exactly the value.
        {std::vector<double>(3, 0.01), 0.01, 0.01, 0, 0.01, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)) << ": first value "
                                        << c.x[0] << ", " << c.x.size() << " values");
        const AxisStatistics s = ComputeAxisStatistics(c.x.data(), c.x.size());
        EXPECT_NEAR(s.acPeak, c.acPeak, 1e-15);
        EXPECT_NEAR(s.mean, c.mean, 1e-15);
        EXPECT_NEAR(s.rms, c.rms, 1e-15);
        EXPECT_NEAR(s.acRms, c.acRms, 1e-15);
        EXPECT_EQ(s.peak, c.peak);
        EXPECT_EQ(s.peakToPeak, c.peakToPeak);
        ASSERT_EQ(s.crest.has_value(), c.crest.has_value());
        if (c.crest) {
            EXPECT_NEAR(*s.crest, *c.crest, 1e-15);
        }
    }
}

TEST(AxisStatistics, LongSumsKeepTheirDigits) {
    // 0.1 is not exact in binary; ten million of them summed plainly drift in
    // the tenth digit.
    const std::vector<double> x(10'000'000, 0.1);
    EXPECT_NEAR(AccurateSum(x.data(), x.size()), 1e6, 1e-8);
}

TEST(GapFreeRun, TheLongestRunOfPositionsSteppingByOne) {
    const struct {
        std::vector<std::int32_t> positions;
        std::size_t first, last;
    } cases[] = {
        {{}, 0, 0},           {{7}, 0, 0},          {{0, 1, 2, 5, 6}, 0, 2},
        {{0, 2, 3, 4}, 1, 3}, {{0, 1, 5, 6}, 0, 1}, // the first of equal runs
        {{0, 0, 1, 2}, 1, 3},                       // a repeated position is a gap
        {{3, 2, 1}, 0, 0},                          // going back is a gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        const SampleRun run = LongestGapFreeRun(c.positions);
        EXPECT_EQ(run.first, c.first) << ::testing::PrintToString(c.positions);
        EXPECT_EQ(run.last, c.last) << ::testing::PrintToString(c.positions);
    }
}

TEST(AnalyzeRecord, FullResolutionKeepsAToneTheHundredthsLose) {
    // A 16 Hz tone of 8 mg reads 0.00 g in every sample; the readings keep it.
    MeasurementRecord record = FromReadings(0, ToneReadings(256, 256.0, 16.0, 8.0));
    AnalysisResult r;
    ASSERT_EQ(AnalyzeRecord(record, kSpectralInterval, {}, r), AnalysisStatus::Ok);
    EXPECT_TRUE(r.fullResolution);
    EXPECT_NEAR(r.axes[0].statistics.peak, 0.008, 1e-15);
    EXPECT_GT(r.amplitude[0][16], 0.006);
    EXPECT_NEAR(r.axes[2].statistics.mean, 1.0, 1e-15);
    EXPECT_NEAR(r.axes[3].statistics.peak, std::sqrt(1.0 + 0.008 * 0.008), 1e-12)
        << "the vector sum comes from the readings too";

    record.readings.clear();
    ASSERT_EQ(AnalyzeRecord(record, kSpectralInterval, {}, r), AnalysisStatus::Ok);
    EXPECT_FALSE(r.fullResolution);
    EXPECT_EQ(r.axes[0].statistics.peak, 0.0);
    EXPECT_EQ(r.amplitude[0][16], 0.0);

    AnalysisOptions si;
    si.units = AccelerationUnit::MetersPerSecondSquared;
    ASSERT_EQ(AnalyzeRecord(record, kSpectralInterval, si, r), AnalysisStatus::Ok);
    EXPECT_DOUBLE_EQ(r.axes[2].statistics.mean, 9.80665);
}

TEST(AnalyzeRecord, ASpectralRecordAveragesItsCapturesAndHoldsTheirPeaks) {
    // Three captures: 100 mg, 300 mg, 100 mg at 32 Hz. The segment and overlap
    // asked for do not apply: each capture is one segment.
    std::vector<Reading> readings;
    for (const double mg : {100.0, 300.0, 100.0}) {
        const auto capture = ToneReadings(256, 256.0, 32.0, mg);
        readings.insert(readings.end(), capture.begin(), capture.end());
    }
    readings.push_back({4, 4, 1000}); // a trailing sample that fills no capture
    const MeasurementRecord record = FromReadings(0, readings);
    AnalysisOptions o;
    o.segment = 100;
    o.overlap = 0.75;
    o.window = WindowKind::FlatTop;
    AnalysisResult r;
    ASSERT_EQ(AnalyzeRecord(record, kSpectralInterval, o, r), AnalysisStatus::Ok);
    EXPECT_EQ(r.captures, 3u);
    EXPECT_EQ(r.segments, 3u);
    EXPECT_EQ(r.segment, 256u);
    EXPECT_EQ(r.overlap, 0.0);
    ASSERT_TRUE(r.peakHold);
    ASSERT_EQ(r.frequencyHz.size(), 129u);
    EXPECT_NEAR(r.peakAmplitude[0][32], 0.300, 0.300 * 0.01);
    const double each = r.peakPsd[0][32] / 9; // the 100 mg capture's share
    EXPECT_NEAR(r.psd[0][32], (1 + 9 + 1) / 3.0 * each, each * 0.05);
    EXPECT_NEAR(r.amplitude[0][32], std::sqrt((0.01 + 0.09 + 0.01) / 3), 0.002);
    EXPECT_EQ(r.run.last, 768u) << "the statistics and the run take every sample";

    // One capture has nothing to hold.
    const MeasurementRecord single = FromReadings(0, ToneReadings(256, 256.0, 32.0, 100.0));
    ASSERT_EQ(AnalyzeRecord(single, kSpectralInterval, {}, r), AnalysisStatus::Ok);
    EXPECT_EQ(r.captures, 1u);
    EXPECT_FALSE(r.peakHold);
}

TEST(AnalyzeRecord, MotionDetectionGapsLimitTheSpectraButNotTheStatistics) {
    std::vector<Reading> readings = ToneReadings(300, 10.0, 1.0, 200.0);
    readings[0] = {4000, 0, 1000}; // outside the longest run
    MeasurementRecord record = FromReadings((100 << 2) | 0, readings);
    record.header.recordFlags = 1;
    for (std::int32_t i = 0; i < 300; ++i) {
        record.samplePositions.push_back(i < 50 ? i : i + 10);
    }
    AnalysisResult r;
    ASSERT_EQ(AnalyzeRecord(record, 0.1, {}, r), AnalysisStatus::Ok);
    EXPECT_EQ(r.run.first, 50u);
    EXPECT_EQ(r.run.last, 299u);
    EXPECT_EQ(r.segment, 250u) << "min(256, the run)";
    EXPECT_NEAR(r.axes[0].statistics.peak, 4.0, 1e-15);

    AnalysisOptions o;
    o.segment = 251;
    EXPECT_EQ(AnalyzeRecord(record, 0.1, o, r), AnalysisStatus::BadSegment)
        << "longer than the run, though not than the record";
    record.isRealTime = 1; // a live reading has no gaps to look for
    EXPECT_EQ(AnalyzeRecord(record, 0.1, o, r), AnalysisStatus::Ok);
}

AnalysisOptions Segment(std::size_t n) {
    AnalysisOptions o;
    o.segment = n;
    return o;
}
AnalysisOptions Overlap(double f) {
    AnalysisOptions o;
    o.overlap = f;
    return o;
}
AnalysisOptions Band(double low, double high) {
    AnalysisOptions o;
    o.band = BandLimits{low, high};
    return o;
}

TEST(AnalyzeRecord, OptionsOutsideTheirLimitsAndUnusableRecords) {
    const MeasurementRecord record = FromReadings((10 << 2) | 0, ToneReadings(1000, 100.0, 5, 40));
    const struct {
        const char* what;
        AnalysisOptions options;
        AnalysisStatus status;
    } cases[] = {
        {"segment of the whole record", Segment(1000), AnalysisStatus::Ok},
        {"segment past the record", Segment(1001), AnalysisStatus::BadSegment},
        {"overlap 1", Overlap(1.0), AnalysisStatus::BadOverlap},
        {"negative overlap", Overlap(-0.1), AnalysisStatus::BadOverlap},
        {"overlap NaN", Overlap(std::nan("")), AnalysisStatus::BadOverlap},
        {"band up to Nyquist", Band(0.1, 50.0), AnalysisStatus::Ok},
        {"band past Nyquist", Band(1.0, 50.5), AnalysisStatus::BadBand},
        {"band from 0", Band(0.0, 10.0), AnalysisStatus::BadBand},
        {"band reversed", Band(10.0, 5.0), AnalysisStatus::BadBand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisResult r;
        EXPECT_EQ(AnalyzeRecord(record, 0.01, c.options, r), c.status) << c.what;
    }
    AnalysisResult r;
    EXPECT_EQ(AnalyzeRecord(MeasurementRecord{}, 1.0, {}, r), AnalysisStatus::NoSamples);
    EXPECT_EQ(AnalyzeRecord(record, 0.0, {}, r), AnalysisStatus::NoSampleRate);
}

TEST(AnalyzeRecord, TheWorkBoundRefusesPastTheLargestOverlapItNames) {
    const struct {
        std::size_t analysed, segment;
        double largest; // the largest overlap allowed
        bool tight;     // a ten-thousandth more is refused
    } cases[] = {
        {100000, 65536, 0.9945, true}, // hop 356: 97 segments of 65536 fit 64 x 100000
        {100000, 256, 0.9843, false},  // hop 4: 252 points, 0.9844 gives no more
        {1000, 1000, 0.9990, false},   // one segment whatever the overlap
        {1000, 100, 0.9800, false},    // hop 2: 451 segments of 100 fit 64 x 1000
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.analysed << " samples, segment " << c.segment);
        const double largest = LargestOverlapAllowed(c.analysed, c.segment);
        EXPECT_NEAR(largest, c.largest, 1e-12);
        const auto points = [&](double overlap) {
            return static_cast<std::size_t>(std::floor(overlap * static_cast<double>(c.segment)));
        };
        EXPECT_TRUE(WithinWorkBudget(c.analysed, c.segment, points(largest)));
        EXPECT_EQ(WithinWorkBudget(c.analysed, c.segment, points(largest + 1e-4)), !c.tight);
    }
    EXPECT_EQ(WorkBudgetSentence(100000, 65536),
              "This overlap makes more transform work than allowed (64 x samples x "
              "log2(segment)): for a segment of 65536 points over 100000 samples the largest "
              "overlap allowed is 0.9945.");
    // The analysis refuses before it starts; inside the bound nothing changes.
    const MeasurementRecord record = FromReadings((10 << 2) | 0, ToneReadings(2000, 100.0, 5, 40));
    AnalysisOptions o = Segment(1000);
    o.overlap = 0.999;
    AnalysisResult r;
    EXPECT_EQ(AnalyzeRecord(record, 0.01, o, r), AnalysisStatus::TooMuchWork);
    o.overlap = LargestOverlapAllowed(2000, 1000);
    EXPECT_EQ(AnalyzeRecord(record, 0.01, o, r), AnalysisStatus::Ok);
    EXPECT_LE(r.segments * r.segment, 64u * 2000);
}

TEST(AnalyzeRecord, TheHighPassWeightsTheDensityBeforeTheIntegration) {
    const struct {
        double hz, corner, gain;
    } cases[] = {{10, 10, 0.5}, {20, 10, 16.0 / 17}, {5, 10, 1.0 / 17}, {0, 10, 0}, {7, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, corner " << c.corner);
        EXPECT_NEAR(HighPassPowerGain(c.hz, c.corner), c.gain, 1e-15);
    }
    const MeasurementRecord record =
        FromReadings((10 << 2) | 0, ToneReadings(2000, 100.0, 10, 400));
    AnalysisOptions o = Segment(100);
    AnalysisResult plain;
    AnalysisResult filtered;
    ASSERT_EQ(AnalyzeRecord(record, 0.01, o, plain), AnalysisStatus::Ok);
    o.highPassHz = 10;
    ASSERT_EQ(AnalyzeRecord(record, 0.01, o, filtered), AnalysisStatus::Ok);
    EXPECT_EQ(filtered.highPassHz, 10);
    // A tone at the corner loses half its power: its velocity by sqrt(2).
    EXPECT_NEAR(*filtered.axes[0].band.velocityRmsMmS / *plain.axes[0].band.velocityRmsMmS,
                std::sqrt(0.5), 0.01);
    EXPECT_EQ(filtered.psd[0], plain.psd[0]) << "the spectra are left as they are";
    EXPECT_NEAR(*plain.axes[0].band.velocityPeakSineMmS,
                std::sqrt(2.0) * *plain.axes[0].band.velocityRmsMmS, 1e-12);
    o.highPassHz = 51;
    EXPECT_EQ(AnalyzeRecord(record, 0.01, o, filtered), AnalysisStatus::BadHighPass);
}

TEST(AnalysisSlice, ARangeOfSamplesAndTheCapturesItOverlaps) {
    const MeasurementRecord timed = FromReadings((10 << 2) | 0, ToneReadings(1000, 100.0, 5, 40));
    SampleRun used;
    const MeasurementRecord part = AnalysisSlice(timed, 100, 299, &used);
    EXPECT_EQ(part.samples.size(), 200u);
    EXPECT_EQ(part.readings.size(), 200u);
    EXPECT_EQ(part.header.sampleCount, 200u);
    EXPECT_EQ(part.samples[0].x, timed.samples[100].x);
    EXPECT_EQ(used.first, 100u);
    EXPECT_EQ(used.last, 299u);
    EXPECT_EQ(AnalysisSlice(timed, 900, 5000, &used).samples.size(), 100u) << "clamped";

    // A spectral record: whole captures, with their times.
    MeasurementRecord captures = FromReadings(0, ToneReadings(4 * 256, 256.0, 32, 100));
    captures.captureStartsMs = {0, 2000, 4000, 9000};
    const MeasurementRecord two = AnalysisSlice(captures, 300, 600, &used);
    EXPECT_EQ(used.first, 256u);
    EXPECT_EQ(used.last, 767u);
    EXPECT_EQ(two.captureStartsMs, (std::vector<std::int64_t>{2000, 4000}));
    EXPECT_EQ(CaptureSpacingSeconds(captures), 2.0) << "the median step";
    captures.captureStartsMs.clear();
    EXPECT_EQ(CaptureSpacingSeconds(captures), 2.0) << "unknown times: 2 s";
    EXPECT_FALSE(CaptureSpacingSeconds(AnalysisSlice(captures, 0, 10)).has_value());
}

TEST(AnalyzeRecord, ALiveReadingAtOneSecondHasNoVelocityBand) {
    MeasurementRecord record = FromReadings(1000, ToneReadings(100, 1.0, 0.2, 100));
    record.isRealTime = 1;
    AnalysisResult r;
    ASSERT_EQ(AnalyzeRecord(record, 1.0, {}, r), AnalysisStatus::Ok);
    EXPECT_EQ(r.band.highHz, 0.5);
    for (const AxisAnalysis& a : r.axes) {
        EXPECT_FALSE(a.band.velocityRmsMmS);
        EXPECT_FALSE(a.band.displacementPeakUm);
    }
    AnalysisOptions o;
    o.band = BandLimits{0.1, 0.5};
    ASSERT_EQ(AnalyzeRecord(record, 1.0, o, r), AnalysisStatus::Ok);
    EXPECT_TRUE(r.axes[0].band.velocityRmsMmS);
    EXPECT_FALSE(r.axes[3].band.velocityRmsMmS) << "never for the vector sum";
}

} // namespace
} // namespace quiver
