#pragma once
// The main window: menus, the main toolbar, the one-pane status bar and the
// splitter with the tree pane and the graph view. It routes the numbered
// commands to the handlers that do their work (DocumentCommands,
// AcquisitionWindows, ListWindows, ReportPrinter, HelpCommands), applies the
// command rules, and owns the document, the flags of the run and the one
// settings struct, which it reads at start and writes at close. The handlers
// reach it through FrameContext alone.
#include "app/CommandRules.h"
#include "app/FrameContext.h"
#include "base/Prompts.h"
#include "base/Settings.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <span>

class QAction;
class QLabel;
class QSplitter;
class QToolBar;

namespace quiver {

class AcquisitionWindows;
class CAnalysisWindow;
class CInstrumentView;
struct CommandRow;
class DocumentCommands;
class ExportCommands;
class HelpCommands;
class IUsbBackend;
class ListWindows;
class ReportPrinter;

class CMainFrame : public QMainWindow, public FrameContext {
    Q_OBJECT
public:
    // `usb` is the one USB backend of the run (libusb or the simulated logger).
    // The settings are read from `settingsPath` now and written there at close.
    CMainFrame(IPrompts& prompts, IClock& clock, IUsbBackend& usb, const QString& settingsPath,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // FrameContext.
    CQMDoc& doc() override { return *doc_; }
    CQMView& view() override { return *view_; }
    FrameFlags& flags() override { return flags_; }
    Settings& settings() override { return settings_; }
    IPrompts& prompts() override { return prompts_; }
    IClock& clock() override { return clock_; }
    QWidget& mainWindow() override { return *this; }
    void RefreshCommandStates() override;
    bool CommandEnabled(int id) const override;
    CDataListDlg* dataList() const override;
    CFreeFallDlg* freeFallList() const override;

    CInstrumentView& instrumentView() { return *tree_; }
    DocumentCommands& documents() { return *documents_; }
    AcquisitionWindows& acquisition() { return *acquisition_; }
    ListWindows& lists() { return *lists_; }
    ReportPrinter& printer() { return *printer_; }
    HelpCommands& help() { return *help_; }
    ExportCommands& exports() { return *exports_; }
    QSplitter& splitter() { return *splitter_; }
    QToolBar& mainToolBar() { return *toolBar_; }
    // The Analysis window, made the first time it is asked for.
    CAnalysisWindow& analysisWindow();
    // Whether the Analysis window was made.
    bool hasAnalysisWindow() const { return analysis_ != nullptr; }

    // The command table (app/CommandTable.cpp): the actions, menus, toolbar,
    // accelerators and dispatch are built from it.
    static std::span<const CommandRow> Commands();
    // The action of command `id` (nullptr for an unknown id).
    QAction* action(int id) const;
    // Runs command `id` the way a menu click does: only when it is enabled.
    void RunCommand(int id);

    // The state the command rules read.
    UiState CurrentUiState() const;

    // The close sequence: settings written, the acquisitions ended (a running
    // reading stored), the close question; the frame is closed when the close
    // timer fires 10 ms later.
    void RequestClose();
    QTimer& closeTimer() { return closeTimer_; }
    void OnCloseTimer();

    // Where the settings are read at start and written at close.
    const QString& settingsPath() const { return settingsPath_; }
    // Hides the tree pane (width 0, the view and its tree kept) or shows it at 130 px.
    void SetTreePaneVisible(bool visible);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreatePanes();
    void ConnectView();
    void Dispatch(int id);
    void ToggleTreePane();
    void ToggleSummary();
    void NextPane();
    void ShowAnalysisWindow();
    // Shows samples first to last (0-based) in the graph, as the Axis setup's range does.
    void ShowSamples(qint64 first, qint64 last);
    void WriteSettings();
    void ScheduleRefresh();

    IPrompts& prompts_;
    IClock& clock_;
    QString settingsPath_;
    Settings settings_;
    FrameFlags flags_;
    std::unique_ptr<CQMDoc> doc_;
    CQMView* view_ = nullptr;
    CInstrumentView* tree_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QLabel* accessDenied_ = nullptr; // the status bar's word on a logger that may not be opened
    IUsbBackend* usb_ = nullptr;
    std::map<int, QAction*> actions_;
    QTimer closeTimer_;
    std::unique_ptr<DocumentCommands> documents_;
    std::unique_ptr<ExportCommands> exports_;
    std::unique_ptr<AcquisitionWindows> acquisition_;
    std::unique_ptr<ListWindows> lists_;
    std::unique_ptr<ReportPrinter> printer_;
    std::unique_ptr<HelpCommands> help_;
    CAnalysisWindow* analysis_ = nullptr; // a child window of the frame
    bool closeApproved_ = false;
    bool refreshQueued_ = false;
};

} // namespace quiver
