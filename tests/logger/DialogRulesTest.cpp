// The input rules of the logger dialogs as plain functions.
#include "logger/DialogRules.h"

#include <gtest/gtest.h>

#include <climits>

namespace quiver {
namespace {

TEST(DialogRules, LeadingIntReadsLikeTheEditsDo) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12a", 12},
        {" 42", 42},
        {"-7", -7},
        {"5.9", 5},
        {"+3", 3},
        {"-", 0},
        {"0075", 75},
        {"99999999999999", INT_MAX},
        {"-99999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(DialogRules, RateValueLimitsPerUnit) {
    struct Case {
        int unit;
        int typed;
        int kept;
    };
    const Case cases[] = {
        {kUnitMs, 1000, 999}, {kUnitMs, 999, 999},   {kUnitMs, 10, 10},     {kUnitMs, 0, 1},
        {kUnitSecond, 0, 1},  {kUnitSecond, 60, 59}, {kUnitMinute, 75, 59}, {kUnitMinute, 2, 2},
        {kUnitHour, 13, 12},  {kUnitHour, 12, 12},   {kUnitHour, -4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(ClampRateValue(c.unit, c.typed), c.kept) << c.unit << " " << c.typed;
    }
}

TEST(DialogRules, UnitChangeAdjustsTheValue) {
    EXPECT_EQ(RateValueAfterUnitChange(kUnitMs, 10), 50);
    EXPECT_EQ(RateValueAfterUnitChange(kUnitMs, 50), 50);
    EXPECT_EQ(RateValueAfterUnitChange(kUnitSecond, 300), 59);
    EXPECT_EQ(RateValueAfterUnitChange(kUnitMinute, 59), 59);
    EXPECT_EQ(RateValueAfterUnitChange(kUnitHour, 59), 12);
    EXPECT_EQ(RateValueAfterUnitChange(kUnitSecond, 10), 10);
}

TEST(DialogRules, RateCodesOfTheSetupRecord) {
    EXPECT_EQ(SetupRateCode(kUnitMs, 50), 200);   // C8 00
    EXPECT_EQ(SetupRateCode(kUnitMinute, 2), 10); // 0A 00
    EXPECT_EQ(SetupRateCode(kUnitHour, 12), 51);  // 33 00
    EXPECT_EQ(SetupRateCode(kUnitMs, 999), 3996);
}

TEST(DialogRules, PointsTextKeptInRangeAndEmptyStaysEmpty) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"250000", "100000"},
        {"100000", "100000"},
        {"1", "1"},
        {"0", "1"},
        {"abc", "1"},
        {"-5", "1"},
        {"", ""},
        {"0042", "42"},
        {"99999999999999", "100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(NormalizePointsText(c.typed), c.shown) << '"' << c.typed << '"';
    }
}

// Regression: a remembered rate index outside 0..5 must not start a reading with
// a 0 ms interval (which would be stored as if it were a spectral capture).
TEST(DialogRules, RememberedRateIndexOutsideTheListSelectsTwoSeconds) {
    for (int index : {-1, 6, 99, INT_MIN}) {
        EXPECT_EQ(ValidRunRateIndex(index), 2) << index;
    }
    for (int index = 0; index < kRunRateCount; ++index) {
        EXPECT_EQ(ValidRunRateIndex(index), index);
    }
    const int expected[] = {500, 1000, 2000, 5000, 10000, 60000};
    for (int index = 0; index < kRunRateCount; ++index) {
        EXPECT_EQ(LiveIntervalMs(index), expected[index]);
    }
    EXPECT_EQ(LiveIntervalMs(6), 0);
}

} // namespace
} // namespace quiver
