#include "graph/DecimationIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quiver {
namespace {

void LinearExtremes(const std::vector<Sample>& s, int ch, std::int64_t from, std::int64_t to,
                    std::int64_t& iMin, std::int64_t& iMax) {
    double maxV = -50000.0, minV = 50000.0;
    iMin = iMax = -1;
    for (std::int64_t i = from; i <= to; ++i) {
        const double v = s[static_cast<std::size_t>(i)].Channel(ch);
        if (v > maxV) {
            maxV = v;
            iMax = i;
        }
        if (v < minV) {
            minV = v;
            iMin = i;
        }
    }
}

std::vector<Sample> Awkward(int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Sample> s;
    for (int i = 0; i < n; ++i) {
        auto v = [&]() -> double {
            switch (pick(rng)) {
            case 0:
                return -0.0;
            case 1:
                return 0.0;
            case 2:
                return nan; // never an extreme
            case 3:
                return 60000.0; // beyond the starting minimum
            case 4:
                return -60000.0;
            default:
                return (pick(rng) - 5) * 0.25; // many ties
            }
        };
        s.push_back({v(), v(), v(), v()});
    }
    return s;
}

TEST(DecimationIndex, AgreesWithTheLinearScanOnEveryRange) {
    const std::vector<Sample> s = Awkward(5000, 7);
    DecimationIndex index;
    index.Build(&s);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> at(0, 4999);
    for (int k = 0; k < 4000; ++k) {
        std::int64_t a = at(rng), b = at(rng);
        if (k % 4 == 0) {
            b = a + (k % 300);
        }
        if (a > b) {
            std::swap(a, b);
        }
        b = std::min<std::int64_t>(b, 4999);
        for (int ch = 0; ch < 4; ++ch) {
            std::int64_t wantMin, wantMax, gotMin, gotMax;
            LinearExtremes(s, ch, a, b, wantMin, wantMax);
            index.Extremes(ch, a, b, gotMin, gotMax);
            ASSERT_EQ(gotMax, wantMax) << "max ch " << ch << " [" << a << "," << b << "]";
            ASSERT_EQ(gotMin, wantMin) << "min ch " << ch << " [" << a << "," << b << "]";
        }
    }
}

TEST(DecimationIndex, ExtendingPointByPointMatchesABuild) {
    const std::vector<Sample> all = Awkward(3000, 3);
    std::vector<Sample> growing;
    growing.reserve(1); // reallocation while growing must not matter
    DecimationIndex index;
    index.Build(&growing);
    for (const Sample& x : all) {
        growing.push_back(x);
        index.Extend();
    }
    std::int64_t a1, a2, b1, b2;
    for (std::int64_t from : {0, 1, 63, 64, 65, 1000}) {
        for (std::int64_t to : {1500, 2047, 2999}) {
            LinearExtremes(all, 2, from, to, a1, a2);
            index.Extremes(2, from, to, b1, b2);
            EXPECT_EQ(b1, a1);
            EXPECT_EQ(b2, a2);
        }
    }
}

TEST(DecimationIndex, CostsFewBytesPerSample) {
    std::vector<Sample> s(1 << 18);
    DecimationIndex index;
    index.Build(&s);
    const double perSample = static_cast<double>(index.MemoryBytes()) / s.size();
    EXPECT_LT(perSample, 10.0);
}

TEST(DecimationIndex, EmptyAndOutOfRangeQueries) {
    std::vector<Sample> s(10);
    DecimationIndex index;
    index.Build(&s);
    std::int64_t iMin = 5, iMax = 5;
    index.Extremes(0, 6, 5, iMin, iMax);
    EXPECT_EQ(iMin, -1);
    EXPECT_EQ(iMax, -1);
    index.Extremes(0, -3, 100, iMin, iMax); // clipped to the record
    EXPECT_EQ(iMin, 0);
    EXPECT_EQ(iMax, 0);
}

} // namespace
} // namespace quiver
