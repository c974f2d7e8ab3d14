#include "document/QMDoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiver {
namespace {

Capture MakeCapture(std::int64_t startMs, double level, bool withReadings) {
    Capture c;
    c.header.rateCode = 0;
    c.header.sampleCount = 256;
    c.header.startSecond = static_cast<std::uint8_t>((startMs / 1000) % 60);
    c.startMs = startMs;
    c.samples.assign(256, Sample{level, 0.0, 1.0, 1.0});
    if (withReadings) {
        c.readings.assign(256, Reading{static_cast<std::int16_t>(level * 1000), 0, 1000});
    }
    return c;
}

TEST(CaptureHistory, KeepsTheNewestAtTheLimitAndReportsTheFirstDropOnce) {
    CQMDoc doc;
    std::vector<std::string> log;
    QObject::connect(&doc, &CQMDoc::captureHistoryCleared, [&] { log.push_back("cleared"); });
    QObject::connect(&doc, &CQMDoc::capturesDropped, [&] { log.push_back("dropped"); });
    QObject::connect(&doc, &CQMDoc::captureAppended,
                     [&](int i) { log.push_back("appended " + std::to_string(i)); });
    doc.SetCaptureLimit(2);
    doc.ClearCaptureHistory();
    for (int i = 0; i < 4; ++i) {
        doc.AppendCapture(MakeCapture(1000 + 2000 * i, 0.01 * i, true));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cleared", "appended 0", "appended 1", "dropped",
                                             "appended 1", "appended 1"}));
    const CaptureHistory& h = doc.captureHistory();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h.dropped(), 2u);
    EXPECT_EQ(h.at(0).startMs, 5000);

    // A new reading starts over: the first drop is told again.
    log.clear();
    doc.ClearCaptureHistory();
    for (int i = 0; i < 3; ++i) {
        doc.AppendCapture(MakeCapture(2000 * i, 0.0, false));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cleared", "appended 0", "appended 1", "dropped",
                                             "appended 1"}));
}

TEST(CaptureHistory, JoinsTheKeptCapturesIntoOneRecordWithTheirStarts) {
    CaptureHistory h;
    EXPECT_TRUE(h.AsRecord().samples.empty());
    h.Append(MakeCapture(1000, 0.5, true));
    h.Append(MakeCapture(3000, 0.25, true));
    MeasurementRecord r = h.AsRecord();
    EXPECT_EQ(r.header.sampleCount, 512u);
    EXPECT_EQ(r.header.startSecond, 1);
    ASSERT_EQ(r.samples.size(), 512u);
    EXPECT_EQ(r.samples[256].x, 0.25);
    EXPECT_EQ(r.readings.size(), 512u);
    EXPECT_EQ(r.captureStartsMs, (std::vector<std::int64_t>{1000, 3000}));

    // One capture without readings leaves the joined record without any.
    h.Append(MakeCapture(5000, 0.0, false));
    EXPECT_TRUE(h.AsRecord().readings.empty());
    EXPECT_EQ(h.AsRecord().samples.size(), 768u);
}

} // namespace
} // namespace quiver
