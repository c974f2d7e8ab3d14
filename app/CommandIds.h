#pragma once
// The numbered commands of the main window. Each id names one QAction shared by
// the menus, the toolbars, the start-screen command bar and the tree's context
// menu; its texts, places, shortcut and handler are its row of the command
// table (app/CommandTable.cpp), when it may run is in CommandRules.
namespace quiver::cmd {

// File menu.
inline constexpr int kSave = 32814;
inline constexpr int kOpen = 32827;
inline constexpr int kPrintSetup = 57606;
inline constexpr int kPreviewGraph = 32889;
inline constexpr int kPreviewList = 32890;
inline constexpr int kPreviewFreeFall = 32904;
inline constexpr int kPrintGraph = 32891;
inline constexpr int kPrintList = 32892;
inline constexpr int kPrintFreeFall = 32905;
inline constexpr int kExit = 57665;
// The File menu's Export submenu (the program's own commands).
inline constexpr int kExportSamplesCsv = 33101;
inline constexpr int kExportSpectrumCsv = 33102;
inline constexpr int kExportGraphSvg = 33103;
inline constexpr int kExportGraphPng = 33104;

// Instrument menu.
inline constexpr int kLoggerSetup = 32869;
inline constexpr int kDownload = 32847;
inline constexpr int kRun = 32771;
inline constexpr int kStopReading = 32772;
inline constexpr int kSpectralReading = 32909;
inline constexpr int kPreviousMeasurement = 32882;

// Window menu.
inline constexpr int kToggleTreePane = 32884;
inline constexpr int kToggleSummary = 32885;
// Ours, below a separator: the Analysis window and the readings setting.
inline constexpr int kAnalysisWindow = 33001;
inline constexpr int kKeepReadings = 33002;
// Ours, in the Instrument menu: the free-fall detection bit of the next setup write.
inline constexpr int kFreeFallDetection = 33003;

// Help menu.
inline constexpr int kAbout = 57664;
inline constexpr int kHelpTopics = 32779;

// Toolbar only (the free-fall command is offered in the Instrument menu).
inline constexpr int kImportList = 32836;
inline constexpr int kTimeDomain = 32907;
inline constexpr int kFrequencyDomain = 32906;
inline constexpr int kFreeFallEvents = 32903;

// Accelerators of the framework: new document (Ctrl+N), the template's own open
// and save dialogs (Ctrl+O, Ctrl+S), print through the active view (Ctrl+P), next
// and previous pane (F6, Shift+F6).
inline constexpr int kFileNew = 57600;
inline constexpr int kFileOpenDirect = 57601;
inline constexpr int kFileSaveDirect = 57603;
inline constexpr int kFilePrint = 57607;
inline constexpr int kNextPane = 57680;
inline constexpr int kPrevPane = 57681;

// The graph view's toolbar.
inline constexpr int kAxisSetup = 32868;
inline constexpr int kColorSetup = 32845;
inline constexpr int kViewSetup = 32881;

} // namespace quiver::cmd
