#include "app/CommandRules.h"

#include "app/CommandIds.h"

namespace quiver {

namespace {

CommandState Enabled(bool enabled) {
    return CommandState{enabled, false, false};
}
CommandState Checkable(bool enabled, bool checked) {
    return CommandState{enabled, true, checked};
}

} // namespace

bool IsSpectralRecord(const UiState& s) {
    return s.sampleInterval == 0.00390625;
}

CommandState CommandStateOf(int id, const UiState& s) {
    const bool shown = s.shownCount != 0;
    // A reading whose start is on its way is not idle yet.
    const bool idle = !s.readingActive && !s.loading && !s.starting;
    switch (id) {
    case cmd::kSave:
    case cmd::kPrintSetup:
    case cmd::kImportList:
        return Enabled(shown);
    case cmd::kOpen:
    case cmd::kFileOpenDirect:
        // Ctrl+O loads a document as Open does: while a reading appends to the
        // record, a record loaded under it would take the live samples. A
        // download would replace a record opened while it runs.
        return Enabled(!s.readingActive && !s.downloading && !s.starting);
    case cmd::kPreviewGraph:
        return Enabled(shown && idle);
    case cmd::kPreviewList:
        return Enabled(shown && s.listWindowOpened && idle);
    case cmd::kPreviewFreeFall:
    case cmd::kPrintFreeFall:
        return Enabled(shown && s.freeFallWindowOpened && idle);
    case cmd::kPrintGraph:
        return Enabled(shown && !s.readingActive);
    case cmd::kPrintList:
        return Enabled(shown && s.listWindowOpened && !s.readingActive);
    case cmd::kFilePrint:
        // Ctrl+P prints the kind of the current display mode, under the rule of
        // that kind's print command; nothing is printed from the start screen.
        switch (s.displayMode) {
        case DisplayMode::Graph:
            return CommandStateOf(cmd::kPrintGraph, s);
        case DisplayMode::List:
            return CommandStateOf(cmd::kPrintList, s);
        case DisplayMode::FreeFallEvents:
            return CommandStateOf(cmd::kPrintFreeFall, s);
        case DisplayMode::StartScreen:
            break;
        }
        return Enabled(false);
    case cmd::kLoggerSetup:
    case cmd::kDownload:
    case cmd::kRun:
    case cmd::kSpectralReading:
        // Their dialogs' polls and exchanges go to the link thread, and the setup
        // write runs on this one: they wait until an exchange still in hand (a
        // live tick that was on its way at Stop Reading) is back, so a dialog
        // never waits behind it and the write never overlaps it.
        return Enabled(idle && !s.linkBusy);
    case cmd::kPreviousMeasurement:
        return Enabled(idle);
    case cmd::kStopReading:
        // Also ends a start on its way: the record stays as it was.
        return Enabled(s.readingActive || s.starting);
    case cmd::kToggleTreePane:
        return Checkable(true, s.treePaneVisible);
    case cmd::kToggleSummary:
        return Checkable(s.displayMode != DisplayMode::StartScreen, s.summaryVisible);
    case cmd::kTimeDomain:
    case cmd::kFrequencyDomain:
        return Enabled(IsSpectralRecord(s) && !s.loading);
    case cmd::kFreeFallEvents:
        return Enabled(s.freeFallCount != 0 && !s.loading);
    case cmd::kExportSamplesCsv:
    case cmd::kExportSpectrumCsv:
    case cmd::kExportGraphSvg:
    case cmd::kExportGraphPng:
    case cmd::kExportAnalysisReport:
        // A measurement on show, not growing under a reading; every record has
        // an analysis spectrum.
        return Enabled(shown && idle && s.displayMode != DisplayMode::StartScreen);
    case cmd::kExit:
    case cmd::kAbout:
    case cmd::kHelpTopics:
    default:
        return Enabled(true);
    }
}

const std::vector<int>& RuledCommandIds() {
    static const std::vector<int> ids{
        cmd::kSave,
        cmd::kOpen,
        cmd::kPrintSetup,
        cmd::kPreviewGraph,
        cmd::kPreviewList,
        cmd::kPreviewFreeFall,
        cmd::kPrintGraph,
        cmd::kPrintList,
        cmd::kPrintFreeFall,
        cmd::kExportSamplesCsv,
        cmd::kExportSpectrumCsv,
        cmd::kExportGraphSvg,
        cmd::kExportGraphPng,
        cmd::kExportAnalysisReport,
        cmd::kExit,
        cmd::kLoggerSetup,
        cmd::kDownload,
        cmd::kRun,
        cmd::kStopReading,
        cmd::kSpectralReading,
        cmd::kPreviousMeasurement,
        cmd::kToggleTreePane,
        cmd::kToggleSummary,
        cmd::kAbout,
        cmd::kHelpTopics,
        cmd::kImportList,
        cmd::kTimeDomain,
        cmd::kFrequencyDomain,
        cmd::kFreeFallEvents,
    };
    return ids;
}

} // namespace quiver
