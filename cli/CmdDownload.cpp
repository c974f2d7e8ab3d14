// quiverscope-cli download OUT.Quiver [--classic]: reads the logger's memory and saves it as
// a document.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"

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

int RunDownload(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals(kName, parsed, 1, "expected one OUT.Quiver file", status)) {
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
    // Ctrl+C stops the download after the block in hand; nothing is written.
    g_interrupted = 0;
    auto* previousHandler = std::signal(SIGINT, OnDownloadInterrupt);
    CLoggerLink& link = session.link();
    link.cancelRequested = [] { return g_interrupted != 0; };
    bool barShown = false;
    DownloadProgress tracked = progress;
    tracked.show = [&](int max) {
        barShown = true;
        if (progress.show) {
            progress.show(max);
        }
    };
    auto closeBar = [&] {
        if (barShown && progress.close) {
            progress.close();
        }
    };
    MemoryImage image;
    const Transfer result = link.TransferMemory(image, tracked);
    std::signal(SIGINT, previousHandler);
    link.cancelRequested = nullptr;
    if (g_interrupted != 0) {
        // Also when the block in hand failed meanwhile: the user asked to stop.
        link.CloseLink();
        closeBar();
        std::fputs("Download cancelled.\n", stderr);
        std::fflush(stderr);
        return kExitInterrupted;
    }
    CQMDoc doc;
    if (!link.FinishDownload(doc, result, image, closeBar)) {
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
