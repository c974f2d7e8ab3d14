// Windows, transforms and Welch spectra against known answers: exact window
// weights, a direct DFT, pure tones at and between bins, white noise, and the
// amplitude accuracy of the flat-top window.
#include "analysis/Peaks.h"
#include "analysis/RealFft.h"
#include "analysis/Vibration.h"
#include "analysis/Welch.h"
#include "analysis/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace quiver {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<double> Tone(std::size_t n, double fs, double hz, double amplitude,
                         double phase = 0.3) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = amplitude * std::sin(2 * kPi * hz * static_cast<double>(i) / fs + phase);
    }
    return x;
}

TEST(Windows, PeriodicWeightsMatchTheirDefinitions) {
    // Eight points of each window, from their closed forms.
    const std::vector<double> hann = {0.0, 0.14644660940672627, 0.5, 0.8535533905932737,
                                      1.0, 0.8535533905932737,  0.5, 0.14644660940672627};
    const std::vector<double> flatTop = {-4.2105100000000128e-04, -2.6872193286334545e-02,
                                         -5.4736840000000002e-02, 4.4413535728633452e-01,
                                         1.0000000030000000e+00,  4.4413535728633452e-01,
                                         -5.4736840000000002e-02, -2.6872193286334545e-02};
    const struct {
        WindowKind kind;
        std::vector<double> expected;
    } cases[] = {
        {WindowKind::Rectangular, std::vector<double>(8, 1.0)},
        {WindowKind::Hann, hann},
        {WindowKind::FlatTop, flatTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        const std::vector<double> w = MakeWindow(c.kind, 8);
        ASSERT_EQ(w.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_NEAR(w[i], c.expected[i], 1e-16) << WindowName(c.kind) << " point " << i;
        }
    }
    // An odd length has no centre point of weight 1 in the periodic form.
    const std::vector<double> odd = MakeWindow(WindowKind::FlatTop, 7);
    EXPECT_NEAR(odd[3], 7.8087391493877001e-01, 1e-15);
    EXPECT_NEAR(odd[4], odd[3], 1e-15);
    EXPECT_EQ(MakeWindow(WindowKind::Hann, 1), std::vector<double>{1.0});
    EXPECT_TRUE(MakeWindow(WindowKind::FlatTop, 0).empty());
    EXPECT_EQ(WindowFromName("flattop"), WindowKind::FlatTop);
    EXPECT_FALSE(WindowFromName("hanning"));
}

TEST(RealFft, AgreesWithADirectTransformForEveryKindOfLength) {
    // Powers of two (radix-4 stages with and without a last radix-2 stage), odd
    // and even mixed radices, and lengths with a prime factor above the
    // mixed-radix limit (the chirp path), for odd and even lengths.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (const std::size_t n :
         {1u,   2u,   3u,   4u,   8u,   12u,  16u,   32u,      64u,   97u,
          101u, 128u, 202u, 255u, 256u, 512u, 1000u, 2 * 331u, 2048u, 4096u}) {
        std::vector<double> x(n);
        for (double& v : x) {
            v = uniform(rng);
        }
        RealFft fft(n);
        std::vector<std::complex<double>> got(fft.bins());
        fft.Forward(x.data(), got.data());
        for (std::size_t k = 0; k < fft.bins(); ++k) {
            std::complex<double> want(0.0, 0.0);
            for (std::size_t j = 0; j < n; ++j) {
                want += x[j] * std::polar(1.0, -2 * kPi * static_cast<double>((j * k) % n) /
                                                   static_cast<double>(n));
            }
            ASSERT_LT(std::abs(got[k] - want), 1e-12 * static_cast<double>(n))
                << "n " << n << " bin " << k;
        }
    }
    EXPECT_FALSE(ComplexFft::UsesChirp(65536));
    EXPECT_TRUE(ComplexFft::UsesChirp(65521)) << "a prime near the limit";
}

