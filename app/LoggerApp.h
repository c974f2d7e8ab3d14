#pragma once
// The application object: reads the command line, sets the look, makes the one
// USB backend, the prompts and the clock, creates the main frame, loads a
// document named on the command line and shows the window maximized.
#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

namespace quiver {

class CMainFrame;
class IClock;
class IUsbBackend;
class QtPrompts;

struct AppOptions {
    bool simulate = false; // --simulate: the simulated logger instead of USB
    // The simulated logger's --sim-state, --sim-fault, --sim-latency,
    // --sim-seed, --sim-memory and --sim-events, as the command-line tool takes
    // them; empty when not given.
    QString simStateFile;
    QString simFaults;
    QString simLatency;
    QString simSeed;
    QString simMemory;
    QString simEvents;
    QString document;     // a document to open at start, may be empty
    bool exitNow = false; // --help or --version was answered
    QString error;        // a command line that cannot be used
};

// Parses `arguments` (the program name first).
AppOptions ParseAppArguments(const QStringList& arguments);

// The requests that print and end without a window: --help, --help-all,
// --version, and --help-path (left out of --help: prints the help.html that
// the Help command shows, or exits 1 naming the folders searched). They need
// no display, so main() answers them on a QCoreApplication.
bool IsInfoRequest(const QStringList& arguments);
// Answers one of them; returns the exit status.
int AnswerInfoRequest(const QStringList& arguments);

class CLoggerApp {
public:
    CLoggerApp();
    ~CLoggerApp();
    CLoggerApp(const CLoggerApp&) = delete;
    CLoggerApp& operator=(const CLoggerApp&) = delete;

    // The Fusion style with its standard palette, so that the fixed colours and
    // black texts read the same on every desktop theme.
    static void SetLook(QApplication& app);

    // Start-up; returns the exit code of the event loop. `arguments` are the
    // command line after Qt took its own options out, file names decoded
    // without loss (base/NativePath.h); QCoreApplication::arguments() when
    // empty.
    int Run(QApplication& app, QStringList arguments = {});

    CMainFrame* mainFrame() const { return frame_.get(); }

private:
    std::unique_ptr<QtPrompts> prompts_;
    std::unique_ptr<IClock> clock_;
    std::unique_ptr<IUsbBackend> usb_;
    std::unique_ptr<CMainFrame> frame_;
};

} // namespace quiver
