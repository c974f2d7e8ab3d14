// quiverscope-cli download OUT.Quiver [--classic]: reads the logger's memory and saves it as
// a document.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace quiver {

namespace {

constexpr const char* kName = "download";

// A one-line progress bar on standard error, redrawn in place.
void DrawBar(int position, int maximum) {
    constexpr int kWidth = 40;
    const int filled =
        maximum > 0 ? static_cast<int>(static_cast<long long>(position) * kWidth / maximum) : 0;
    std::string line = "\rDownloading [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kWidth - filled), ' ');
    line += "] ";
    line += FormatInt(position);
    line += '/';
    line += FormatInt(maximum);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

int RunDownload(const QStringList& args) {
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
    DownloadProgress progress;
    int maximum = 0; // outlives the callbacks that use it
    if (isatty(fileno(stderr)) == 1) {
        progress.show = [&maximum](int max) {
            maximum = max;
            DrawBar(0, maximum);
        };
        progress.step = [&maximum](int position) { DrawBar(position, maximum); };
        progress.close = [] { std::fputs("\n", stderr); };
    }
    CQMDoc doc;
    if (!session.link().DownloadMemory(doc, progress)) {
        return session.LoggerFailed();
    }
    const MeasurementRecord& record = doc.record();
    if (record.samples.empty()) {
        // Only free-fall events: a document holds nothing without samples.
        std::string events;
        for (const std::string& text : record.freeFallEvents) {
            events += text;
            events += '\n';
        }
        WriteStdout(events);
    }
    status = SaveAcquisition(doc, parsed.positional[0], parsed);
    if (status == kExitOk) {
        const std::string line =
            FormatInt(static_cast<std::int64_t>(record.samples.size())) + " samples, " +
            FormatInt(static_cast<std::int64_t>(record.freeFallEvents.size())) +
            " free-fall events\n";
        WriteStdout(line);
    }
    return status;
}

} // namespace

QUIVER_CLI_COMMAND("download",
                   "OUT.Quiver " QUIVER_DOCUMENT_OPTIONS_USAGE " " QUIVER_LOGGER_OPTIONS_USAGE,
                   "Downloads the logger's memory and saves it as a document; --classic leaves "
                   "out the full-resolution readings.",
                   &RunDownload);

} // namespace quiver
