#include "graph/DecimationIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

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

// Random ranges (a quarter of them short) checked on every channel against the
// linear scan; `values(ch, i)` reads the indexed source.
template <typename Values>
void ExpectLinearAnswers(const DecimationIndex& index, std::int64_t n, int channels, Values values,
                         std::uint32_t seed, int queries, const char* how) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int64_t> at(0, n - 1);
    for (int k = 0; k < queries; ++k) {
        std::int64_t a = at(rng), b = at(rng);
        if (k % 4 == 0) {
            b = a + (k % 300);
        }
        if (a > b) {
            std::swap(a, b);
        }
        b = std::min<std::int64_t>(b, n - 1);
        for (int ch = 0; ch < channels; ++ch) {
            double maxV = -50000.0, minV = 50000.0;
            std::int64_t wantMin = -1, wantMax = -1, gotMin, gotMax;
            for (std::int64_t i = a; i <= b; ++i) {
                const double v = values(ch, i);
                if (v > maxV) {
                    maxV = v;
                    wantMax = i;
                }
                if (v < minV) {
                    minV = v;
                    wantMin = i;
                }
            }
            index.Extremes(ch, a, b, gotMin, gotMax);
            ASSERT_EQ(gotMax, wantMax) << how << " max ch " << ch << " [" << a << "," << b << "]";
            ASSERT_EQ(gotMin, wantMin) << how << " min ch " << ch << " [" << a << "," << b << "]";
        }
    }
}

// The table is built in one pass when the record is opened and extended block by
// block while a live reading grows; both must give the linear scan's answers on a
// record deep enough for eleven levels, however the points arrive.
TEST(DecimationIndex, BuiltOrGrownInAnyStepsItAgreesWithTheLinearScan) {
    const std::vector<Sample> all = Awkward(70001, 5);
    auto values = [&all](int ch, std::int64_t i) {
        return all[static_cast<std::size_t>(i)].Channel(ch);
    };
    {
        DecimationIndex index;
        index.Build(&all);
        ExpectLinearAnswers(index, 70001, 4, values, 1, 2000, "built");
    }
    for (const int step : {1, 63, 64, 65, 1000, 0}) {
        std::vector<Sample> growing;
        growing.reserve(1); // reallocation while growing must not matter
        DecimationIndex index;
        index.Build(&growing);
        std::mt19937 rng(static_cast<std::uint32_t>(step));
        std::uniform_int_distribution<int> chunk(1, 5000); // step 0: random chunks
        while (growing.size() < all.size()) {
            const std::size_t take =
                std::min<std::size_t>(all.size() - growing.size(), step ? step : chunk(rng));
            growing.insert(growing.end(), all.begin() + static_cast<long>(growing.size()),
                           all.begin() + static_cast<long>(growing.size() + take));
            index.Extend();
        }
        ExpectLinearAnswers(index, 70001, 4, values, 2, 400,
                            step ? "grown by steps" : "grown by chunks");
    }
}

// A build of many blocks is spread over the processors in pieces of 2,048
// blocks whose last entries reach 31 blocks into the next piece; it answers as
// the index grown in steps, which is built in one pass: two whole pieces, a
// last piece shorter than that reach, and one longer.
TEST(DecimationIndex, ABuildInPiecesAnswersAsOneGrownInSteps) {
    constexpr std::int64_t kPiece = 2048 * DecimationIndex::kBlock;
    for (const std::int64_t n :
         {2 * kPiece, 2 * kPiece + 10 * 64 + 5, 2 * kPiece + 1500 * 64 + 7}) {
        SCOPED_TRACE(std::to_string(n) + " points");
        const std::vector<Sample> all = Awkward(static_cast<int>(n), 13);
        DecimationIndex built;
        built.Build(&all);
        std::vector<Sample> growing;
        DecimationIndex grown;
        grown.Build(&growing);
        for (std::int64_t at = 0; at < n; at += 100000) {
            growing.insert(growing.end(), all.begin() + at,
                           all.begin() + std::min<std::int64_t>(n, at + 100000));
            grown.Extend();
        }
        const auto expectSame = [&](std::int64_t a, std::int64_t b) {
            for (int ch = 0; ch < 4; ++ch) {
                std::int64_t wantMin, wantMax, gotMin, gotMax;
                grown.Extremes(ch, a, b, wantMin, wantMax);
                built.Extremes(ch, a, b, gotMin, gotMax);
                ASSERT_EQ(gotMax, wantMax) << "max ch " << ch << " [" << a << "," << b << "]";
                ASSERT_EQ(gotMin, wantMin) << "min ch " << ch << " [" << a << "," << b << "]";
            }
        };
        // Every span of whole blocks, up to a group's, that starts in the
        // group before a cut: these take the table entries next to it.
        for (std::int64_t cut = kPiece; cut < n; cut += kPiece) {
            for (std::int64_t back = 0; back <= 64; ++back) {
                for (std::int64_t blocks = 1; blocks <= 64; ++blocks) {
                    const std::int64_t a = cut - back * 64;
                    expectSame(a, std::min(n - 1, a + blocks * 64 - 1));
                }
            }
        }
        std::mt19937 rng(17);
        std::uniform_int_distribution<std::int64_t> point(0, n - 1);
        for (int k = 0; k < 5000; ++k) {
            std::int64_t a = point(rng), b = point(rng);
            if (a > b) {
                std::swap(a, b);
            }
            expectSame(a, b);
        }
        ExpectLinearAnswers(
            built, n, 4,
            [&all](int ch, std::int64_t i) { return all[static_cast<std::size_t>(i)].Channel(ch); },
            19, 100, "built in pieces");
    }
}

TEST(DecimationIndex, SpectrumHasThreeChannels) {
    const std::vector<Sample> awkward = Awkward(256, 9);
    std::vector<SpectrumRow> spectrum;
    for (const Sample& s : awkward) {
        spectrum.push_back({s.x, s.y, s.z, 0.0});
    }
    DecimationIndex index;
    index.Build(&spectrum);
    ExpectLinearAnswers(
        index, 256, 3,
        [&spectrum](int ch, std::int64_t i) {
            return spectrum[static_cast<std::size_t>(i)][static_cast<std::size_t>(ch)];
        },
        3, 2000, "spectrum");
    std::int64_t iMin = 0, iMax = 0;
    index.Extremes(3, 0, 255, iMin, iMax);
    EXPECT_EQ(iMax, -1) << "no fourth channel";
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
