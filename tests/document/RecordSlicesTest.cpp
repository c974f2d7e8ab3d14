#include "document/RecordSlices.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

MeasurementRecord Numbered(std::size_t n, bool readings, bool positions) {
    MeasurementRecord r;
    for (std::size_t i = 0; i < n; ++i) {
        r.samples.push_back({0.01 * static_cast<double>(i), 0.0, 1.0, 1.0});
        if (readings) {
            r.readings.push_back({static_cast<std::int16_t>(4 * i), 0, 1000});
        }
        if (positions) {
            r.samplePositions.push_back(static_cast<std::int32_t>(2 * i));
        }
    }
    return r;
}

TEST(RecordSlices, ARangeCopiedSliceBySliceEqualsTheRangeAtOnce) {
    const struct {
        const char* name;
        bool readings;
        bool positions;
        std::size_t from, to, slice;
    } cases[] = {
        {"whole, readings", true, false, 0, 10, 3},
        {"range, positions", false, true, 2, 9, 4},
        {"past the end is clamped", true, true, 5, 99, 2},
        {"one slice", false, false, 0, 10, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeasurementRecord source = Numbered(10, c.readings, c.positions);
        MeasurementRecord copy;
        int calls = 0;
        while (!AppendRecordSlice(source, copy, c.from, c.to, c.slice)) {
            ASSERT_LT(++calls, 20);
        }
        const std::size_t to = std::min<std::size_t>(c.to, 10);
        ASSERT_EQ(copy.samples.size(), to - c.from);
        EXPECT_EQ(copy.samples.front(), source.samples[c.from]);
        EXPECT_EQ(copy.samples.back(), source.samples[to - 1]);
        EXPECT_EQ(copy.readings.size(), c.readings ? to - c.from : 0u);
        EXPECT_EQ(copy.samplePositions.size(), c.positions ? to - c.from : 0u);
    }
    // Readings that are not one per sample are left out.
    MeasurementRecord odd = Numbered(4, true, false);
    odd.readings.pop_back();
    MeasurementRecord copy;
    EXPECT_TRUE(AppendRecordSlice(odd, copy, 0, 4, 8));
    EXPECT_EQ(copy.samples.size(), 4u);
    EXPECT_TRUE(copy.readings.empty());
}

} // namespace
} // namespace quiver
