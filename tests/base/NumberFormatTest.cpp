#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>

namespace quiver {
namespace {

std::string Printf2(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

TEST(NumberFormat, Fixed2MatchesPrintfIncludingTies) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    const double cases[] = {0.0,   -0.0, 0.125,    0.135, 0.005, -0.125,    1.005,
                            2.675, 1e20, -19999.0, 0.01,  -0.01, 123456.785};
    for (double v : cases) {
        EXPECT_EQ(FormatFixed2(v), Printf2(v)) << v;
    }
    for (int i = -300000; i <= 300000; i += 7) {
        const double v = i / 1000.0;
        ASSERT_EQ(FormatFixed2(v), Printf2(v)) << v;
    }
}

} // namespace
} // namespace quiver

namespace quiver {
namespace {

// Exact binary ties (k/8, k/16...) and the doubles on either side of every
// hundredth's midpoint are where a formatter that rounds half away from zero,
// or through a decimal string, parts from printf.
TEST(NumberFormat, Fixed2MatchesPrintfAtTiesAndTheirNeighbours) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    for (int k = -80000; k <= 80000; ++k) {
        const double tie = k / 8.0;
        const double mid = (k + 0.5) / 100.0;
        for (const double v : {tie, mid, std::nextafter(mid, 1e9), std::nextafter(mid, -1e9)}) {
            ASSERT_EQ(FormatFixed2(v), Printf2(v)) << v;
        }
    }
    for (const double v : {1e300, -1e-300, 5e-3, 4.999999999999999e-3, 0.015, 1e15 + 0.125}) {
        EXPECT_EQ(FormatFixed2(v), Printf2(v)) << v;
    }
}

// Random doubles over many magnitudes, around the fast path's limit of 1e9 too.
TEST(NumberFormat, Fixed2MatchesPrintfOverRandomMagnitudes) {
    ASSERT_NE(std::setlocale(LC_NUMERIC, "C"), nullptr);
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-12, 14);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(gen) * std::pow(10.0, exponent(gen));
        ASSERT_EQ(FormatFixed2(v), Printf2(v)) << v;
    }
    for (const double v : {999999999.995, -999999999.985, 1e9, 123456789.125, -0.004, -0.005}) {
        EXPECT_EQ(FormatFixed2(v), Printf2(v)) << v;
    }
}

TEST(NumberFormat, IntAndG17MatchPrintf) {
    char buf[64];
    for (const long long v : {0LL, -1LL, 2147483647LL, -2147483648LL, 65535LL}) {
        std::snprintf(buf, sizeof buf, "%lld", v);
        EXPECT_EQ(FormatInt(v), buf);
    }
    for (const double v : {0.0, 192.0, 0.1, 1.0 / 3, 2.5e-10, 12345678901234567.0, 1e300}) {
        std::snprintf(buf, sizeof buf, "%.17g", v);
        EXPECT_EQ(FormatG17(v), buf) << v;
    }
}

// Under a locale with a decimal comma printf writes "1,23"; our texts and our
// parsing must not change.
TEST(NumberFormat, TextsAndParsingIgnoreACommaLocale) {
    const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8",
                                      "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE"};
    const char* found = nullptr;
    for (const char* name : candidates) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", 1.25);
    ASSERT_STREQ(buf, "1,25") << "the locale " << found << " should write a comma";
    EXPECT_EQ(FormatFixed2(1.25), "1.25");
    EXPECT_EQ(FormatFixed(0.5, 3), "0.500");
    EXPECT_EQ(FormatG17(0.5), "0.5");
    double parsed = 0.0;
    EXPECT_TRUE(ParseDouble("20.50", parsed));
    EXPECT_EQ(parsed, 20.5);
    EXPECT_FALSE(ParseDouble("20,50", parsed));
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
} // namespace quiver
