#include "logger/SetupRecord.h"

#include "base/TimeFormat.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(SetupRecordTest, RateCodesOfValueAndUnit) {
    const struct {
        int unit, value;
        std::uint16_t code;
        std::uint8_t low, high;
    } cases[] = {{0, 50, 200, 0xC8, 0x00},
                 {2, 2, 10, 0x0A, 0x00},
                 {3, 12, 51, 0x33, 0x00},
                 {0, 999, 3996, 0x9C, 0x0F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        SetupChoices choices;
        choices.unit = c.unit;
        choices.rateValue = c.value;
        const auto setup = BuildSetupRecord({}, choices, 0);
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->rateCode, c.code);
        EXPECT_EQ(setup->Byte(6), c.low);
        EXPECT_EQ(setup->Byte(7), c.high);
    }
}

TEST(SetupRecordTest, LessThan50MsIsRefused) {
    SetupChoices choices;
    choices.unit = 0;
    choices.rateValue = 49;
    EXPECT_FALSE(BuildSetupRecord({}, choices, 0));
    choices.rateValue = 50;
    EXPECT_TRUE(BuildSetupRecord({}, choices, 0));
    choices.unit = 1;
    choices.rateValue = 1;
    EXPECT_TRUE(BuildSetupRecord({}, choices, 0));
}

TEST(SetupRecordTest, RecordCarriesTheChoicesAndThePcClock) {
    const MeasurementHeader stored =
        SetupFromStored({200, 0, 1, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 20, 1});
    EXPECT_EQ(stored.sampleCount, 0u);
    EXPECT_EQ(stored.thresholdX, 4);
    EXPECT_EQ(stored.ledCycle, 20);
    EXPECT_EQ(StoredBytesOf(stored)[13], 20);

    // Normal mode: the thresholds sent are the stored ones.
    SetupChoices choices = ChoicesOfSetup(stored);
    EXPECT_TRUE(choices.motionDetection);
    EXPECT_EQ(choices.thresholdIndex, (std::array<int, 3>{3, 4, 5}));
    choices.motionDetection = false;
    choices.thresholdIndex = {-1, -1, -1};
    choices.ledCycle = 0;
    choices.startMode = 0;
    const std::time_t now = *MakeLocalTime(2026, 12, 24, 1, 2, 3);
    auto setup = BuildSetupRecord(stored, choices, now);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->recordFlags, 0);
    EXPECT_EQ(setup->thresholdX, 4);
    EXPECT_EQ(setup->thresholdZ, 6);
    EXPECT_EQ(setup->ledCycle, 0);
    EXPECT_EQ(setup->startMode, 0);
    EXPECT_EQ(setup->startYear, 2026);
    EXPECT_EQ(setup->startMonth, 12);
    EXPECT_EQ(setup->startDay, 24);
    EXPECT_EQ(setup->startHour, 1);
    EXPECT_EQ(setup->startSecond, 3);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(setup->Byte(i), 0) << i;
    }
    EXPECT_EQ(setup->Byte(21), 0);
    EXPECT_STREQ(SetupDoneText(*setup),
                 "To start logging,you must press and hold until green LED flash.");

    // Motion Detection with all three thresholds chosen, automatic start.
    choices.motionDetection = true;
    choices.thresholdIndex = {0, 8, 17};
    choices.freeFall = true;
    choices.startMode = 1;
    setup = BuildSetupRecord(stored, choices, now);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->recordFlags, 3);
    EXPECT_EQ(setup->thresholdX, 1);
    EXPECT_EQ(setup->thresholdY, 9);
    EXPECT_EQ(setup->thresholdZ, 18);
    EXPECT_STREQ(SetupDoneText(*setup), "The DATA LOGGER is running... ");
}

TEST(SetupRecordTest, OpeningChoicesFollowTheStoredRecord) {
    const struct {
        std::uint8_t led;
        std::uint8_t expect;
    } leds[] = {{0, 0}, {20, 20}, {30, 30}, {10, 10}, {7, 10}};
    for (const auto& c : leds) {
        MeasurementHeader h;
        h.ledCycle = c.led;
        EXPECT_EQ(ChoicesOfSetup(h).ledCycle, c.expect) << int(c.led);
    }
    MeasurementHeader h;
    h.rateCode = (12 << 2) | 3;
    h.startMode = 2;
    h.thresholdX = 5;
    const SetupChoices c = ChoicesOfSetup(h);
    EXPECT_EQ(c.unit, 3);
    EXPECT_EQ(c.rateValue, 12);
    EXPECT_EQ(c.startMode, 0);
    EXPECT_EQ(c.thresholdIndex, (std::array<int, 3>{-1, -1, -1})) << "Normal mode selects none";
}

} // namespace
} // namespace quiver
