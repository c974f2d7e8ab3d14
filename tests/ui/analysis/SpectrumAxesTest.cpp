// The pure builders of the spectrum plot: the axes (automatic, zoomed, on
// logarithmic scales), the curves chosen from a result or the captures, the
// axis labels, the cursor readout, the harmonic marks and the peak near the
// pointer.
#include "ui/analysis/SpectrumAxes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quiver {
namespace {

std::vector<double> Bins(std::size_t n, double df = 1.0) {
    std::vector<double> f(n);
    for (std::size_t k = 0; k < n; ++k) {
        f[k] = static_cast<double>(k) * df;
    }
    return f;
}

TEST(SpectrumAxes, RangesFollowTheCurvesTheZoomAndTheScale) {
    const std::vector<double> f = Bins(129);
    std::vector<double> level(129, 1e-4);
    level[16] = 0.5;
    level[0] = 2.0; // DC: outside a logarithmic frequency axis
    const std::vector<PlotCurve> curves = {{QStringLiteral("X"), Qt::red, level, false}};

    SpectrumAxes a = BuildSpectrumAxes(f, curves, false, true);
    EXPECT_EQ(a.firstBin, 0u);
    EXPECT_EQ(a.frequency.high, 128.0);
    EXPECT_EQ(a.level.high, 10.0) << "the decade above DC's 2";
    EXPECT_DOUBLE_EQ(a.level.low, 1e-4);

    a = BuildSpectrumAxes(f, curves, true, true);
    EXPECT_EQ(a.firstBin, 1u);
    EXPECT_TRUE(a.frequency.log);
    EXPECT_EQ(a.frequency.low, 1.0);
    EXPECT_EQ(a.level.high, 1.0) << "DC left out";

    a = BuildSpectrumAxes(f, curves, false, false);
    EXPECT_EQ(a.level.low, 0.0);
    EXPECT_DOUBLE_EQ(a.level.high, 2.0 * 1.05);

    // Zoomed: the levels of the frequencies on screen decide the level range.
    a = BuildSpectrumAxes(f, curves, false, true, AxisZoom{10, 20});
    EXPECT_EQ(a.frequency.low, 10.0);
    EXPECT_EQ(a.level.high, 1.0);
    // A zoom a log axis cannot show is left out.
    a = BuildSpectrumAxes(f, curves, true, true, AxisZoom{-5, 20});
    EXPECT_EQ(a.frequency.low, 1.0);

    // Zooming about a point keeps it in place, on a log axis by decades.
    const PlotAxis log{1.0, 100.0, true};
    const AxisZoom z = ZoomAbout(log, 0.5, 0.5);
    EXPECT_NEAR(z.low, std::sqrt(10.0), 1e-12);
    EXPECT_NEAR(z.high, std::sqrt(1000.0), 1e-12);
    const AxisZoom moved = PanBy(log, 0.5);
    EXPECT_NEAR(moved.low, 10.0, 1e-12);
    EXPECT_NEAR(moved.high, 1000.0, 1e-12);
    const AxisZoom between = RangeBetween(PlotAxis{0, 100, false}, 0.6, 0.2);
    EXPECT_NEAR(between.low, 20.0, 1e-12);
    EXPECT_NEAR(between.high, 60.0, 1e-12);
}

TEST(SpectrumAxes, CurvesComeFromTheAverageOrTheResultInTheUnitAsked) {
    AnalysisResult result;
    result.units = AccelerationUnit::G;
    result.frequencyHz = Bins(3);
    for (std::size_t a = 0; a < 3; ++a) {
        result.amplitude[a] = {0.0, 1.0, 0.5};
        result.psd[a] = {0.0, 2.0, 1.0};
    }
    SpectrumInput in;
    in.result = &result;
    in.units = AccelerationUnit::MetersPerSecondSquared;
    SpectrumCurves c = ChooseSpectrumCurves(in);
    EXPECT_NEAR(c.levels[0][1], 9.80665, 1e-12);
    EXPECT_EQ(c.levelLabel, QStringLiteral("m/s² (peak)"));
    EXPECT_FALSE(c.havePeaks);
    in.kind = SpectrumKind::Density;
    c = ChooseSpectrumCurves(in);
    EXPECT_NEAR(c.levels[0][1], 2 * 9.80665 * 9.80665, 1e-9);
    EXPECT_EQ(c.levelLabel, QStringLiteral("(m/s²)²/Hz"));
    EXPECT_EQ(LevelAxisLabel(SpectrumKind::Amplitude, AccelerationUnit::G),
              QStringLiteral("g (peak)"));
    EXPECT_EQ(LevelAxisLabel(SpectrumKind::Density, AccelerationUnit::G), QStringLiteral("g²/Hz"));

    // With captures, Average takes their average and Peak hold their maxima.
    BurstHistory bursts;
    AnalysisResult one = result;
    bursts.Add(one, 0);
    for (std::size_t a = 0; a < 3; ++a) {
        one.amplitude[a] = {0.0, 3.0, 0.5};
        one.psd[a] = {0.0, 18.0, 1.0};
    }
    bursts.Add(one, 2000);
    in.kind = SpectrumKind::Amplitude;
    in.units = AccelerationUnit::G;
    in.bursts = &bursts;
    in.average = true;
    in.peakHold = true;
    c = ChooseSpectrumCurves(in);
    EXPECT_EQ(c.averaged, 2u);
    EXPECT_NEAR(c.levels[0][1], std::sqrt(5.0), 1e-12) << "root mean square amplitude";
    ASSERT_TRUE(c.havePeaks);
    EXPECT_EQ(c.peaks[0][1], 3.0);
    in.average = false;
    in.peakHold = false;
    c = ChooseSpectrumCurves(in);
    EXPECT_EQ(c.levels[0][1], 1.0) << "the latest result";
    EXPECT_FALSE(c.havePeaks);
    in.result = nullptr;
    EXPECT_TRUE(ChooseSpectrumCurves(in).empty());
}

TEST(SpectrumAxes, CursorsHarmonicsAndPeaks) {
    const std::vector<double> f = Bins(129);
    std::vector<double> x(129, 0.01);
    x[16] = 0.5;
    x[40] = 0.25;
    const std::vector<PlotCurve> curves = {{QStringLiteral("X"), Qt::red, x, false}};
    const auto r = ReadCursors(f, curves, {16, 40}, SpectrumKind::Amplitude);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->deltaHz, 24.0);
    EXPECT_NEAR(*r->ratioDb[0], -6.0206, 1e-4);
    const auto d = ReadCursors(f, curves, {16, 40}, SpectrumKind::Density);
    EXPECT_NEAR(*d->ratioDb[0], -3.0103, 1e-4) << "10·log10 for a density";
    EXPECT_FALSE(ReadCursors(f, curves, {16, std::nullopt}, SpectrumKind::Amplitude));
    EXPECT_FALSE(ReadCursors(f, curves, {16, 200}, SpectrumKind::Amplitude));

    EXPECT_EQ(HarmonicFrequencies(16, 128), (std::vector<double>{32, 48, 64, 80, 96, 112, 128}));
    EXPECT_EQ(HarmonicFrequencies(50, 128), (std::vector<double>{100}));
    EXPECT_TRUE(HarmonicFrequencies(0, 128).empty());

    EXPECT_EQ(NearestBin(f, 15.4), std::optional<std::size_t>(15));
    EXPECT_EQ(NearestBin(f, 15.6), std::optional<std::size_t>(16));
    EXPECT_EQ(NearestBin(f, -3), std::optional<std::size_t>(0));
    EXPECT_EQ(NearestBin(f, 400), std::optional<std::size_t>(128));
    EXPECT_EQ(PeakNear(x, 36, 8), std::optional<std::size_t>(40));
    EXPECT_EQ(PeakNear(x, 20, 8), std::optional<std::size_t>(16));
    EXPECT_EQ(PeakNear(x, 1, 2), std::optional<std::size_t>(1)) << "no peak: the largest there";
}

} // namespace
} // namespace quiver
