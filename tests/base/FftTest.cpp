#include "base/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace quiver {
namespace {

std::vector<std::complex<double>> DirectDft(const std::vector<double>& re,
                                            const std::vector<double>& im) {
    const std::size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0.0;
        for (std::size_t t = 0; t < n; ++t) {
            const double angle = -2.0 * M_PI * static_cast<double>(k * t) / static_cast<double>(n);
            sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, angle);
        }
        out[k] = sum;
    }
    return out;
}

TEST(Fft, ForwardAgreesWithDirectDftToTheTwiddleConstantsPrecision) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-20.0, 20.0);
    for (const int k : {1, 3, 8}) {
        const int n = 1 << k;
        std::vector<double> re(n), im(n), reOut(n), imOut(n);
        for (int i = 0; i < n; ++i) {
            re[i] = dist(gen);
            im[i] = dist(gen);
        }
        const auto expected = DirectDft(re, im);
        Fft(re.data(), im.data(), n, k, reOut.data(), imOut.data(), 0, 0);
        for (int i = 0; i < n; ++i) {
            // The twiddles come from 6.283185306, about 1e-9 relative off 2 pi.
            EXPECT_NEAR(reOut[i], expected[i].real(), 1e-6 * n) << "n=" << n << " bin " << i;
            EXPECT_NEAR(imOut[i], expected[i].imag(), 1e-6 * n) << "n=" << n << " bin " << i;
        }
    }
}

TEST(Fft, ConstantInputGivesOnlyAnUnscaledDcBin) {
    std::vector<double> re(256, -0.75), im(256, 0.0), reOut(256), imOut(256);
    Fft(re.data(), im.data(), 256, 8, reOut.data(), imOut.data(), 0, 0);
    EXPECT_NEAR(std::hypot(reOut[0], imOut[0]), 192.0, 1e-9);
    for (int i = 1; i < 256; ++i) {
        EXPECT_NEAR(std::hypot(reOut[i], imOut[i]), 0.0, 1e-6) << i;
    }
}

TEST(Fft, InverseOfForwardReturnsTheInputAndInputArraysHoldTwiddles) {
    std::vector<double> re(16), im(16), reOut(16), imOut(16);
    for (int i = 0; i < 16; ++i) {
        re[i] = i * 0.5 - 3.0;
        im[i] = (i % 3) * 0.25;
    }
    const auto reIn = re;
    const auto imIn = im;
    Fft(re.data(), im.data(), 16, 4, reOut.data(), imOut.data(), 0, 0);
    EXPECT_DOUBLE_EQ(re[0], 1.0);
    EXPECT_DOUBLE_EQ(im[0], 0.0);
    EXPECT_DOUBLE_EQ(re[1], std::cos(6.283185306 / 16));
    EXPECT_DOUBLE_EQ(im[1], -std::sin(6.283185306 / 16));
    std::vector<double> back(16), backIm(16);
    Fft(reOut.data(), imOut.data(), 16, 4, back.data(), backIm.data(), 1, 0);
    EXPECT_DOUBLE_EQ(imOut[1], std::sin(6.283185306 / 16)); // inverse twiddle sign
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back[i], reIn[i], 1e-9) << i;
        EXPECT_NEAR(backIm[i], imIn[i], 1e-9) << i;
    }
}

// Polar mode on a 2-point transform: bin 0 = a + b, bin 1 = a - b, so the input
// picks each bin's real and imaginary part directly.
TEST(Fft, PolarPhasesFollowTheQuotientRuleAndZeroOverZeroIsZero) {
    struct Case {
        double re, im, magnitude, phase;
    };
    const Case cases[] = {
        {0.0, 5.0, 5.0, -90.0},                   // zero real part: -90 whatever the sign
        {0.0, -5.0, 5.0, -90.0},                  //
        {1e-7, 1.0, std::hypot(1e-7, 1.0), 90.0}, // negligible real part, same signs
        {-1.0, 1.0, std::sqrt(2.0), -45.0},       // quadrant not resolved (not 135)
        {1.0, 1.0, std::sqrt(2.0), 45.0},         //
        {0.0, 0.0, 0.0, 0.0},                     // 0/0
        {-2.0, 0.0, 2.0, 0.0},                    //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.re);
        // Input (a, b) with a = b = c/2 gives bin 0 = c and bin 1 = 0.
        double re[2] = {c.re / 2, c.re / 2};
        double im[2] = {c.im / 2, c.im / 2};
        double reOut[2], imOut[2];
        Fft(re, im, 2, 1, reOut, imOut, 0, 1);
        EXPECT_NEAR(re[0], c.magnitude, 1e-12) << c.re << "," << c.im;
        EXPECT_NEAR(im[0], c.phase, 1e-6) << c.re << "," << c.im;
        EXPECT_EQ(im[1], 0.0) << "empty bin 1 has phase 0";
    }
}

} // namespace
} // namespace quiver
