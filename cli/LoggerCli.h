#pragma once
// What the logger commands of the command-line tool share: the backend options
// (--simulate, --sim-state FILE, --sim-fault SPEC, --sim-latency real, --sim-seed
// N, --sim-memory N, --sim-events E), the acquisition session with its failures printed to standard
// error (each followed by what the USB layer reported), the presence check every command makes
// first, a progress bar on a terminal, and saving a finished acquisition as a document.
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "logger/AcquisitionSession.h"
#include "logger/UsbBackend.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quiver {

// Exit status of a logger command: no logger found, the logger failed.
inline constexpr int kExitNotFound = 3;
inline constexpr int kExitLoggerFailed = 4;

// The options every logger command takes, for ParseCliArgs.
QStringList LoggerFlags();
QStringList LoggerValueOptions();
// The usage text of those options.
#define QUIVER_LOGGER_OPTIONS_USAGE                                                                \
    "[--simulate [--sim-state FILE] [--sim-fault SPEC] [--sim-latency real] [--sim-seed N] "       \
    "[--sim-memory N] [--sim-events E]]"

// The flag of the commands that save a document: write the classic form,
// without the full-resolution readings.
inline constexpr char kClassicFlag[] = "--classic";
#define QUIVER_DOCUMENT_OPTIONS_USAGE "[--classic]"

// The backend options and the --classic flag, declared for a command's
// `.options` (see CliCommon.h).
std::vector<CliOption> LoggerCliOptions();
CliOption ClassicCliOption();

// Checks that a logger command has exactly `positionals` positional arguments
// (described by `expected` when not), none of them "-"; false with the usage
// error's exit status in `status`.
bool CheckLoggerPositionals(const char* command, const CliArgs& parsed, int positionals,
                            const char* expected, int& status);

// Parses a logger command's arguments in the older form (a logger command in
// it is ported by putting its value options and flags, then
// LoggerCliOptions(), into `.options`, and by calling CheckLoggerPositionals
// with the same count and sentence in place of this): the backend options, `valueOptions` and
// `flags`, and exactly `positionals` positional arguments (described by
// `expected` when they are missing). False with the usage error's exit status
// in `status`.
bool ParseLoggerArgs(const char* command, const QStringList& args, const QStringList& valueOptions,
                     int positionals, const char* expected, CliArgs& parsed, int& status,
                     const QStringList& flags = {});

// A one-line progress bar on standard error, redrawn in place:
// "\r<label> [####    ] position/maximum".
void DrawProgressBar(const char* label, int position, int maximum);

// The command's session: the backend, the acquisition session over it with its
// document, and the session's reports turned into lines and callbacks.
class LoggerSession : private IAcquisitionListener {
public:
    LoggerSession();
    ~LoggerSession() override;

    // Makes the backend from the parsed options; on failure returns false with
    // the usage error's exit status in `status`.
    bool Open(const char* command, const CliArgs& args, int& status);
    // Open, then the presence check every logger command makes first.
    bool Start(const char* command, const CliArgs& args, int& status);

    CAcquisitionSession& acquisition() { return *session_; }
    CLoggerLink& link() { return session_->link(); }
    CQMDoc& doc() { return doc_; }
    // The simulated logger without real latency: it answers at once, so the
    // waits a real logger needs are left out; its clock is simulated and moves
    // on by AdvanceTime in their place.
    bool instant() const { return instant_; }
    void AdvanceTime(std::int64_t ms);

    // What the session reported of the acquisition in hand.
    bool replaced() const { return replaced_; }
    bool stored() const { return stored_; }
    bool liveStarted() const { return liveStarted_; }
    // Whether an acquisition's end stores the record as the previous
    // measurement (on by default).
    void SetStoring(bool storing) { storing_ = storing; }
    // The download's bar, a live sample in the document (its index), a capture.
    std::function<void(int maximum)> onBarShown;
    std::function<void(int position)> onBarStep;
    std::function<void()> onBarClosed;
    std::function<void(int index)> onLiveSample;
    std::function<void()> onCapture;
    // Messages shown through the prompts since the session opened.
    int messageCount() const { return static_cast<int>(prompts_.log.size()); }

    // The presence check: prints "not found" and gives false when there is no
    // logger.
    bool CheckLogger();
    // The status after a failed operation: when the logger was found but this
    // program may not open it, says so with the udev rule's path; otherwise, when
    // the link showed no message (the logger vanished or refused the open),
    // prints the connecting message.
    int LoggerFailed();

private:
    void Failed(SessionFailure failure) override;
    void StoreRequested(const CQMDoc& doc) override;
    void DownloadBarShown(int maximum) override;
    void DownloadStepped(int position) override;
    void DownloadBarClosed() override;
    void DownloadEnded(bool replaced) override { replaced_ = replaced; }
    void LiveStarted(bool running) override;
    void LiveSampleTaken() override;
    void CaptureTaken(bool first) override;

    std::unique_ptr<IUsbBackend> usb_;
    ScriptedPrompts prompts_;
    SystemClock systemClock_;
    FixedClock simulatedClock_;
    CQMDoc doc_;
    std::unique_ptr<CAcquisitionSession> session_;
    bool instant_ = false;
    bool replaced_ = false;
    bool stored_ = false;
    bool liveStarted_ = false;
    bool storing_ = true;
};

// Writes the document of `doc` to `path` through a temporary file, in the
// classic form when `args` has --classic; prints the error and gives
// kExitInput on failure, kExitOk on success.
int SaveAcquisition(const CQMDoc& doc, const QString& path, const CliArgs& args);

} // namespace quiver
