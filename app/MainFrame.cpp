#include "app/MainFrame.h"

#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/InstrumentView.h"
#include "app/ListWindows.h"
#include "app/ReportPrinter.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/Prompts.h"
#include "document/QMDoc.h"
#include "ui/DialogLook.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

namespace quiver {

namespace {

const QString kSaveQuestion =
    QStringLiteral("Do you want to save the existing graph data before continuing?");
const QString kCloseQuestion = QStringLiteral("Do you want to save the data before closing?");

} // namespace

CMainFrame::CMainFrame(IPrompts& prompts, IClock& clock, IUsbBackend& usb, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), clock_(clock), usb_(usb),
      settingsPath_(SettingsFilePath()), doc_(std::make_unique<CQMDoc>()) {
    // The title never shows a document name.
    setWindowTitle(QStringLiteral("Quiverscope Recorder"));
    ReadSettings();

    for (int id : {1, 2, 3, 4, 8}) {
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, id] { OnTimer(id); });
        timers_[id] = t;
    }
    timers_[1]->setInterval(2000);
    timers_[2]->setInterval(10);
    timers_[3]->setInterval(10);
    timers_[4]->setInterval(100);
    timers_[8]->setInterval(50);

    acquisition_ = std::make_unique<AcquisitionWindows>(*this);
    lists_ = std::make_unique<ListWindows>(*this);
    printer_ = std::make_unique<ReportPrinter>(*this);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    statusBar()->setSizeGripEnabled(true);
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
    // The collaborators may still reach the frame's widgets while they go.
    acquisition_.reset();
    lists_.reset();
    printer_.reset();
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

    for (int id : {cmd::kToggleTreePane, cmd::kToggleSummary}) {
        actions_[id]->setCheckable(true);
    }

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

    QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
    window->addAction(actions_[cmd::kToggleTreePane]);
    window->addAction(actions_[cmd::kToggleSummary]);
    window->addSeparator();
    window->addAction(actions_[cmd::kFreeFallEvents]);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actions_[cmd::kHelpTopics]);
    help->addSeparator();
    help->addAction(actions_[cmd::kAbout]);

    for (QMenu* menu : {file, preview, print, instrument, window, help}) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
    }
}

void CMainFrame::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Standard"));
    toolBar_->setObjectName(QStringLiteral("mainToolBar"));
    toolBar_->setIconSize(QSize(28, 28));
    const std::initializer_list<int> order = {cmd::kSave,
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
            toolBar_->addSeparator();
        } else {
            toolBar_->addAction(actions_[id]);
        }
    }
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

    tree_ = new CInstrumentView({actions_[cmd::kLoggerSetup], nullptr, actions_[cmd::kDownload],
                                 nullptr, actions_[cmd::kRun], nullptr, actions_[cmd::kStopReading],
                                 nullptr, actions_[cmd::kPreviousMeasurement]},
                                splitter_);
    connect(tree_, &CInstrumentView::contextMenuAboutToShow, this,
            &CMainFrame::RefreshCommandStates);
    auto* graph = new QWidget(splitter_); // the graph view's place
    graph->setObjectName(QStringLiteral("graphPlaceholder"));
    splitter_->addWidget(tree_);
    splitter_->addWidget(graph);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({130, 200});
    setCentralWidget(splitter_);
}

void CMainFrame::ConnectView() {}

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
    s.summaryVisible = d.summaryVisible;
    s.treePaneVisible = flags_.treePaneVisible;
    s.displayMode = d.displayMode;
    s.listWindowOpened = lists_ && lists_->listWindowOpened();
    s.freeFallWindowOpened = lists_ && lists_->freeFallWindowOpened();
    return s;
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
    if (!refreshQueued_) {
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            if (refreshQueued_) {
                RefreshCommandStates();
            }
        });
    }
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
        Save();
        break;
    case cmd::kOpen:
        Open();
        break;
    case cmd::kPrintSetup:
        printer_->PrintSetup();
        break;
    case cmd::kPreviewGraph:
        printer_->Preview(1);
        break;
    case cmd::kPreviewList:
        printer_->Preview(2);
        break;
    case cmd::kPreviewFreeFall:
        printer_->Preview(3);
        break;
    case cmd::kPrintGraph:
        printer_->Print(1);
        break;
    case cmd::kPrintList:
        printer_->Print(2);
        break;
    case cmd::kPrintFreeFall:
        printer_->Print(3);
        break;
    case cmd::kFilePrint:
        printer_->PrintActiveView();
        break;
    case cmd::kExit:
        close();
        break;
    case cmd::kLoggerSetup:
        acquisition_->LoggerSetup();
        break;
    case cmd::kDownload:
        SavePromptD();
        acquisition_->Download();
        break;
    case cmd::kRun:
        SavePromptA();
        acquisition_->Run();
        break;
    case cmd::kStopReading:
        StopReading();
        break;
    case cmd::kSpectralReading:
        SavePromptA();
        acquisition_->StartSpectral();
        break;
    case cmd::kPreviousMeasurement:
        LoadPreviousMeasurement();
        break;
    case cmd::kToggleTreePane:
        ToggleTreePane();
        break;
    case cmd::kToggleSummary:
        ToggleSummary();
        break;
    case cmd::kAbout:
        ShowAbout();
        break;
    case cmd::kHelpTopics:
        ShowHelp();
        break;
    case cmd::kImportList:
        lists_->ImportDataToList();
        break;
    case cmd::kTimeDomain:
        break;
    case cmd::kFrequencyDomain:
        break;
    case cmd::kFreeFallEvents:
        lists_->ShowFreeFallEvents();
        break;
    case cmd::kFileNew:
        // The framework's new-document step: the record stays as it is.
        break;
    case cmd::kFileOpenDirect:
        break;
    case cmd::kFileSaveDirect:
        SaveDocumentDirect();
        break;
    case cmd::kNextPane:
        NextPane(true);
        break;
    case cmd::kPrevPane:
        NextPane(false);
        break;
    default:
        break;
    }
    RefreshCommandStates();
}

