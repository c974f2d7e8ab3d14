// The burst history of the repeated spectral reading: its average and peak hold
// agree with the analysis of the captures joined into one record (what "Save
// captures..." writes), a reset starts them over while the captures stay, the
// oldest can be dropped, and a burst document gives the same history.
#include "analysis/Bursts.h"
#include "document/CaptureHistory.h"
#include "document/Readings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quiver {
namespace {

// One 256-sample capture at 256 Hz whose X axis is a tone of `mg` milli-g at
// `hz`, taken from readings (multiples of 4 mg) like the logger's.
MeasurementRecord Capture(double hz, double mg, int second, bool readings = true) {
    MeasurementRecord r;
    r.header.rateCode = 0;
    r.header.sampleCount = kCaptureSamples;
    r.header.startSecond = static_cast<std::uint8_t>(second);
    for (std::size_t i = 0; i < kCaptureSamples; ++i) {
        const double v = mg * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 256.0);
        const Reading reading{static_cast<std::int16_t>(4 * std::lround(v / 4)), 8,
                              static_cast<std::int16_t>(1000 + 4 * (i % 3))};
        r.samples.push_back(SampleOfReading(reading));
        if (readings) {
            r.readings.push_back(reading);
        }
    }
    return r;
}

AnalysisResult Analysed(const MeasurementRecord& r) {
    AnalysisResult result;
    EXPECT_EQ(AnalyzeRecord(r, 1.0 / 256.0, AnalysisOptions{}, result), AnalysisStatus::Ok);
    return result;
}

TEST(BurstHistory, AverageAndPeakHoldAreThoseOfTheJoinedCaptures) {
    BurstHistory history;
    CaptureHistory kept;
    const MeasurementRecord captures[] = {Capture(16, 400, 1), Capture(16, 800, 3),
                                          Capture(40, 200, 5)};
    std::int64_t ms = 1000;
    for (const MeasurementRecord& c : captures) {
        ASSERT_TRUE(history.Add(Analysed(c), ms));
        kept.Append({c.header, ms, c.samples, c.readings});
        ms += 2000;
    }
    ASSERT_EQ(history.count(), 3u);
    ASSERT_EQ(history.averaged(), 3u);

    const MeasurementRecord joined = kept.AsRecord();
    const AnalysisResult whole = Analysed(joined);
    ASSERT_EQ(whole.captures, 3u);
    ASSERT_TRUE(whole.peakHold);
    const BurstSpectra average = history.Average();
    const BurstSpectra hold = history.PeakHold();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double scale =
            *std::max_element(whole.peakPsd[axis].begin(), whole.peakPsd[axis].end());
        for (std::size_t k = 0; k < whole.frequencyHz.size(); ++k) {
            EXPECT_NEAR(average.psd[axis][k], whole.psd[axis][k], 1e-12 * scale);
            EXPECT_NEAR(average.amplitude[axis][k], whole.amplitude[axis][k], 1e-12);
            EXPECT_NEAR(hold.psd[axis][k], whole.peakPsd[axis][k], 1e-12 * scale);
            EXPECT_NEAR(hold.amplitude[axis][k], whole.peakAmplitude[axis][k], 1e-12);
        }
    }
    EXPECT_NEAR(hold.amplitude[0][16], 0.8, 0.8 * 0.01) << "Hann at a bin centre";

    // The same captures read back from the joined record: the same history,
    // each capture at its time.
    BurstHistory reread;
    ASSERT_TRUE(BurstsOfRecord(joined, 0, WindowKind::Hann, reread));
    ASSERT_EQ(reread.count(), 3u);
    EXPECT_EQ(reread.captures()[2].startMs, 5000);
    EXPECT_NEAR(reread.Average().psd[0][16], average.psd[0][16], 1e-12 * average.psd[0][16]);
    // Without times, 2 s steps from the header's start.
    MeasurementRecord untimed = joined;
    untimed.captureStartsMs.clear();
    ASSERT_TRUE(BurstsOfRecord(untimed, 7000, WindowKind::Hann, reread));
    EXPECT_EQ(reread.captures()[1].startMs, 9000);
    MeasurementRecord partial = joined;
    partial.samples.pop_back();
    EXPECT_FALSE(BurstsOfRecord(partial, 0, WindowKind::Hann, reread));
}

TEST(BurstHistory, ResetStartsTheAverageOverAndDropsForgetTheOldest) {
    BurstHistory history;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(history.Add(Analysed(Capture(16, 400.0 * (i + 1), i)), i * 2000));
    }
    history.ResetAverage();
    EXPECT_EQ(history.count(), 5u) << "the captures stay";
    EXPECT_EQ(history.averaged(), 0u);
    EXPECT_TRUE(history.Average().psd[0].empty());
    ASSERT_TRUE(history.Add(Analysed(Capture(16, 200, 11)), 12000));
    EXPECT_EQ(history.averaged(), 1u);
    EXPECT_NEAR(history.PeakHold().amplitude[0][16], 0.2, 0.2 * 0.02);

    history.DropOldest(2);
    EXPECT_EQ(history.count(), 4u);
    EXPECT_EQ(history.captures().front().startMs, 4000);
    EXPECT_EQ(history.averaged(), 1u);
    history.DropOldest(10);
    EXPECT_EQ(history.count(), 0u);

    // A capture of other bins is refused.
    ASSERT_TRUE(history.Add(Analysed(Capture(16, 400, 0)), 0));
    AnalysisResult otherBins = Analysed(Capture(16, 400, 0));
    otherBins.frequencyHz.pop_back();
    EXPECT_FALSE(history.Add(otherBins, 0));
    EXPECT_EQ(history.count(), 1u);
}

} // namespace
} // namespace quiver
