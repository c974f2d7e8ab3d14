// quiverscope-cli spectral OUT.Quiver [--classic]: one 256-sample capture at 256 Hz, saved as
// a document.
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"

#include <chrono>
#include <thread>

namespace quiver {

namespace {

constexpr const char* kName = "spectral";
// The capture command starts a burst of 256 samples at 256 per second; the
// window reads it at the first cycle, two seconds later, and so does this.
constexpr auto kCaptureWait = std::chrono::milliseconds(2000);

int RunSpectral(const QStringList& args) {
    CliArgs parsed;
    int status = kExitOk;
    if (!ParseLoggerArgs(kName, args, {}, 1, "expected one OUT.Quiver file", parsed, status,
                         {QString::fromLatin1(kClassicFlag)})) {
        return status;
    }
    LoggerSession session;
    if (!session.Start(kName, parsed, status)) {
        return status;
    }
    CQMDoc doc;
    CLoggerLink& link = session.link();
    if (!link.BeginSpectralReading()) {
        return session.LoggerFailed();
    }
    // The simulated logger has its capture ready at once.
    if (!session.simulated()) {
        std::this_thread::sleep_for(kCaptureWait);
    }
    const bool captured = link.ContinueSpectral(doc);
    link.CloseLink();
    if (!captured) {
        return session.LoggerFailed();
    }
    return SaveAcquisition(doc, parsed.positional[0], parsed);
}

} // namespace

QUIVER_CLI_COMMAND("spectral",
                   "OUT.Quiver " QUIVER_DOCUMENT_OPTIONS_USAGE " " QUIVER_LOGGER_OPTIONS_USAGE,
                   "Captures 256 samples at 256 Hz for FFT analysis and saves them as a document; "
                   "--classic leaves out the full-resolution readings.",
                   &RunSpectral);

} // namespace quiver
