#include "app/MainFrame.h"

#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/DocumentCommands.h"
#include "app/ExportCommands.h"
#include "app/HelpCommands.h"
#include "app/ListWindows.h"
#include "app/ReportPrinter.h"
#include "base/Prompts.h"
#include "base/SettingsFile.h"
#include "document/QMDoc.h"
#include "logger/LoggerLink.h"
#include "logger/UsbBackend.h"
#include "ui/analysis/AnalysisWindow.h"
#include "ui/analysis/EventsPage.h"
#include "ui/common/DialogLook.h"
#include "ui/common/ImageToolBar.h"
#include "ui/frame/AppImages.h"
#include "ui/frame/InstrumentView.h"
#include "ui/graph/QMView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace quiver {

namespace {
constexpr int kCloseDelayMs = 10;
} // namespace

CMainFrame::CMainFrame(IPrompts& prompts, IClock& clock, IUsbBackend& usb,
                       const QString& settingsPath, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), clock_(clock), settingsPath_(settingsPath),
      settings_(LoadSettings(settingsPath)), // a missing file leaves every default
      doc_(std::make_unique<CQMDoc>()) {
    // The title never shows a document name.
    setWindowTitle(QStringLiteral("Quiverscope Recorder"));
    setWindowIcon(QIcon(QPixmap::fromImage(ProgramIconImage(64))));

    closeTimer_.setInterval(kCloseDelayMs);
    connect(&closeTimer_, &QTimer::timeout, this, &CMainFrame::OnCloseTimer);

    documents_ = std::make_unique<DocumentCommands>(*this);
    acquisition_ = std::make_unique<AcquisitionWindows>(*this, usb);
    // The analysis window follows the bursts of a spectral reading from the
    // moment it runs.
    acquisition_->onSpectralStarted = [this] {
        if (analysis_ != nullptr && flags_.readingActive) {
            analysis_->BeginBurstSession();
        }
    };
    lists_ = std::make_unique<ListWindows>(*this);
    printer_ = std::make_unique<ReportPrinter>(*this);
    help_ = std::make_unique<HelpCommands>(*this);
    exports_ = std::make_unique<ExportCommands>(*this);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    statusBar()->setSizeGripEnabled(true);
    // Said once when a logger is found that this program may not open, and gone
    // when it opens or is unplugged.
    accessDenied_ = new QLabel(QString::fromLatin1(kAccessDeniedText), this);
    accessDenied_->setObjectName(QStringLiteral("accessDenied"));
    accessDenied_->setVisible(usb.accessNotice().denied());
    statusBar()->addWidget(accessDenied_);
    usb_ = &usb;
    // A download's transfer finds the logger on the link thread: the label is
    // reached through a queued call from there.
    usb.accessNotice().changed = [this](bool denied) {
        QMetaObject::invokeMethod(
            accessDenied_, [this, denied] { accessDenied_->setVisible(denied); },
            Qt::AutoConnection);
    };
    CreatePanes();
    ConnectView();

    flags_ = FrameFlags{};
    doc_->display().summaryVisible = true;

    connect(doc_.get(), &CQMDoc::recordReplaced, this, &CMainFrame::ScheduleRefresh);
    connect(doc_.get(), &CQMDoc::displayChanged, this, &CMainFrame::ScheduleRefresh);
    connect(doc_.get(), &CQMDoc::liveSampleAppended, this, &CMainFrame::ScheduleRefresh);
    RefreshCommandStates();
}

CMainFrame::~CMainFrame() {
    usb_->accessNotice().changed = nullptr;
    // The handlers may still reach the frame's widgets while they go.
    acquisition_.reset();
    lists_.reset();
    printer_.reset();
    exports_.reset();
    documents_.reset();
    help_.reset();
    // The Analysis window follows the document: it goes before it does.
    delete analysis_;
    analysis_ = nullptr;
    // The views hold the document: they go before it does.
    delete takeCentralWidget();
}

QAction* CMainFrame::AddAction(int id, const QString& text, const QString& prompt,
                               const QString& tip) {
    auto* a = new QAction(text, this);
    a->setData(id);
    if (!prompt.isEmpty()) {
        a->setStatusTip(prompt);
    }
    if (!tip.isEmpty()) {
        a->setToolTip(tip);
    }
    connect(a, &QAction::triggered, this, [this, id] { Dispatch(id); });
    actions_[id] = a;
    return a;
}