TEST(Welch, ATonePreservesItsPowerAndReadsItsAmplitudeAtItsBin) {
    const double fs = 256.0;
    const double a = 0.75;
    for (const WindowKind window :
         {WindowKind::Rectangular, WindowKind::Hann, WindowKind::FlatTop}) {
        for (const double hz : {16.0, 16.5, 40.25}) {
            const std::vector<double> x = Tone(256 * 32, fs, hz, a);
            const WelchResult w = Welch(x.data(), x.size(), {fs, 256, 128, window, false});
            EXPECT_EQ(w.segments, 63u);
            double power = 0.0;
            for (const double p : w.density) {
                power += p * fs / 256;
            }
            // The density sums to the mean square of the signal, a² / 2, up to the
            // leakage of the window across the segment's edges.
            EXPECT_NEAR(power, a * a / 2, a * a / 2 * 0.02)
                << WindowName(window) << " at " << hz << " Hz";
            const auto peaks =
                LargestPeaks(AmplitudeOf(w.spectrum, 256), BinFrequencies(fs, 256), 1);
            ASSERT_EQ(peaks.size(), 1u);
            EXPECT_NEAR(peaks[0].frequencyHz, std::floor(hz), 1.0);
            if (hz == 16.0) {
                // At a bin every window reads the amplitude itself.
                EXPECT_NEAR(peaks[0].level, a, a * 1e-12) << WindowName(window);
            }
        }
    }
}

TEST(Welch, FlatTopReadsAToneWithin0Point15PercentAtAnyFrequency) {
    const double fs = 256.0;
    const std::size_t segment = 256;
    const std::vector<double> freq = BinFrequencies(fs, segment);
    double worst = 0.0;
    // From five bins above DC to five below Nyquist, in eighths of a bin.
    for (double hz = 5.0; hz <= 123.0; hz += 0.125) {
        const std::vector<double> x = Tone(segment * 8, fs, hz, 2.0, 0.1 * hz);
        const WelchResult w = Welch(x.data(), x.size(), {fs, segment, 128, WindowKind::FlatTop});
        const std::vector<double> amplitude = AmplitudeOf(w.spectrum, segment);
        const auto bin = static_cast<std::size_t>(std::lround(hz * segment / fs));
        worst = std::max(worst, std::fabs(amplitude[bin] / 2.0 - 1.0));
    }
    EXPECT_LT(worst, 0.0015);
    EXPECT_GT(worst, 0.0005) << "between bins the error is not zero: the test reached them";
}

TEST(Welch, WhiteNoiseHasAFlatDensityOfTwiceItsVarianceOverTheRate) {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> normal(0.0, 0.3);
    std::vector<double> x(1 << 18);
    for (double& v : x) {
        v = normal(rng);
    }
    const double fs = 1000.0;
    const WelchResult w = Welch(x.data(), x.size(), {fs, 512, 256, WindowKind::Hann});
    const double level = 2 * 0.09 / fs;
    double mean = 0.0;
    for (std::size_t k = 1; k + 1 < w.density.size(); ++k) {
        // About 1000 segments: each bin lies within a few percent of the level.
        EXPECT_NEAR(w.density[k], level, level * 0.2) << "bin " << k;
        mean += w.density[k];
    }
    mean /= static_cast<double>(w.density.size() - 2);
    EXPECT_NEAR(mean, level, level * 0.01);
    EXPECT_NEAR(w.density.back(), level / 2, level * 0.1) << "Nyquist is not doubled";
}

