// The main window's command table. Rows are in menu order; the toolbar's
// order is its own (toolbarSlot). See CommandTable.h for the columns. A new
// command is its id in CommandIds.h, its rule in CommandRules.cpp and a row
// here, in its menu's order, for example
//   {.id = cmd::kSomething,
//    .text = "&Something...",
//    .prompt = "What the status bar says.",
//    .menu = "&File/&Export",
//    .shortcut = "Ctrl+E",
//    .run = [](CMainFrame& f) { f.exports_->Something(); }},
// The handlers are written here, in a member of the frame, so they reach its
// parts; MainFrameTest holds the menus as they are, and says what changed.
#include "app/CommandTable.h"

#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/DocumentCommands.h"
#include "app/ExportCommands.h"
#include "app/HelpCommands.h"
#include "app/ListWindows.h"
#include "app/MainFrame.h"
#include "app/ReportPrinter.h"
#include "ui/graph/QMView.h"

#include <QAction>

namespace quiver {

// A member of the frame, so that the rows' handlers reach its parts.
std::span<const CommandRow> CMainFrame::Commands() {
    static const CommandRow rows[] = {
        // File.
        {.id = cmd::kSave,
         .text = "&Save...",
         .prompt = "Save as  record file for  Datalogger software and  xls document for Windows "
                   "Office Excel ",
         .tip = "Save",
         .menu = "&File",
         .toolbarSlot = 10,
         .run = [](CMainFrame& f) { f.documents_->Save(); }},
        {.id = cmd::kOpen,
         .text = "&Open...",
         .prompt = "Open an existing document",
         .tip = "Open",
         .menu = "&File",
         .toolbarSlot = 20,
         .run = [](CMainFrame& f) { f.documents_->Open(); }},
        {.id = cmd::kPrintSetup,
         .text = "&Print Setup...",
         .prompt = "Change the printer and printing options",
         .tip = "Print Setup",
         .menu = "&File",
         .separatorBefore = true,
         .run = [](CMainFrame& f) { f.printer_->PrintSetup(); }},
        {.id = cmd::kPreviewGraph,
         .text = "&Graph",
         .menu = "&File/&Print Preview",
         .run = [](CMainFrame& f) { f.printer_->Preview(PrintKind::Graph); }},
        {.id = cmd::kPreviewList,
         .text = "&List",
         .menu = "&File/&Print Preview",
         .run = [](CMainFrame& f) { f.printer_->Preview(PrintKind::List); }},
        {.id = cmd::kPreviewFreeFall,
         .text = "Free Fall Events",
         .menu = "&File/&Print Preview",
         .run = [](CMainFrame& f) { f.printer_->Preview(PrintKind::FreeFall); }},
        {.id = cmd::kPrintGraph,
         .text = "&Graph",
         .prompt = "Print Graph",
         .tip = "Print Graph",
         .menu = "&File/&Print...",
         .toolbarSlot = 110,
         .run = [](CMainFrame& f) { f.printer_->Print(PrintKind::Graph); }},
        {.id = cmd::kPrintList,
         .text = "&List",
         .prompt = "Print List",
         .tip = "Print List",
         .menu = "&File/&Print...",
         .toolbarSlot = 120,
         .run = [](CMainFrame& f) { f.printer_->Print(PrintKind::List); }},
        {.id = cmd::kPrintFreeFall,
         .text = "Free Fall Events",
         .menu = "&File/&Print...",
         .run = [](CMainFrame& f) { f.printer_->Print(PrintKind::FreeFall); }},
        {.id = cmd::kExportSamplesCsv,
         .text = "Samples as &CSV...",
         .prompt = "Export the samples as a CSV table",
         .menu = "&File/&Export",
         .shortcut = "Ctrl+E",
         .run = [](CMainFrame& f) { f.exports_->SamplesCsv(); }},
        {.id = cmd::kExportSpectrumCsv,
         .text = "&Spectrum as CSV...",
         .prompt = "Export the spectrum as a CSV table",
         .menu = "&File/&Export",
         .run = [](CMainFrame& f) { f.exports_->SpectrumCsv(); }},
        {.id = cmd::kExportGraphSvg,
         .text = "Graph as S&VG...",
         .prompt = "Export the graph as an SVG drawing",
         .menu = "&File/&Export",
         .run = [](CMainFrame& f) { f.exports_->GraphSvg(); }},
        {.id = cmd::kExportGraphPng,
         .text = "Graph as &PNG...",
         .prompt = "Export the graph as a PNG picture",
         .menu = "&File/&Export",
         .run = [](CMainFrame& f) { f.exports_->GraphPng(); }},
        // What Save writes, so it sits with the other file commands. The action
        // toggled itself before it was dispatched.
        {.id = cmd::kKeepReadings,
         .text = "&Keep Full-Resolution Readings in Documents",
         .prompt = "Save the logger's readings in steps of 4 mg beside the samples.",
         .menu = "&File",
         .separatorBefore = true,
         .checkable = true,
         .run =
             [](CMainFrame& f) {
                 f.settings_.keepReadings = f.actions_[cmd::kKeepReadings]->isChecked();
             }},
        {.id = cmd::kExit,
         .text = "&Exit",
         .tip = "Exit",
         .menu = "&File",
         .separatorBefore = true,
         .run = [](CMainFrame& f) { f.close(); }},

        // Instrument.
        {.id = cmd::kLoggerSetup,
         .text = "Datalogger Setup...",
         .prompt = "Datalogger Setup",
         .tip = "Datalogger Setup",
         .menu = "&Instrument",
         .toolbarSlot = 30,
         .run = [](CMainFrame& f) { f.acquisition_->LoggerSetup(); }},
        {.id = cmd::kDownload,
         .text = "&Download Data...",
         .prompt = "Download data from your datalogger",
         .tip = "Data Download",
         .menu = "&Instrument",
         .shortcut = "Ctrl+D",
         .toolbarSlot = 40,
         .run =
             [](CMainFrame& f) {
                 f.documents_->SavePromptD();
                 f.acquisition_->Download();
             }},
        {.id = cmd::kRun,
         .text = "&Run...",
         .prompt = "Read real-time data at a specific sampling rate.",
         .tip = "Read real-time data.",
         .menu = "&Instrument",
         .shortcut = "F5",
         .toolbarSlot = 50,
         .run =
             [](CMainFrame& f) {
                 f.documents_->SavePromptA();
                 f.acquisition_->Run();
             }},
        {.id = cmd::kStopReading,
         .text = "&Stop Reading...",
         .prompt = "Stop Reading.",
         .tip = "Stop Reading.",
         .menu = "&Instrument",
         .shortcut = "Shift+F5",
         .toolbarSlot = 60,
         .run = [](CMainFrame& f) { f.acquisition_->StopReading(); }},
        {.id = cmd::kSpectralReading,
         .text = "Reading for FFT Analysis...",
         .prompt = "Read real-time spectral data for FFT analysis.",
         .tip = "Read real-time spectral data for FFT analysis.",
         .menu = "&Instrument",
         .toolbarSlot = 70,
         .run =
             [](CMainFrame& f) {
                 f.documents_->SavePromptA();
                 f.acquisition_->StartSpectral(); // started later, see onSpectralStarted
             }},
        {.id = cmd::kPreviousMeasurement,
         .text = "Previous Measurement",
         .prompt = "Import the last measurement data.",
         .tip = "Import the last measurement data.",
         .menu = "&Instrument",
         .separatorBefore = true,
         .run = [](CMainFrame& f) { f.documents_->LoadPreviousMeasurement(); }},
        {.id = cmd::kFreeFallEvents,
         .text = "&Free Fall Events...",
         .prompt = "Free Fall Events.",
         .tip = "Free Fall Events",
         .menu = "&Instrument",
         .separatorBefore = true,
         .run = [](CMainFrame& f) { f.lists_->ShowFreeFallEvents(); }},
        // Ours: the free-fall detection bit the next setup write carries. The
        // action toggled itself before it was dispatched.
        {.id = cmd::kFreeFallDetection,
         .text = "Free-Fall Detection",
         .prompt = "Ask the logger to record free-fall events: the bit is written with the next "
                   "Datalogger Setup.",
         .menu = "&Instrument",
         .checkable = true,
         .run =
             [](CMainFrame& f) {
                 f.settings_.freeFallDetection = f.actions_[cmd::kFreeFallDetection]->isChecked();
             }},

        // Window.
        {.id = cmd::kToggleTreePane,
         .text = "&Instrument",
         .menu = "&Window",
         .checkable = true,
         .run = [](CMainFrame& f) { f.ToggleTreePane(); }},
        {.id = cmd::kToggleSummary,
         .text = "&Data Summary",
         .menu = "&Window",
         .checkable = true,
         .run = [](CMainFrame& f) { f.ToggleSummary(); }},
        {.id = cmd::kAnalysisWindow,
         .text = "&Analysis...",
         .prompt = "Vibration analysis of the measurement shown.",
         .menu = "&Window",
         .separatorBefore = true,
         .shortcut = "Ctrl+Shift+A",
         .run = [](CMainFrame& f) { f.ShowAnalysisWindow(); }},

        // Help.
        {.id = cmd::kHelpTopics,
         .text = "&Help topics...",
         .prompt = "Help",
         .tip = "Help",
         .menu = "&Help",
         .toolbarSlot = 130,
         .run = [](CMainFrame& f) { f.help_->ShowHelp(); }},
        {.id = cmd::kAbout,
         .text = "&About...",
         .prompt = "Display program information, version number and copyright",
         .tip = "About",
         .menu = "&Help",
         .separatorBefore = true,
         .run = [](CMainFrame& f) { f.help_->ShowAbout(); }},

        // Toolbar only.
        {.id = cmd::kTimeDomain,
         .text = "Time-domain Graph",
         .tip = "Time-domain Graph",
         .toolbarSlot = 80,
         .toolbarGrouped = true,
         .run = [](CMainFrame& f) { f.view_->ShowTimeDomain(); }},
        {.id = cmd::kFrequencyDomain,
         .text = "Frequency-domain Graph",
         .tip = "Frequency-domain Graph",
         .toolbarSlot = 90,
         .toolbarGrouped = true,
         .run = [](CMainFrame& f) { f.view_->ShowFrequencyDomain(); }},
        {.id = cmd::kImportList,
         .text = "Import data to list",
         .prompt = "Import data to  list",
         .tip = "Import data to list",
         .toolbarSlot = 100,
         .run = [](CMainFrame& f) { f.lists_->ImportDataToList(); }},

        // Accelerators of the window.
        {.id = cmd::kFileNew,
         .shortcut = "Ctrl+N",
         // The framework's new-document step: the record stays as it is.
         .run = [](CMainFrame&) {}},
        {.id = cmd::kFileOpenDirect,
         .shortcut = "Ctrl+O",
         .run = [](CMainFrame& f) { f.documents_->OpenDirect(); }},
        {.id = cmd::kFileSaveDirect,
         .shortcut = "Ctrl+S",
         .run = [](CMainFrame& f) { f.documents_->SaveDocumentDirect(); }},
        {.id = cmd::kFilePrint,
         .shortcut = "Ctrl+P",
         .run = [](CMainFrame& f) { f.printer_->PrintActiveView(); }},
        {.id = cmd::kNextPane, .shortcut = "F6", .run = [](CMainFrame& f) { f.NextPane(); }},
        {.id = cmd::kPrevPane, .shortcut = "Shift+F6", .run = [](CMainFrame& f) { f.NextPane(); }},
    };
    return rows;
}

} // namespace quiver
