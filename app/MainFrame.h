#pragma once
// The main window: menus, the main toolbar, the one-pane status bar and the
// splitter with the tree pane and the graph view. It routes the numbered
// commands to the objects that do their work, applies the command rules, runs
// the save prompts and owns the flags of the run, the settings values, the
// document and the timers of the frame.
#include "app/CommandRules.h"
#include "base/Prompts.h"
#include "base/Settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QSplitter;
class QToolBar;

namespace quiver {

class AcquisitionWindows;
class CHelpWindow;
class CInstrumentView;
class CQMDoc;
class CQMView;
class IClock;
class IUsbBackend;
class ListWindows;
class ReportPrinter;

// The flags of the run (summaryVisible lives in the display state).
struct FrameFlags {
    bool readingActive = false;
    bool unsavedAcquisition = false;
    bool openPromptArmed = true;
    bool downloadPromptArmed = false;
    bool treePaneVisible = true;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // `usb` is the one USB backend of the run (libusb or the simulated logger).
    // The settings are read from `settingsPath` now and written there at close.
    CMainFrame(IPrompts& prompts, IClock& clock, IUsbBackend& usb, const QString& settingsPath,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQMDoc& doc() { return *doc_; }
    CQMView& view() { return *view_; }
    CInstrumentView& instrumentView() { return *tree_; }
    Settings& settings() { return settings_; }
    FrameFlags& flags() { return flags_; }
    IPrompts& prompts() { return prompts_; }
    IClock& clock() { return clock_; }
    IUsbBackend& usbBackend() { return usb_; }
    AcquisitionWindows& acquisition() { return *acquisition_; }
    ListWindows& lists() { return *lists_; }
    ReportPrinter& printer() { return *printer_; }
    QSplitter& splitter() { return *splitter_; }
    QToolBar& mainToolBar() { return *toolBar_; }

    // The action of command `id` (nullptr for an unknown id).
    QAction* action(int id) const;
    // Runs command `id` the way a menu click does: only when it is enabled.
    void RunCommand(int id);

    // The state the command rules read, and applying them to every action.
    UiState CurrentUiState() const;
    void RefreshCommandStates();

    // Save prompts A, D and O: ask "Do you want to save the existing graph data
    // before continuing?" when their condition holds; Yes saves first.
    void SavePromptA();
    void SavePromptD();
    void SavePromptO();

    // Save (32814): the document and its text report through the save dialog.
    // True when both files were written.
    bool Save();
    // Open (32827): prompt O, the open dialog, the load and the deferred zoom reset.
    void Open();
    // Reads `path` into the record without prompts (command line, Ctrl+O).
    // Failures are shown; true when a record was loaded.
    bool OpenDocumentDirect(const QString& path);
    // Ctrl+S: the document alone through the template's save dialog.
    void SaveDocumentDirect();

    // "Previous Measurement" (32882).
    void LoadPreviousMeasurement();
    // Stop Reading (32772).
    void StopReading();

    // The frame's timers 1, 2, 3, 4 and 8 (SetTimer ids); tests call the handlers.
    QTimer& timer(int id);
    void OnTimer(int id);

    // The close sequence: settings written, a running reading stored, the
    // close question; the frame is closed when timer 2 fires.
    void RequestClose();

    // Where the settings are read at start and written at close.
    const QString& settingsPath() const { return settingsPath_; }
    // The folders searched for help.html (tests point it elsewhere).
    void SetHelpFolders(const QStringList& folders) { helpFolders_ = folders; }
    CHelpWindow* helpWindow() const;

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
    QAction* AddAction(int id, const QString& text, const QString& prompt, const QString& tip);
    void Dispatch(int id);
    void ToggleTreePane();
    void ToggleSummary();
    void ShowAbout();
    void ShowHelp();
    void NextPane();
    void ReadSettings();
    void WriteSettings();
    void ScheduleRefresh();
    // Loads `path` without prompts; failures are shown. True when a record was loaded.
    bool LoadFile(const QString& path);
    QByteArray ReportBytes() const;
    std::optional<QString> AskFile(FileDialogRequest request);

    IPrompts& prompts_;
    IClock& clock_;
    IUsbBackend& usb_;
    Settings settings_;
    QString settingsPath_;
    FrameFlags flags_;
    std::unique_ptr<CQMDoc> doc_;
    CQMView* view_ = nullptr;
    CInstrumentView* tree_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QTimer*> timers_;
    std::unique_ptr<AcquisitionWindows> acquisition_;
    std::unique_ptr<ListWindows> lists_;
    std::unique_ptr<ReportPrinter> printer_;
    QStringList helpFolders_;
    QString lastFolder_;
    QPointer<CHelpWindow> helpWindow_;
    bool closeApproved_ = false;
    bool refreshQueued_ = false;
};

} // namespace quiver
