// The burst history of the repeated spectral reading: its average and peak hold
// agree with the analysis of the captures joined into one record (what "Save
// captures..." writes), the waterfall keeps the newest 60, and the joined record
// keeps its readings only when every capture had them.
#include "analysis/Bursts.h"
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
    const MeasurementRecord captures[] = {Capture(16, 400, 1), Capture(16, 800, 3),
                                          Capture(40, 200, 5)};
    for (const MeasurementRecord& c : captures) {
        ASSERT_TRUE(history.Add(c, Analysed(c)));
    }
    ASSERT_EQ(history.count(), 3u);

    const MeasurementRecord joined = history.Captures();
    EXPECT_EQ(joined.samples.size(), 3 * kCaptureSamples);
    EXPECT_EQ(joined.header.sampleCount, 3 * kCaptureSamples);
    EXPECT_EQ(joined.header.startSecond, 1) << "the start time of the first capture";
    EXPECT_EQ(joined.readings.size(), 3 * kCaptureSamples);

    const AnalysisResult whole = Analysed(joined);
    ASSERT_EQ(whole.captures, 3u);
    ASSERT_TRUE(whole.peakHold);
    const BurstSpectra average = history.Average();
    const BurstSpectra& hold = history.PeakHold();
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
    // The 16 Hz line: peak hold from the strongest capture, the average of the
    // densities the mean of the three.
    const std::vector<double> one = Analysed(captures[0]).psd[0];
    const std::vector<double> two = Analysed(captures[1]).psd[0];
    const std::vector<double> three = Analysed(captures[2]).psd[0];
    EXPECT_DOUBLE_EQ(hold.psd[0][16], two[16]);
    EXPECT_NEAR(average.psd[0][16], (one[16] + two[16] + three[16]) / 3, 1e-12 * two[16]);
    EXPECT_NEAR(hold.amplitude[0][16], 0.8, 0.8 * 0.01) << "Hann at a bin centre";
}

TEST(BurstHistory, WaterfallKeepsTheNewestSixtyAndReadingsNeedEveryCapture) {
    BurstHistory history;
    for (int i = 0; i < 65; ++i) {
        const MeasurementRecord c = Capture(8 + i % 40, 400, i % 60, i != 30);
        ASSERT_TRUE(history.Add(c, Analysed(c)));
    }
    EXPECT_EQ(history.count(), 65u);
    ASSERT_EQ(history.Recent().size(), BurstHistory::kWaterfallDepth);
    // The newest first: burst 64 has its tone at 8 + 64 % 40 = 32 Hz.
    const std::vector<double>& newest = history.Recent().front().amplitude[0];
    EXPECT_EQ(std::max_element(newest.begin() + 1, newest.end()) - newest.begin(), 32);
    EXPECT_TRUE(history.Captures().readings.empty()) << "capture 30 had none";
    EXPECT_EQ(history.Captures().samples.size(), 65 * kCaptureSamples);

    // A capture that is not 256 samples, or of other bins, is refused.
    MeasurementRecord shorter = Capture(16, 400, 0);
    shorter.samples.pop_back();
    EXPECT_FALSE(history.Add(shorter, Analysed(Capture(16, 400, 0))));
    AnalysisResult otherBins = Analysed(Capture(16, 400, 0));
    otherBins.frequencyHz.pop_back();
    EXPECT_FALSE(history.Add(Capture(16, 400, 0), otherBins));
    EXPECT_EQ(history.count(), 65u);

    history.Reset();
    EXPECT_EQ(history.count(), 0u);
    EXPECT_TRUE(history.Average().psd[0].empty());
    EXPECT_TRUE(history.Captures().samples.empty());
}

} // namespace
} // namespace quiver
