#include "app/MainFrame.h"

#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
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
#include <functional>
#include <vector>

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
    exports_->documentName = [this] { return documents_->documentName(); };
    exports_->shownAnalysisOptions = [this]() -> std::optional<AnalysisOptions> {
        if (analysis_ != nullptr && analysis_->isVisible()) {
            return analysis_->CurrentOptions();
        }
        return std::nullopt;
    };
    exports_->shownDensity = [this] {
        return analysis_ != nullptr && analysis_->isVisible() && analysis_->ShowsDensity();
    };
    exports_->shownCaptures = [this]() -> std::optional<ShownCaptures> {
        if (analysis_ == nullptr || !analysis_->isVisible() ||
            analysis_->bursts().averaged() == 0) {
            return std::nullopt;
        }
        const BurstHistory& bursts = analysis_->bursts();
        ShownCaptures shown;
        shown.frequencyHz = bursts.frequencyHz();
        shown.captures = bursts.averaged();
        if (analysis_->ShowsCapturesAverage()) {
            shown.average = bursts.Average();
        }
        if (analysis_->ShowsPeakHold()) {
            shown.peakHold = bursts.PeakHold();
        }
        return shown;
    };
    exports_->shownRange = [this]() -> std::optional<SampleRun> {
        if (analysis_ != nullptr && analysis_->isVisible()) {
            return analysis_->ShownRange();
        }
        return std::nullopt;
    };
    exports_->shownReference = [this]() -> std::optional<ExportCommands::Reference> {
        if (analysis_ != nullptr && analysis_->isVisible() && analysis_->referenceRecord()) {
            return ExportCommands::Reference{analysis_->referenceRecord(),
                                             analysis_->referenceInterval(),
                                             analysis_->referenceName()};
        }
        return std::nullopt;
    };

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
    // A document of several spectral captures: the time graph joins them.
    auto* capturesNote = new QLabel(this);
    capturesNote->setObjectName(QStringLiteral("capturesNote"));
    capturesNote->setVisible(false);
    statusBar()->addWidget(capturesNote);
    connect(doc_.get(), &CQMDoc::recordReplaced, capturesNote, [this, capturesNote] {
        const QString text = CapturesStatusText(doc_->record());
        capturesNote->setText(text);
        capturesNote->setVisible(!text.isEmpty());
    });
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

void CMainFrame::CreateActions() {
    for (const CommandRow& row : Commands()) {
        auto* a = new QAction(QString::fromUtf8(row.text), this);
        const int id = row.id;
        a->setData(id);
        if (*row.prompt != '\0') {
            a->setStatusTip(QString::fromUtf8(row.prompt));
        }
        if (*row.tip != '\0') {
            a->setToolTip(QString::fromUtf8(row.tip));
        }
        a->setCheckable(row.checkable);
        connect(a, &QAction::triggered, this, [this, id] { Dispatch(id); });
        actions_[id] = a;
        if (*row.shortcut != '\0') {
            a->setShortcut(
                QKeySequence(QString::fromUtf8(row.shortcut), QKeySequence::PortableText));
            if (row.menu == nullptr) {
                // An accelerator without a menu entry, on the window itself.
                a->setShortcutContext(Qt::WindowShortcut);
                addAction(a);
            }
        }
    }
    actions_[cmd::kKeepReadings]->setChecked(settings_.keepReadings);
    actions_[cmd::kFreeFallDetection]->setChecked(
        settings_.freeFallDetection.value_or((settings_.setupBytes[2] & 0x02) != 0));
}

void CMainFrame::CreateMenus() {
    // Menus by their path, made at their first row: a submenu is listed in its
    // parent where that row is.
    std::map<QString, QMenu*> menus;
    std::function<QMenu*(const QString&)> menuAt = [&](const QString& path) -> QMenu* {
        if (const auto it = menus.find(path); it != menus.end()) {
            return it->second;
        }
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        QMenu* made = slash < 0 ? menuBar()->addMenu(path)
                                : menuAt(path.left(slash))->addMenu(path.mid(slash + 1));
        connect(made, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommandStates);
        menus[path] = made;
        return made;
    };
    for (const CommandRow& row : Commands()) {
        if (row.menu == nullptr) {
            continue;
        }
        QMenu* menu = menuAt(QString::fromUtf8(row.menu));
        if (row.separatorBefore) {
            menu->addSeparator();
        }
        menu->addAction(actions_[row.id]);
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
    std::vector<const CommandRow*> buttons;
    for (const CommandRow& row : Commands()) {
        if (row.toolbarSlot > 0) {
            buttons.push_back(&row);
        }
    }
    std::stable_sort(buttons.begin(), buttons.end(), [](const CommandRow* a, const CommandRow* b) {
        return a->toolbarSlot < b->toolbarSlot;
    });
    for (const CommandRow* row : buttons) {
        if (row != buttons.front() && !row->toolbarGrouped) {
            bar->addSeparator();
        }
        bar->AddImageButton(actions_[row->id]);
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
    s.summaryVisible = view_->summaryVisible();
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
    for (const CommandRow& row : Commands()) {
        if (row.id == id) {
            row.run(*this);
            break;
        }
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
    view_->SetSummaryVisible(!view_->summaryVisible());
}

CAnalysisWindow& CMainFrame::analysisWindow() {
    if (analysis_ == nullptr) {
        analysis_ = new CAnalysisWindow(*doc_, settings_, prompts_, this);
        analysis_->SetBurstReadingQuery([this] { return flags_.readingActive; });
        analysis_->SetVisibleRangeQuery(
            [this] { return std::optional<VisibleRange>(view_->model().state().visible); });
        analysis_->SetSaveCapturesHandler([this](const MeasurementRecord& captures) {
            return documents_->SaveCaptures(captures);
        });
        // The legend names the document; Open names it once the record is in
        // place, so the name is read after the replacement's own handling.
        connect(
            doc_.get(), &CQMDoc::recordReplaced, analysis_,
            [this] { analysis_->SetDocumentName(documents_->documentName()); },
            Qt::QueuedConnection);
        // The Events page, after the window's own pages.
        auto* events = new CEventsPage(*doc_, analysis_);
        analysis_->AddPage(events, QStringLiteral("Events"));
        connect(events, &CEventsPage::zoomRequested, this,
                [this](qint64 first, qint64 last) { ShowSamples(first, last); });
    }
    return *analysis_;
}

void CMainFrame::ShowSamples(qint64 first, qint64 last) {
    // As the Axis setup's horizontal range: the points shown (the vertical
    // range kept), then the zoom reset to them. A live reading keeps its own window.
    const DisplayState& d = doc_->display();
    if (flags_.readingActive || d.shownCount <= 0) {
        return;
    }
    const auto from = static_cast<std::int32_t>(std::clamp<qint64>(first + 1, 1, d.shownCount));
    const auto to = static_cast<std::int32_t>(std::clamp<qint64>(last + 1, from, d.shownCount));
    doc_->SetAxisRanges(d.yLow, d.yHigh, from, to);
    view_->ResetZoom();
    view_->InvalidateGraph();
}

void CMainFrame::ShowAnalysisWindow() {
    CAnalysisWindow& window = analysisWindow();
    window.SetDocumentName(documents_->documentName());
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
