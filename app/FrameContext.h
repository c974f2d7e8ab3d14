#pragma once
// What the command handlers of the main window (DocumentCommands,
// AcquisitionWindows, ListWindows, ReportPrinter) may use of it: the document,
// the graph view, the flags of the run, the one settings struct, the prompts
// and the clock, the window that owns their dialogs, the command rules, and the
// two list windows that other handlers look at. The main frame implements it;
// no handler sees the frame itself.

class QWidget;

namespace quiver {

class CDataListDlg;
class CFreeFallDlg;
class CQMDoc;
class CQMView;
class IClock;
class IPrompts;
struct Settings;

// The flags of the run (summaryVisible lives in the display state).
struct FrameFlags {
    bool readingActive = false;
    bool unsavedAcquisition = false;
    bool openPromptArmed = true;
    bool downloadPromptArmed = false;
    bool treePaneVisible = true;
};

class FrameContext {
public:
    virtual CQMDoc& doc() = 0;
    virtual CQMView& view() = 0;
    virtual FrameFlags& flags() = 0;
    // Read from the settings file at start, written there at close; the graph
    // view and the setup dialogs read and write it in place.
    virtual Settings& settings() = 0;
    virtual IPrompts& prompts() = 0;
    virtual IClock& clock() = 0;
    // The main window: the owner of the handlers' dialogs.
    virtual QWidget& mainWindow() = 0;

    // Applies the command rules to every command; called after a change they read.
    virtual void RefreshCommandStates() = 0;
    // Whether command `id` is enabled under the rules now.
    virtual bool CommandEnabled(int id) const = 0;

    // The open list windows, null while closed: a new measurement brings them
    // back from the task bar, printing a list reads their rows.
    virtual CDataListDlg* dataList() const = 0;
    virtual CFreeFallDlg* freeFallList() const = 0;

protected:
    ~FrameContext() = default;
};

} // namespace quiver