TEST(Welch, SegmentsDropTrailingPointsAndPeakHoldKeepsTheLargestSegment) {
    EXPECT_EQ(SegmentCount(1000, 256, 128), 6u);
    EXPECT_EQ(SegmentCount(255, 256, 0), 0u);
    EXPECT_EQ(SegmentCount(768, 256, 0), 3u);
    // Three segments, the middle one three times as loud.
    std::vector<double> x = Tone(256, 256.0, 20.0, 1.0);
    const std::vector<double> loud = Tone(256, 256.0, 20.0, 3.0);
    x.insert(x.end(), loud.begin(), loud.end());
    x.insert(x.end(), x.begin(), x.begin() + 256);
    const WelchResult w = Welch(x.data(), x.size(), {256.0, 256, 0, WindowKind::Hann, true});
    ASSERT_EQ(w.segments, 3u);
    const double each = 2.0 / 3.0 * 0.5 * 256 / 256.0; // the bin's share of a² / 2 per Hz
    EXPECT_NEAR(w.density[20], (1 + 9 + 1) / 3.0 * each, 1e-12);
    EXPECT_NEAR(w.peakDensity[20], 9 * each, 1e-12);
    EXPECT_NEAR(AmplitudeOf(w.peakSpectrum, 256)[20], 3.0, 1e-12);

    // Enough segments to share among threads: the loudest is the very last one,
    // and the average counts every segment once.
    const std::size_t count = 3 * WelchEstimator::kSegmentsPerThread + 5;
    std::vector<double> many;
    for (std::size_t s = 0; s < count; ++s) {
        const std::vector<double> one = Tone(16, 16.0, 2.0, s + 1 == count ? 3.0 : 1.0);
        many.insert(many.end(), one.begin(), one.end());
    }
    const WelchResult m = Welch(many.data(), many.size(), {16.0, 16, 0, WindowKind::Hann, true});
    ASSERT_EQ(m.segments, count);
    const double share = 1.0 / 3.0; // a² / 3 per Hz at the bin, as above (fs / segment = 1)
    EXPECT_NEAR(m.peakDensity[2], 9 * share, 1e-12);
    EXPECT_NEAR(m.density[2], (count - 1 + 9) / static_cast<double>(count) * share, 1e-12);
}

TEST(Vibration, ToneVelocityAtAndBetweenBinsIsWithinOnePercent) {
    const double fs = 256.0;
    const double a = 2.0; // m/s²
    for (const double hz : {16.0, 16.5}) {
        const std::vector<double> x = Tone(256 * 64, fs, hz, a);
        const WelchResult w = Welch(x.data(), x.size(), {fs, 256, 128, WindowKind::Hann});
        const BandIntegral b = IntegrateBand(w.density, fs, 256, {2.0, 128.0});
        const double omega = 2 * kPi * hz;
        ASSERT_TRUE(b.velocityRmsMmS && b.displacementPeakUm);
        EXPECT_NEAR(*b.velocityRmsMmS, a / (omega * std::sqrt(2.0)) * 1e3,
                    a / (omega * std::sqrt(2.0)) * 1e3 * 0.01)
            << hz << " Hz";
        EXPECT_NEAR(*b.displacementPeakUm, a / (omega * omega) * 1e6,
                    a / (omega * omega) * 1e6 * 0.03)
            << hz << " Hz";
        EXPECT_DOUBLE_EQ(*b.displacementPeakUm, std::sqrt(2.0) * *b.displacementRmsUm);
    }
}

TEST(Vibration, ABandWithoutBinsGivesNothing) {
    const std::vector<double> psd(129, 1.0);
    const struct {
        BandLimits band;
        std::size_t bins;
    } cases[] = {
        {{2.0, 0.5}, 0},   // a live reading at 1 s: Nyquist below the default low edge
        {{10.2, 10.8}, 0}, // between two bins
        {{10.0, 12.0}, 3}, // edges included
        {{0.001, 1.0}, 1}, // DC never counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.band.lowHz << " to " << c.band.highHz);
        const BandIntegral b = IntegrateBand(psd, 256.0, 256, c.band);
        EXPECT_EQ(b.bins, c.bins) << c.band.lowHz << " to " << c.band.highHz;
        EXPECT_EQ(b.velocityRmsMmS.has_value(), c.bins > 0);
        EXPECT_EQ(b.displacementPeakUm.has_value(), c.bins > 0);
    }
}

TEST(Peaks, LargestLocalMaximaComeFirstAndDcIsLeftOut) {
    const std::vector<double> levels = {9, 1, 5, 2, 2, 7, 3, 4};
    const std::vector<double> freq = {0, 1, 2, 3, 4, 5, 6, 7};
    const auto peaks = LargestPeaks(levels, freq, 5);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].bin, 5u);
    EXPECT_EQ(peaks[1].bin, 2u);
    EXPECT_EQ(peaks[2].bin, 7u) << "the last bin needs only its lower neighbour";
    EXPECT_EQ(LargestPeaks(levels, freq, 1).size(), 1u);
}

} // namespace
} // namespace quiver
