// quiverscope-cli spectral OUT.Quiver: one 256-sample capture at 256 Hz, saved as
// a document.
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"

namespace quiver {

namespace {

constexpr const char* kName = "spectral";

int RunSpectral(const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!ParseCliArgs(args, LoggerFlags(), LoggerValueOptions(), parsed, error)) {
        return UsageError(kName, error);
    }
    if (parsed.positional.size() != 1) {
        return UsageError(kName, QStringLiteral("expected one OUT.Quiver file"));
    }
    LoggerSession session;
    int status = kExitOk;
    if (!session.Open(kName, parsed, status)) {
        return status;
    }
    if (!session.CheckLogger()) {
        return kExitNotFound;
    }
    CQMDoc doc;
    CLoggerLink& link = session.link();
    if (!link.BeginSpectralReading()) {
        return session.LoggerFailed();
    }
    const bool captured = link.ContinueSpectral(doc);
    link.CloseLink();
    if (!captured) {
        return session.LoggerFailed();
    }
    return SaveAcquisition(doc, parsed.positional[0]);
}

} // namespace

QUIVER_CLI_COMMAND("spectral", "OUT.Quiver " QUIVER_LOGGER_OPTIONS_USAGE,
                   "Captures 256 samples at 256 Hz for FFT analysis and saves them as a document.",
                   &RunSpectral);

} // namespace quiver
