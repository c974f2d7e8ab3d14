#include "logger/Protocol.h"
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quiver {
namespace {

TEST(ProtocolTest, SampleWordsDecodeTo13BitReadingsIn4MgSteps) {
    struct Case {
        std::uint8_t high, low;
        int mg;
    };
    const Case cases[] = {
        {0xE0, 0x00, -4096}, {0x7F, 0xF8, 16380}, {0x80, 0x00, -16384}, {0xFF, 0xF8, -4},
        {0x00, 0x10, 8},     {0x00, 0x07, 0},     {0xFF, 0xFF, -4},     {0x7F, 0xFF, 16380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        EXPECT_EQ(DecodeSampleWordMg(c.high, c.low), c.mg)
            << std::hex << int(c.high) << " " << int(c.low);
        // The simulated logger's encoder gives the same word back.
        const auto word = EncodeSampleWordMg(c.mg);
        EXPECT_EQ(DecodeSampleWordMg(word[0], word[1]), c.mg);
    }
}

TEST(ProtocolTest, LiveRepliesCarryXZYAndMemoryRecordsXYZ) {
    const std::uint8_t bytes[] = {0x00, 0x10, 0x00, 0x20, 0x00, 0x30};
    EXPECT_EQ(DecodeLiveRecord(bytes), (ReadingMg{8, 24, 16}));
    EXPECT_EQ(DecodeMemoryRecord(bytes), (ReadingMg{8, 16, 24}));
}

TEST(ProtocolTest, ConversionTruncatesToHundredthsTowardZeroWithoutNegativeZero) {
    struct Case {
        double mg;
        const char* text;
    };
    const Case cases[] = {{12, "0.01"},       {8, "0.00"},    {-12, "-0.01"}, {19, "0.01"},
                          {-19, "-0.01"},     {-8, "0.00"},   {-4, "0.00"},   {16380, "16.38"},
                          {-16384, "-16.38"}, {1000, "1.00"}, {-999, "-0.99"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mg);
        const double g = MgToG(c.mg);
        EXPECT_EQ(FormatFixed2(g), c.text) << c.mg;
        EXPECT_FALSE(std::signbit(g) && g == 0.0) << "negative zero from " << c.mg;
    }
    const Sample s = ToSample({4, 4, 1000});
    EXPECT_EQ(s.vectorSum, 1.0);
    EXPECT_EQ(s.x, 0.0);
    const Sample n = ToSample({-8, 300, -8});
    EXPECT_EQ(FormatFixed2(n.x), "0.00");
    EXPECT_EQ(FormatFixed2(n.vectorSum), "0.30");
}

// Regression: mg / 1000 * 100 in doubles truncated 580 mg to 0.57 g (80 of the 8192
// possible readings came out one hundredth low).
TEST(ProtocolTest, ConversionKeepsWholeHundredthsOfEveryReading) {
    EXPECT_EQ(FormatFixed2(MgToG(580)), "0.58");
    EXPECT_EQ(FormatFixed2(MgToG(1140)), "1.14");
    for (int word = -4096; word < 4096; ++word) {
        const int mg = word * 4;
        const int expected = mg / 10; // C++ integer division truncates toward zero
        ASSERT_EQ(MgToG(mg), expected / 100.0 + 0.0) << mg << " mg";
    }
}

TEST(ProtocolTest, CommandBytes) {
    EXPECT_EQ(ReadHeaderCommand(), (Command{0x00, 0x00, 0x00}));
    EXPECT_EQ(ReadMemoryBlockCommand(1), (Command{0x00, 0x00, 0x01}));
    EXPECT_EQ(ReadMemoryBlockCommand(256), (Command{0x00, 0x01, 0x00}));
    EXPECT_EQ(ReadMemoryBlockCommand(65535), (Command{0x00, 0xFF, 0xFF}));
    EXPECT_EQ(WriteSetupCommand(), (Command{0x01, 0x00, 0x16}));
    EXPECT_EQ(StartLiveCommand(60000), (Command{0xF1, 0x60, 0xEA}));
    EXPECT_EQ(StartLiveCommand(500), (Command{0xF1, 0xF4, 0x01}));
    EXPECT_EQ(NextLiveCommand(), (Command{0xF2, 0x00, 0x00}));
    EXPECT_EQ(StartSpectralCommand(), (Command{0xF3, 0x00, 0x00}));
    EXPECT_EQ(ReadSpectralBlockCommand(7), (Command{0xF3, 0x00, 0x07}));
}

TEST(ProtocolTest, IdentificationIsTheExactStringOrThe40rPrefix) {
    EXPECT_TRUE(IsLoggerIdentification("vxl_qm-540-r"));
    EXPECT_TRUE(IsLoggerIdentification("40r"));
    EXPECT_TRUE(IsLoggerIdentification("40rX-other"));
    EXPECT_FALSE(IsLoggerIdentification("xx40r"));
    EXPECT_FALSE(IsLoggerIdentification("40R123"));
    EXPECT_FALSE(IsLoggerIdentification("vxl_qm-540-r "));
    EXPECT_FALSE(IsLoggerIdentification("VXL_QM-540-R"));
    EXPECT_FALSE(IsLoggerIdentification(""));
    EXPECT_FALSE(IsLoggerIdentification("4"));
}

TEST(ProtocolTest, PositionTakesTheLowBitsOfTheXWordAndThreeTrailingBytes) {
    const std::uint8_t record[] = {0x12, 0x35, 0, 0, 0, 0, 0x01, 0x02, 0x03};
    EXPECT_EQ(DecodePosition(record), (5 << 24) | 0x030201);
    const std::uint8_t max[] = {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(DecodePosition(max), (1 << 27) - 1);
}

TEST(ProtocolTest, EventTextIsDayMonthTwoDigitYearAndTime) {
    const std::uint8_t event[] = {0x0B, 0x03, 0x1F, 0x17, 0x3B, 0x3A};
    EXPECT_EQ(EventText(event), "31/03/11 23:59:58");
    const std::uint8_t early[] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(EventText(early), "02/01/00 03:04:05");
    const std::uint8_t empty[6] = {};
    EXPECT_EQ(EventText(empty), "") << "an all-zero record is no event";
}

TEST(ProtocolTest, DownloadLayoutOfHeader) {
    struct Case {
        std::uint32_t bytes;
        std::uint16_t events;
        std::uint8_t flags;
        std::uint32_t n, sampleBlocks, lastSample, eventBlocks, lastEvent;
    };
    const Case cases[] = {
        {504, 0, 0, 84, 2, 252, 0, 0},   {0, 3, 0, 0, 0, 0, 1, 18},
        {900, 0, 1, 100, 4, 144, 0, 0},  {253, 42, 0, 42, 2, 1, 1, 252},
        {905, 43, 1, 100, 4, 149, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        MeasurementHeader h;
        h.sampleCount = c.bytes;
        h.freeFallCount = c.events;
        h.recordFlags = c.flags;
        const auto layout = LayoutOfHeader(h);
        ASSERT_TRUE(layout) << c.bytes;
        EXPECT_EQ(layout->sampleCount, c.n) << c.bytes;
        EXPECT_EQ(layout->samples.blocks, c.sampleBlocks) << c.bytes;
        EXPECT_EQ(layout->samples.lastBlock, c.lastSample) << c.bytes;
        EXPECT_EQ(layout->events.blocks, c.eventBlocks) << c.bytes;
        EXPECT_EQ(layout->events.lastBlock, c.lastEvent) << c.bytes;
    }
}

TEST(ProtocolTest, HeaderNeedingMoreBlocksThanABlockNumberAddressesIsRefused) {
    // Regression: the block number used to wrap past 65535 and the receive area
    // followed any length the header claimed.
    MeasurementHeader h;
    h.sampleCount = 65535u * 252u;
    EXPECT_TRUE(LayoutOfHeader(h));
    h.sampleCount += 1;
    EXPECT_FALSE(LayoutOfHeader(h));
    h.sampleCount = 0xFFFFFFFFu;
    EXPECT_FALSE(LayoutOfHeader(h));
}

} // namespace
} // namespace quiver
