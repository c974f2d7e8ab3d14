#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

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