void CMainFrame::CreateActions() {
    AddAction(cmd::kSave, QStringLiteral("&Save..."),
              QStringLiteral("Save as  record file for  Datalogger software and  xls document for "
                             "Windows Office Excel "),
              QStringLiteral("Save"));
    AddAction(cmd::kOpen, QStringLiteral("&Open..."), QStringLiteral("Open an existing document"),
              QStringLiteral("Open"));
    AddAction(cmd::kPrintSetup, QStringLiteral("&Print Setup..."),
              QStringLiteral("Change the printer and printing options"),
              QStringLiteral("Print Setup"));
    AddAction(cmd::kPreviewGraph, QStringLiteral("&Graph"), {}, {});
    AddAction(cmd::kPreviewList, QStringLiteral("&List"), {}, {});
    AddAction(cmd::kPreviewFreeFall, QStringLiteral("Free Fall Events"), {}, {});
    AddAction(cmd::kPrintGraph, QStringLiteral("&Graph"), QStringLiteral("Print Graph"),
              QStringLiteral("Print Graph"));
    AddAction(cmd::kPrintList, QStringLiteral("&List"), QStringLiteral("Print List"),
              QStringLiteral("Print List"));
    AddAction(cmd::kPrintFreeFall, QStringLiteral("Free Fall Events"), {}, {});
    AddAction(cmd::kExit, QStringLiteral("&Exit"), {}, QStringLiteral("Exit"));
    AddAction(cmd::kExportSamplesCsv, QStringLiteral("Samples as &CSV..."),
              QStringLiteral("Export the samples as a CSV table"), {});
    AddAction(cmd::kExportSpectrumCsv, QStringLiteral("&Spectrum as CSV..."),
              QStringLiteral("Export the spectrum as a CSV table"), {});
    AddAction(cmd::kExportGraphSvg, QStringLiteral("Graph as S&VG..."),
              QStringLiteral("Export the graph as an SVG drawing"), {});
    AddAction(cmd::kExportGraphPng, QStringLiteral("Graph as &PNG..."),
              QStringLiteral("Export the graph as a PNG picture"), {});

    AddAction(cmd::kLoggerSetup, QStringLiteral("Datalogger Setup..."),
              QStringLiteral("Datalogger Setup"), QStringLiteral("Datalogger Setup"));
    AddAction(cmd::kDownload, QStringLiteral("&Download Data..."),
              QStringLiteral("Download data from your datalogger"),
              QStringLiteral("Data Download"));
    AddAction(cmd::kRun, QStringLiteral("&Run..."),
              QStringLiteral("Read real-time data at a specific sampling rate."),
              QStringLiteral("Read real-time data."));
    AddAction(cmd::kStopReading, QStringLiteral("&Stop Reading..."),
              QStringLiteral("Stop Reading."), QStringLiteral("Stop Reading."));
    AddAction(cmd::kSpectralReading, QStringLiteral("Reading for FFT Analysis..."),
              QStringLiteral("Read real-time spectral data for FFT analysis."),
              QStringLiteral("Read real-time spectral data for FFT analysis."));
    AddAction(cmd::kPreviousMeasurement, QStringLiteral("Previous Measurement"),
              QStringLiteral("Import the last measurement data."),
              QStringLiteral("Import the last measurement data."));

    AddAction(cmd::kToggleTreePane, QStringLiteral("&Instrument"), {}, {});
    AddAction(cmd::kToggleSummary, QStringLiteral("&Data Summary"), {}, {});
    AddAction(cmd::kFreeFallEvents, QStringLiteral("&Free Fall Events..."),
              QStringLiteral("Free Fall Events."), QStringLiteral("Free Fall Events"));

    AddAction(cmd::kAbout, QStringLiteral("&About..."),
              QStringLiteral("Display program information, version number and copyright"),
              QStringLiteral("About"));
    AddAction(cmd::kHelpTopics, QStringLiteral("&Help topics..."), QStringLiteral("Help"),
              QStringLiteral("Help"));

    AddAction(cmd::kImportList, QStringLiteral("Import data to list"),
              QStringLiteral("Import data to  list"), QStringLiteral("Import data to list"));
    AddAction(cmd::kTimeDomain, QStringLiteral("Time-domain Graph"), {},
              QStringLiteral("Time-domain Graph"));
    AddAction(cmd::kFrequencyDomain, QStringLiteral("Frequency-domain Graph"), {},
              QStringLiteral("Frequency-domain Graph"));

    AddAction(cmd::kAnalysisWindow, QStringLiteral("&Analysis..."),
              QStringLiteral("Vibration analysis of the measurement shown."), {});
    AddAction(cmd::kKeepReadings, QStringLiteral("&Keep Full-Resolution Readings in Documents"),
              QStringLiteral("Save the logger's readings in steps of 4 mg beside the samples."),
              {});

    AddAction(cmd::kFreeFallDetection, QStringLiteral("Free-Fall Detection"),
              QStringLiteral("Ask the logger to record free-fall events: the bit is written with "
                             "the next Datalogger Setup."),
              {});

    for (int id :
         {cmd::kToggleTreePane, cmd::kToggleSummary, cmd::kKeepReadings, cmd::kFreeFallDetection}) {
        actions_[id]->setCheckable(true);
    }
    actions_[cmd::kKeepReadings]->setChecked(settings_.keepReadings);
    actions_[cmd::kFreeFallDetection]->setChecked(
        settings_.freeFallDetection.value_or((settings_.setupBytes[2] & 0x02) != 0));

    // Accelerators without a menu entry, on the window itself.
    const struct {
        int id;
        QKeySequence keys;
    } accelerators[] = {
        {cmd::kFileNew, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {cmd::kFileOpenDirect, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {cmd::kFileSaveDirect, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {cmd::kFilePrint, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {cmd::kNextPane, QKeySequence(Qt::Key_F6)},
        {cmd::kPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
    };
    for (const auto& acc : accelerators) {
        QAction* a = AddAction(acc.id, {}, {}, {});
        a->setShortcut(acc.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actions_[cmd::kSave]);
    file->addAction(actions_[cmd::kOpen]);
    file->addSeparator();
    file->addAction(actions_[cmd::kPrintSetup]);
    QMenu* preview = file->addMenu(QStringLiteral("&Print Preview"));
    preview->addAction(actions_[cmd::kPreviewGraph]);
    preview->addAction(actions_[cmd::kPreviewList]);
    preview->addAction(actions_[cmd::kPreviewFreeFall]);
    QMenu* print = file->addMenu(QStringLiteral("&Print..."));
    print->addAction(actions_[cmd::kPrintGraph]);
    print->addAction(actions_[cmd::kPrintList]);
    print->addAction(actions_[cmd::kPrintFreeFall]);
    QMenu* exports = file->addMenu(QStringLiteral("&Export"));
    for (int id : {cmd::kExportSamplesCsv, cmd::kExportSpectrumCsv, cmd::kExportGraphSvg,
                   cmd::kExportGraphPng}) {
        exports->addAction(actions_[id]);
    }
    // What Save writes, so it sits with the other file commands.
    file->addSeparator();
    file->addAction(actions_[cmd::kKeepReadings]);
    file->addSeparator();
    file->addAction(actions_[cmd::kExit]);

    QMenu* instrument = menuBar()->addMenu(QStringLiteral("&Instrument"));
    instrument->addAction(actions_[cmd::kLoggerSetup]);
    instrument->addAction(actions_[cmd::kDownload]);
    instrument->addAction(actions_[cmd::kRun]);
    instrument->addAction(actions_[cmd::kStopReading]);
    instrument->addAction(actions_[cmd::kSpectralReading]);
    instrument->addSeparator();
    instrument->addAction(actions_[cmd::kPreviousMeasurement]);
    instrument->addSeparator();
    instrument->addAction(actions_[cmd::kFreeFallEvents]);
    instrument->addAction(actions_[cmd::kFreeFallDetection]);

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(actions_[cmd::kToggleTreePane]);
    window->addAction(actions_[cmd::kToggleSummary]);
    window->addSeparator();
    window->addAction(actions_[cmd::kAnalysisWindow]);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actions_[cmd::kHelpTopics]);
    help->addSeparator();
    help->addAction(actions_[cmd::kAbout]);

    for (QMenu* menu : {file, preview, print, instrument, window, help}) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    }
}

void CMainFrame::CreateToolBar() {
    auto* bar = new CImageToolBar(this);
    toolBar_ = bar;
    toolBar_->setObjectName(QStringLiteral("mainToolBar"));
    toolBar_->setWindowTitle(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(kMainToolbarButtonWidth, 28));
    // The main toolbar alone can be moved by its handle; the graph toolbar stays put.
    toolBar_->setMovable(true);
    addToolBar(Qt::TopToolBarArea, toolBar_);
    // Button order; 0 marks a separator.
    const int order[] = {cmd::kSave,
                         0,
                         cmd::kOpen,
                         0,
                         cmd::kLoggerSetup,
                         0,
                         cmd::kDownload,
                         0,
                         cmd::kRun,
                         0,
                         cmd::kStopReading,
                         0,
                         cmd::kSpectralReading,
                         cmd::kTimeDomain,
                         cmd::kFrequencyDomain,
                         0,
                         cmd::kImportList,
                         0,
                         cmd::kPrintGraph,
                         0,
                         cmd::kPrintList,
                         0,
                         cmd::kHelpTopics};
    for (int id : order) {
        if (id == 0) {
            bar->addSeparator();
        } else {
            bar->AddImageButton(actions_[id]);
        }
    }
    // A failed image list leaves the buttons as they are; the program goes on.
    // No image of its own for a disabled button: it is drawn greyed, as on
    // any desktop, so that a command that cannot run does not look as if it
    // could.
    bar->SetTrueColorImages(kMainToolbarButtonWidth, MainToolbarImage(false),
                            MainToolbarImage(true), QImage());
}

void CMainFrame::CreatePanes() {
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("mainSplitter"));
    splitter_->setChildrenCollapsible(true);
    // The parts of the client area no pane covers.
    QPalette palette = splitter_->palette();
    palette.setColor(QPalette::Window, kFrameBackgroundColor);
    splitter_->setPalette(palette);
    splitter_->setAutoFillBackground(true);

    // The graph view is made first: it is the document's first view.
    view_ = new CQMView(*doc_, settings_);
    tree_ = new CInstrumentView(
        {{QStringLiteral("Datalogger Setup"), actions_[cmd::kLoggerSetup]},
         {{}, nullptr},
         {QStringLiteral("&Download Data"), actions_[cmd::kDownload]},
         {{}, nullptr},
         {QStringLiteral("&Run..."), actions_[cmd::kRun]},
         {{}, nullptr},
         {QStringLiteral("&Stop Running..."), actions_[cmd::kStopReading]},
         {{}, nullptr},
         {QStringLiteral("&Previous Measurement"), actions_[cmd::kPreviousMeasurement]}});
    connect(tree_, &CInstrumentView::contextMenuAboutToShow, this,
            &CMainFrame::RefreshCommandStates);
    splitter_->addWidget(tree_);
    splitter_->addWidget(view_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({130, 200});
    setCentralWidget(splitter_);
}

void CMainFrame::ConnectView() {
    connect(view_, &CQMView::loggerSetRequested, this, [this] { RunCommand(cmd::kLoggerSetup); });
    connect(view_, &CQMView::downloadRequested, this, [this] { RunCommand(cmd::kDownload); });
    connect(view_, &CQMView::runRequested, this, [this] { RunCommand(cmd::kRun); });
    connect(view_, &CQMView::openRequested, this, [this] { RunCommand(cmd::kOpen); });
    connect(view_, &CQMView::helpRequested, this, [this] { RunCommand(cmd::kHelpTopics); });
    connect(view_, &CQMView::axisSetupRequested, this, [this] { lists_->AxisSetup(); });
    connect(view_, &CQMView::colorSetupRequested, this, [this] { lists_->ColorSetup(); });
    connect(view_, &CQMView::viewSetupRequested, this, [this] { lists_->ViewSetup(); });
    // Maximising hides the pane; restoring shows it again only when the
    // Instrument window option is on. The option itself stays as it is.
    connect(view_, &CQMView::maximizeGraphRequested, this, [this](bool maximized) {
        const bool option = flags_.treePaneVisible;
        SetTreePaneVisible(!maximized && option);
        flags_.treePaneVisible = option;
    });
}

QAction* CMainFrame::action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::RunCommand(int id) {
    RefreshCommandStates();
    QAction* a = action(id);
    if (a != nullptr && a->isEnabled()) {
        a->trigger();
    }
}

UiState CMainFrame::CurrentUiState() const {
    const DisplayState& d = doc_->display();
    UiState s;
    s.shownCount = d.shownCount;
    s.sampleInterval = d.sampleInterval;
    s.freeFallCount = static_cast<std::int32_t>(doc_->record().freeFallEvents.size());
    s.readingActive = flags_.readingActive;
    s.loading = acquisition_ && acquisition_->IsLoading();
    s.downloading = acquisition_ && acquisition_->IsDownloading();
    s.starting = acquisition_ && acquisition_->IsStarting();
    s.linkBusy = acquisition_ && acquisition_->LinkBusy();
    s.summaryVisible = d.summaryVisible;
    s.treePaneVisible = flags_.treePaneVisible;
    s.displayMode = d.displayMode;
    s.listWindowOpened = lists_ && lists_->listWindowOpened();
    s.freeFallWindowOpened = lists_ && lists_->freeFallWindowOpened();
    return s;
}

bool CMainFrame::CommandEnabled(int id) const {
    return CommandStateOf(id, CurrentUiState()).enabled;
}

CDataListDlg* CMainFrame::dataList() const {
    return lists_ ? lists_->dataList() : nullptr;
}

CFreeFallDlg* CMainFrame::freeFallList() const {
    return lists_ ? lists_->freeFall() : nullptr;
}

void CMainFrame::RefreshCommandStates() {
    refreshQueued_ = false;
    const UiState state = CurrentUiState();
    for (const auto& [id, a] : actions_) {
        const CommandState cs = CommandStateOf(id, state);
        a->setEnabled(cs.enabled);
        if (cs.checkable) {
            a->setChecked(cs.checked);
        }
    }
}

void CMainFrame::ScheduleRefresh() {
    if (refreshQueued_) {
        return;
    }
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (refreshQueued_) {
            RefreshCommandStates();
        }
    });
}

bool CMainFrame::event(QEvent* e) {
    // Closing a modeless window or a modal dialog changes what the rules read.
    if (e->type() == QEvent::WindowActivate) {
        ScheduleRefresh();
    }
    return QMainWindow::event(e);
}

void CMainFrame::Dispatch(int id) {
    switch (id) {
    case cmd::kSave:
        documents_->Save();
        break;
    case cmd::kOpen:
        documents_->Open();
        break;
    case cmd::kPrintSetup:
        printer_->PrintSetup();
        break;
    case cmd::kPreviewGraph:
    case cmd::kPreviewList:
    case cmd::kPreviewFreeFall:
        printer_->Preview(id == cmd::kPreviewGraph  ? PrintKind::Graph
                          : id == cmd::kPreviewList ? PrintKind::List
                                                    : PrintKind::FreeFall);
        break;
    case cmd::kPrintGraph:
    case cmd::kPrintList:
    case cmd::kPrintFreeFall:
        printer_->Print(id == cmd::kPrintGraph  ? PrintKind::Graph
                        : id == cmd::kPrintList ? PrintKind::List
                                                : PrintKind::FreeFall);
        break;
    case cmd::kFilePrint:
        printer_->PrintActiveView();
        break;
    case cmd::kExportSamplesCsv:
        exports_->SamplesCsv();
        break;
    case cmd::kExportSpectrumCsv:
        exports_->SpectrumCsv();
        break;
    case cmd::kExportGraphSvg:
        exports_->GraphSvg();
        break;
    case cmd::kExportGraphPng:
        exports_->GraphPng();
        break;
    case cmd::kExit:
        close();
        break;
    case cmd::kLoggerSetup:
        acquisition_->LoggerSetup();
        break;
    case cmd::kDownload:
        documents_->SavePromptD();
        acquisition_->Download();
        break;
    case cmd::kRun:
        documents_->SavePromptA();
        acquisition_->Run();
        break;
    case cmd::kStopReading:
        acquisition_->StopReading();
        break;
    case cmd::kSpectralReading:
        documents_->SavePromptA();
        acquisition_->StartSpectral(); // started later, see onSpectralStarted
        break;
    case cmd::kPreviousMeasurement:
        documents_->LoadPreviousMeasurement();
        break;
    case cmd::kToggleTreePane:
        ToggleTreePane();
        break;
    case cmd::kToggleSummary:
        ToggleSummary();
        break;
    case cmd::kAbout:
        help_->ShowAbout();
        break;
    case cmd::kHelpTopics:
        help_->ShowHelp();
        break;
    case cmd::kImportList:
        lists_->ImportDataToList();
        break;
    case cmd::kTimeDomain:
        view_->ShowTimeDomain();
        break;
    case cmd::kFrequencyDomain:
        view_->ShowFrequencyDomain();
        break;
    case cmd::kFreeFallEvents:
        lists_->ShowFreeFallEvents();
        break;
    case cmd::kAnalysisWindow:
        ShowAnalysisWindow();
        break;
    case cmd::kKeepReadings:
        // The action toggled itself before it was dispatched.
        settings_.keepReadings = actions_[cmd::kKeepReadings]->isChecked();
        break;
    case cmd::kFreeFallDetection:
        settings_.freeFallDetection = actions_[cmd::kFreeFallDetection]->isChecked();
        break;
    case cmd::kFileNew:
        // The framework's new-document step: the record stays as it is.
        break;
    case cmd::kFileOpenDirect:
        documents_->OpenDirect();
        break;
    case cmd::kFileSaveDirect:
        documents_->SaveDocumentDirect();
        break;
    case cmd::kNextPane:
    case cmd::kPrevPane:
        NextPane();
        break;
    default:
        break;
    }
    RefreshCommandStates();
}

void CMainFrame::RequestClose() {
    if (closeTimer_.isActive()) {
        return; // already closing
    }
    WriteSettings();
    acquisition_->OnFrameClosing();
    documents_->AskSaveBeforeClosing();
    closeTimer_.start();
}

void CMainFrame::OnCloseTimer() {
    closeTimer_.stop();
    closeApproved_ = true;
    close();
    // Closing the frame ends the program, also while a help or list window is
    // still open.
    QCoreApplication::quit();
}

void CMainFrame::WriteSettings() {
    // The one settings struct holds every value: the setup dialogs and the
    // graph's paint wrote it in place.
    QString error;
    if (!SaveSettings(settingsPath_, settings_, &error)) {
        prompts_.ShowMessage(error, PromptIcon::Warning);
    }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (closeApproved_) {
        e->accept();
        return;
    }
    e->ignore();
    RequestClose();
}

void CMainFrame::SetTreePaneVisible(bool visible) {
    // A width of 0 hides the pane but keeps the view and its tree.
    const int total = std::max(splitter_->width(), 330);
    if (visible) {
        splitter_->setSizes({130, total - 130});
    } else {
        splitter_->setSizes({0, total});
    }
    flags_.treePaneVisible = visible;
}

void CMainFrame::ToggleTreePane() {
    SetTreePaneVisible(!flags_.treePaneVisible);
}

void CMainFrame::ToggleSummary() {
    view_->SetSummaryVisible(!doc_->display().summaryVisible);
}

CAnalysisWindow& CMainFrame::analysisWindow() {
    if (analysis_ == nullptr) {
        analysis_ = new CAnalysisWindow(*doc_, settings_, prompts_, this);
        analysis_->SetBurstReadingQuery([this] { return flags_.readingActive; });
        connect(&analysis_->eventsPage(), &CEventsPage::zoomRequested, this,
                [this](qint64 first, qint64 last) { ShowSamples(first, last); });
    }
    return *analysis_;
}

void CMainFrame::ShowSamples(qint64 first, qint64 last) {
    // As the Axis setup's horizontal range: the points shown, then the zoom
    // reset to them. A live reading keeps its own window.
    DisplayState& d = doc_->display();
    if (flags_.readingActive || d.shownCount <= 0) {
        return;
    }
    d.firstIndex = static_cast<std::int32_t>(std::clamp<qint64>(first + 1, 1, d.shownCount));
    d.lastIndex =
        static_cast<std::int32_t>(std::clamp<qint64>(last + 1, d.firstIndex, d.shownCount));
    view_->ResetZoom();
    view_->InvalidateGraph();
}

void CMainFrame::ShowAnalysisWindow() {
    CAnalysisWindow& window = analysisWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void CMainFrame::NextPane() {
    // Two panes: F6 and Shift+F6 both move to the other one.
    if (tree_->hasFocus()) {
        view_->setFocus(Qt::OtherFocusReason);
    } else {
        tree_->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quiver
