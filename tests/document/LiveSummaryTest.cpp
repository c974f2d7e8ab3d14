#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "document/Summary.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiver {
namespace {

// A live header as the link sends it: the interval in ms, one sample so far.
MeasurementHeader LiveHeader(std::uint16_t intervalMs) {
    MeasurementHeader h;
    h.rateCode = intervalMs;
    h.startYear = 2026;
    h.startMonth = 12;
    h.startDay = 24;
    h.startHour = 10;
    h.startMinute = 20;
    h.startSecond = 30;
    h.sampleCount = 1;
    return h;
}

// The document's signals in the order they came, with what a listener saw.
struct SignalLog {
    explicit SignalLog(CQMDoc& doc) {
        QObject::connect(&doc, &CQMDoc::displayChanged, [this] { names.push_back("changed"); });
        QObject::connect(&doc, &CQMDoc::recordReplaced, [this, &doc] {
            names.push_back("replaced");
            modeAtReplace = doc.display().displayMode;
        });
        QObject::connect(&doc, &CQMDoc::liveSampleAppended,
                         [this](int i) { names.push_back("sample " + std::to_string(i)); });
    }
    std::vector<std::string> names;
    DisplayMode modeAtReplace = DisplayMode::List;
};

TEST(LiveSummary, TiesAndMarginsFollowTheLiveRulesNotThoseOfTheRefresh) {
    const std::time_t start = *MakeLocalTime(2026, 12, 24, 10, 20, 30);
    CQMDoc doc;
    doc.BeginLiveReading(LiveHeader(500), start, {0.5, 0.0, 1.0, 1.12}, 10);
    // The range follows the first sample with a 0.1 g margin.
    EXPECT_DOUBLE_EQ(doc.display().autoHigh, 1.12 + 0.1);
    EXPECT_DOUBLE_EQ(doc.display().autoLow, 0.0 - 0.1);
    doc.AppendLiveSample({0.5, 0.0, 1.0, 1.12}); // ties every extreme
    doc.AppendLiveSample({0.2, 0.0, 2.4, 2.41});
    const DisplayState& live = doc.display();
    const std::string startText = "24/12/26 10:20:30";

    // Live: a tie keeps the earlier sample, whose text names the start time
    // with no blank after "@"; the averages and the count follow each sample.
    EXPECT_EQ(live.summary.max[0], "0.50 @" + startText);
    EXPECT_EQ(live.summary.min[2], "1.00 @" + startText);
    EXPECT_EQ(live.summary.max[2], "2.40 @" + SampleTimeLabel(doc.record(), live, 2));
    EXPECT_EQ(live.summary.min[0], "0.20 @" + SampleTimeLabel(doc.record(), live, 2));
    EXPECT_EQ(live.summary.avg[0], "0.40");
    EXPECT_EQ(live.summary.samples, "3");
    EXPECT_EQ(live.summary.samplingRate, "0.50");
    EXPECT_EQ(live.shownCount, 3);
    EXPECT_EQ(live.lastIndex, 3);
    EXPECT_EQ(doc.record().header.sampleCount, 3u);
    EXPECT_EQ(live.header.sampleCount, 1u) << "the header copy keeps 1";
    // From the first tick on the margin is 1.0 g.
    EXPECT_DOUBLE_EQ(live.autoHigh, 2.41 + 1.0);
    EXPECT_DOUBLE_EQ(live.autoLow, 0.0 - 1.0);

    // The refresh of the same record: the later of equal samples wins, and
    // every extreme names its sample with the time label.
    const MeasurementRecord record = doc.record();
    const DisplayState reloaded = test::Refreshed(record);
    EXPECT_EQ(reloaded.summary.max[0], "0.50 @" + SampleTimeLabel(record, reloaded, 1));
    EXPECT_EQ(reloaded.summary.min[2], "1.00 @" + SampleTimeLabel(record, reloaded, 1));
    EXPECT_EQ(reloaded.summary.min[0], live.summary.min[0]);
    EXPECT_EQ(reloaded.summary.avg[0], live.summary.avg[0]);
}

TEST(LiveSummary, TheDocumentPublishesEveryStepOfALiveReading) {
    CQMDoc doc;
    doc.mutableDisplay().frequencyView = true;
    SignalLog log(doc);
    doc.BeginLiveReading(LiveHeader(1000), 1000, {0.0, 0.0, 1.0, 1.0}, 5);
    EXPECT_EQ(log.names, (std::vector<std::string>{"changed", "replaced", "sample 0"}));
    EXPECT_EQ(log.modeAtReplace, DisplayMode::Graph) << "the state is complete when it is told";
    EXPECT_FALSE(doc.display().frequencyView);
    EXPECT_EQ(doc.display().sampleInterval, 1.0);
    EXPECT_TRUE(doc.liveReadingOpen());

    // The first tick widens the range to the 1.0 g margin; a sample inside it
    // gives only the sample, one outside widens the range first.
    log.names.clear();
    EXPECT_TRUE(doc.AppendLiveSample({0.0, 0.0, 1.0, 1.0}));
    EXPECT_TRUE(doc.AppendLiveSample({0.0, 0.0, 0.8, 0.8}));
    EXPECT_TRUE(doc.AppendLiveSample({0.0, 0.0, 3.0, 3.0}));
    EXPECT_EQ(log.names,
              (std::vector<std::string>{"changed", "sample 1", "sample 2", "changed", "sample 3"}));

    // A sample after the stop counts without being announced; after the end
    // nothing is taken.
    log.names.clear();
    EXPECT_TRUE(doc.AppendLiveSample({0.0, 0.0, 1.0, 1.0}, false));
    EXPECT_EQ(doc.display().shownCount, 5);
    doc.EndLiveReading();
    EXPECT_FALSE(doc.AppendLiveSample({0.0, 0.0, 1.0, 1.0}));
    EXPECT_EQ(doc.record().samples.size(), 5u);
    EXPECT_TRUE(log.names.empty());

    // A record put in place ends a reading too.
    doc.BeginLiveReading(LiveHeader(1000), 1000, {0.0, 0.0, 1.0, 1.0}, 5);
    doc.ReplaceRecord(test::MakeRecord(1000, {2026, 1, 1}, {{}, {}}));
    EXPECT_FALSE(doc.liveReadingOpen());
    EXPECT_FALSE(doc.AppendLiveSample({0.0, 0.0, 1.0, 1.0}));
    EXPECT_EQ(doc.record().samples.size(), 2u);
}

TEST(QMDoc, DownloadOfEventsOnlyKeepsTheStartScreenWhenItIsTold) {
    CQMDoc doc;
    SignalLog log(doc);
    MeasurementRecord events = test::MakeRecord(5, {2026, 1, 1}, {});
    events.freeFallEvents = {"01/01/26 00:00:01"};
    doc.ReplaceWithDownload(events);
    EXPECT_EQ(log.modeAtReplace, DisplayMode::StartScreen);
    EXPECT_EQ(doc.display().shownCount, 0);
    doc.ReplaceWithDownload(test::MakeRecord(5, {2026, 1, 1}, {{}, {}}));
    EXPECT_EQ(log.modeAtReplace, DisplayMode::Graph);
    EXPECT_EQ(log.names, (std::vector<std::string>{"replaced", "replaced"}));
}

TEST(QMDoc, FrequencyViewSwitchesTheShownPointsAndTellsTheViews) {
    CQMDoc doc;
    std::vector<Sample> tone(256);
    for (int i = 0; i < 256; ++i) {
        tone[i].x = (i % 8) / 10.0;
    }
    doc.ReplaceRecord(test::MakeRecord(0, {2026, 1, 1}, tone));
    SignalLog log(doc);
    doc.SetFrequencyView(true);
    EXPECT_TRUE(doc.display().frequencyView);
    EXPECT_EQ(doc.display().shownCount, 256);
    doc.SetFrequencyView(false);
    EXPECT_FALSE(doc.display().frequencyView);
    EXPECT_EQ(doc.display().shownCount, 128);
    EXPECT_EQ(log.names, (std::vector<std::string>{"changed", "changed"}));

    // A record without a spectrum stays in the time domain.
    doc.ReplaceRecord(test::MakeRecord(5, {2026, 1, 1}, {{}, {}}));
    doc.SetFrequencyView(true);
    EXPECT_FALSE(doc.display().frequencyView);
}

TEST(QMDoc, RangeCommandsChangeTheRangeOnlyWhenItMoves) {
    CQMDoc doc;
    doc.ReplaceRecord(test::MakeRecord(5, {2026, 1, 1}, {{0, 0, 1, 1}, {0, 0, 2, 2}}));
    const double autoLow = doc.display().yLow;
    const double autoHigh = doc.display().yHigh;
    SignalLog log(doc);
    EXPECT_FALSE(doc.UseAutomaticRange()) << "already in use";
    EXPECT_TRUE(doc.UseConfiguredRange(-4.0, 6.0));
    EXPECT_FALSE(doc.UseConfiguredRange(-1.0, 1.0)) << "already in use";
    EXPECT_EQ(doc.display().yLow, -4.0);
    EXPECT_EQ(doc.display().yHigh, 6.0);
    EXPECT_FALSE(doc.display().autoRange);
    // The axis setup moves the range in use and keeps the flag.
    doc.SetAxisRanges(-2.0, 3.0, 1, 2);
    EXPECT_FALSE(doc.display().autoRange);
    EXPECT_EQ(doc.display().yHigh, 3.0);
    EXPECT_TRUE(doc.UseAutomaticRange());
    EXPECT_EQ(doc.display().yLow, autoLow);
    EXPECT_EQ(doc.display().yHigh, autoHigh);
    EXPECT_TRUE(log.names.empty()) << "the caller redraws the graph";
}

} // namespace
} // namespace quiver