void CMainFrame::SavePromptA() {
    if (doc_->display().shownCount > 0 && prompts_.AskYesNo(kSaveQuestion, PromptIcon::Question)) {
        Save();
    }
}

void CMainFrame::SavePromptD() {
    if (doc_->display().shownCount > 0 && flags_.unsavedAcquisition && flags_.downloadPromptArmed) {
        if (prompts_.AskYesNo(kSaveQuestion, PromptIcon::Question)) {
            Save();
        }
        flags_.unsavedAcquisition = false;
        flags_.downloadPromptArmed = false;
    }
}

void CMainFrame::SavePromptO() {
    if (doc_->display().shownCount > 0 && flags_.unsavedAcquisition && flags_.openPromptArmed) {
        if (prompts_.AskYesNo(kSaveQuestion, PromptIcon::None)) {
            Save();
        }
        flags_.unsavedAcquisition = false;
        flags_.openPromptArmed = false;
    }
}

bool CMainFrame::Save() {
    return false;
}

void CMainFrame::Open() {
    SavePromptO();
}

bool CMainFrame::OpenDocumentDirect(const QString& path) {
    (void)path;
    return false;
}

void CMainFrame::SaveDocumentDirect() {}

void CMainFrame::LoadPreviousMeasurement() {}

void CMainFrame::StopReading() {
    flags_.readingActive = false;
    acquisition_->StopReading();
}

QTimer& CMainFrame::timer(int id) {
    return *timers_.at(id);
}

void CMainFrame::OnTimer(int id) {
    switch (id) {
    case 1:
        acquisition_->OnSpectralTimer();
        break;
    case 2:
        timers_[2]->stop();
        closeApproved_ = true;
        close();
        return;
    case 3:
        lists_->OnListTimer();
        break;
    case 4:
        acquisition_->OnProgressTimer();
        break;
    case 8:
        timers_[8]->stop();
        break;
    default:
        break;
    }
    RefreshCommandStates();
}

void CMainFrame::RequestClose() {
    if (timers_[2]->isActive()) {
        return;
    }
    WriteSettings();
    acquisition_->OnFrameClosing();
    if (doc_->display().shownCount > 1 && flags_.unsavedAcquisition && flags_.openPromptArmed) {
        if (prompts_.AskYesNo(kCloseQuestion, PromptIcon::Question)) {
            Save();
            flags_.unsavedAcquisition = false;
            flags_.openPromptArmed = false;
        }
    }
    timers_[2]->start();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (closeApproved_) {
        e->accept();
        return;
    }
    e->ignore();
    RequestClose();
}

void CMainFrame::ToggleTreePane() {
    const int total = splitter_->width();
    if (flags_.treePaneVisible) {
        splitter_->setSizes({0, std::max(total, 200)});
        flags_.treePaneVisible = false;
    } else {
        splitter_->setSizes({130, std::max(total - 130, 200)});
        flags_.treePaneVisible = true;
    }
}

void CMainFrame::ToggleSummary() {
    DisplayState& d = doc_->display();
    if (d.summaryVisible) {
        d.summaryHeight = 0;
        d.summaryVisible = false;
    } else {
        d.summaryHeight = d.summaryHeightDefault;
        d.summaryVisible = true;
    }
}

void CMainFrame::ShowAbout() {}

void CMainFrame::ShowHelp() {}

void CMainFrame::NextPane(bool forward) {
    (void)forward;
    QWidget* panes[2] = {tree_, splitter_->widget(1)};
    const bool treeHasFocus = tree_->hasFocus();
    panes[treeHasFocus ? 1 : 0]->setFocus();
}

void CMainFrame::ReadSettings() {}

void CMainFrame::WriteSettings() {}

} // namespace quiver
