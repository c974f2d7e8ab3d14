#include "app/CommandRules.h"
#include "app/CommandIds.h"

#include <gtest/gtest.h>

#include <map>

namespace quiver {
namespace {

// Enabled state of every ruled command in one situation; ids left out of
// `expectedEnabled` must be disabled.
struct RulesCase {
    const char* name;
    UiState state;
    std::vector<int> expectedEnabled;
};

UiState NoMeasurement() {
    return UiState{};
}

UiState TimeRecord() {
    UiState s;
    s.shownCount = 100;
    s.sampleInterval = 0.5;
    s.displayMode = DisplayMode::Graph;
    return s;
}

UiState SpectralRecord() {
    UiState s = TimeRecord();
    s.shownCount = 128;
    s.sampleInterval = 0.00390625;
    return s;
}

UiState Reading() {
    UiState s = TimeRecord();
    s.readingActive = true;
    return s;
}

UiState Loading() {
    UiState s = SpectralRecord();
    s.loading = true;
    s.freeFallCount = 2;
    s.listWindowOpened = true;
    s.freeFallWindowOpened = true;
    return s;
}

// A start on its way (which the link thread carries) has nothing running yet.
UiState Starting() {
    UiState s = TimeRecord();
    s.starting = true;
    s.linkBusy = true;
    return s;
}

// A live tick still in hand after Stop Reading.
UiState LinkBusy() {
    UiState s = TimeRecord();
    s.linkBusy = true;
    return s;
}

UiState WithLists() {
    UiState s = TimeRecord();
    s.freeFallCount = 3;
    s.listWindowOpened = true;
    s.freeFallWindowOpened = true;
    return s;
}

using namespace cmd;
const std::vector<int> kAlways{kExit, kAbout, kHelpTopics, kToggleTreePane};
const std::vector<int> kInstrument{kLoggerSetup, kDownload, kRun, kSpectralReading,
                                   kPreviousMeasurement};
const std::vector<int> kExports{kExportSamplesCsv, kExportSpectrumCsv, kExportGraphSvg,
                                kExportGraphPng, kExportAnalysisReport};

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

TEST(CommandRulesTest, EnabledCommandsPerSituation) {
    const std::vector<RulesCase> cases{
        {"no measurement", NoMeasurement(), Join({kAlways, kInstrument, {kOpen}})},
        {"time-domain record", TimeRecord(),
         Join({kAlways,
               kInstrument,
               kExports,
               {kOpen, kSave, kPrintSetup, kImportList, kPreviewGraph, kPrintGraph,
                kToggleSummary}})},
        {"spectral record", SpectralRecord(),
         Join({kAlways,
               kInstrument,
               kExports,
               {kOpen, kSave, kPrintSetup, kImportList, kPreviewGraph, kPrintGraph, kToggleSummary,
                kTimeDomain, kFrequencyDomain}})},
        {"reading active", Reading(),
         Join({kAlways, {kStopReading, kSave, kPrintSetup, kImportList, kToggleSummary}})},
        {"loading", Loading(),
         Join({kAlways,
               {kOpen, kSave, kPrintSetup, kImportList, kPrintGraph, kPrintList, kToggleSummary}})},
        {"start on its way", Starting(),
         Join({kAlways,
               {kStopReading, kSave, kPrintSetup, kImportList, kPrintGraph, kToggleSummary}})},
        {"exchange in hand", LinkBusy(),
         Join({kAlways,
               kExports,
               {kPreviousMeasurement, kOpen, kSave, kPrintSetup, kImportList, kPreviewGraph,
                kPrintGraph, kToggleSummary}})},
        {"list windows opened", WithLists(),
         Join({kAlways,
               kInstrument,
               kExports,
               {kOpen, kSave, kPrintSetup, kImportList, kPreviewGraph, kPrintGraph, kPreviewList,
                kPrintList, kPreviewFreeFall, kPrintFreeFall, kToggleSummary, kFreeFallEvents}})},
    };
    for (const RulesCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int id : RuledCommandIds()) {
            const bool expected = std::find(c.expectedEnabled.begin(), c.expectedEnabled.end(),
                                            id) != c.expectedEnabled.end();
            EXPECT_EQ(CommandStateOf(id, c.state).enabled, expected)
                << c.name << ": command " << id;
        }
    }
}

// Regression: Ctrl+O had no rule, so a document could be loaded under a running
// reading, which then appended its live samples to the loaded record.
TEST(CommandRulesTest, CtrlOFollowsTheRuleOfOpen) {
    for (const UiState& s : {NoMeasurement(), TimeRecord(), Reading(), Loading()}) {
        EXPECT_EQ(CommandStateOf(kFileOpenDirect, s), CommandStateOf(kOpen, s))
            << s.readingActive << s.loading;
    }
    EXPECT_FALSE(CommandStateOf(kFileOpenDirect, Reading()).enabled);
}

TEST(CommandRulesTest, SpectralRecordNeedsTheExactInterval) {
    UiState s = TimeRecord();
    for (double interval : {0.0039, 0.004, 0.0, 1.0 / 256.0 + 1e-12}) {
        s.sampleInterval = interval;
        EXPECT_FALSE(CommandStateOf(kTimeDomain, s).enabled) << interval;
    }
    s.sampleInterval = 1.0 / 256.0;
    EXPECT_TRUE(CommandStateOf(kFrequencyDomain, s).enabled);
}

TEST(CommandRulesTest, WindowTogglesAreCheckedByTheirFlags) {
    UiState s = TimeRecord();
    s.treePaneVisible = false;
    s.summaryVisible = true;
    EXPECT_EQ(CommandStateOf(kToggleTreePane, s), (CommandState{true, true, false}));
    EXPECT_EQ(CommandStateOf(kToggleSummary, s), (CommandState{true, true, true}));
    s.summaryVisible = false;
    s.displayMode = DisplayMode::StartScreen;
    EXPECT_EQ(CommandStateOf(kToggleSummary, s), (CommandState{false, true, false}));
    EXPECT_FALSE(CommandStateOf(kSave, s).checkable);
}

} // namespace
} // namespace quiver
