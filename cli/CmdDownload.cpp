// quiverscope-cli download OUT.Quiver [--classic]: reads the logger's memory and saves it as
// a document.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"

#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace quiver {

namespace {

constexpr const char* kName = "download";
// The status of a download stopped by Ctrl+C (128 + SIGINT, as a shell reports it).
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnDownloadInterrupt(int) {
    g_interrupted = 1;
}

int RunDownload(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals(kName, parsed, 1, "expected one OUT.Quiver file", status)) {
        return status;
    }
    LoggerSession session;
    if (!session.Start(kName, parsed, status)) {
        return status;
    }
    int maximum = 0; // outlives the callbacks that use it
    if (isatty(fileno(stderr)) == 1) {
        session.onBarShown = [&maximum](int max) {
            maximum = max;
            DrawProgressBar("Downloading", 0, maximum);
        };
        session.onBarStep = [&maximum](int position) {
            DrawProgressBar("Downloading", position, maximum);
        };
        session.onBarClosed = [] { std::fputs("\n", stderr); };
    }
    // Ctrl+C stops the download after the block in hand; nothing is written.
    g_interrupted = 0;
    auto* previousHandler = std::signal(SIGINT, OnDownloadInterrupt);
    CAcquisitionSession& acquisition = session.acquisition();
    acquisition.cancelRequested = [] { return g_interrupted != 0; };
    acquisition.Download();
    acquisition.Settle();
    std::signal(SIGINT, previousHandler);
    acquisition.cancelRequested = nullptr;
    if (g_interrupted != 0) {
        // Also when the block in hand failed meanwhile: the user asked to stop.
        std::fputs("Download cancelled.\n", stderr);
        std::fflush(stderr);
        return kExitInterrupted;
    }
    if (!session.replaced()) {
        return session.LoggerFailed();
    }
    const CQMDoc& doc = session.doc();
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
            " free-fall events\n" +
            // Whether the logger recorded with free-fall detection: read back, not assumed.
            ((record.header.recordFlags & 0x02) != 0 ? "free-fall detection on\n"
                                                     : "free-fall detection off\n");
        WriteStdout(line);
    }
    return status;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "download",
    .help = "Downloads the logger's memory and saves it as a document. Ctrl+C stops after the "
            "block in hand, writes nothing and exits 130.",
    .options = std::vector<CliOption>{CliPositional("OUT.Quiver", "The document to write."),
                                      ClassicCliOption()} +
               LoggerCliOptions(),
    .run = &RunDownload,
});

} // namespace quiver
