// quiverscope-cli spectral OUT.Quiver [--bursts K] [--classic]: K captures of 256
// samples at 256 Hz, two seconds apart as the window's repeated reading takes
// them, saved as one document of K x 256 samples with the start time of the
// first.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace quiver {

namespace {

constexpr const char* kName = "spectral";
// The capture command starts a burst of 256 samples at 256 per second; the
// window reads it at the first cycle, two seconds later, and every two seconds
// after that; so does this.
constexpr auto kCycle = std::chrono::milliseconds(2000);
constexpr std::int64_t kMaxBursts = 1000;
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t g_spectralStop = 0;

extern "C" void OnSpectralInterrupt(int) {
    g_spectralStop = 1;
}

// Waits one cycle in short slices, so Ctrl+C ends the wait at once.
void WaitCycle() {
    using namespace std::chrono;
    const auto end = steady_clock::now() + kCycle;
    while (g_spectralStop == 0 && steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(20));
    }
}

int RunSpectral(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals(kName, parsed, 1, "expected one OUT.Quiver file", status)) {
        return status;
    }
    std::int64_t bursts = 1;
    if (parsed.values.count(QStringLiteral("--bursts")) != 0 &&
        (!ParseInt(parsed.Value(QStringLiteral("--bursts")).toStdString(), bursts) || bursts < 1 ||
         bursts > kMaxBursts)) {
        return UsageError(kName, QStringLiteral("--bursts takes a whole number from 1 to 1000"));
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
    g_spectralStop = 0;
    auto* previousHandler = std::signal(SIGINT, OnSpectralInterrupt);
    // The captures one after another; the document's header is the first's.
    MeasurementRecord all;
    std::int64_t taken = 0;
    bool failed = false;
    while (taken < bursts) {
        // The instant simulated logger has its capture ready at once.
        if (!session.instant()) {
            WaitCycle();
        }
        if (g_spectralStop != 0) {
            break;
        }
        if (!link.ContinueSpectral(doc)) {
            failed = true;
            break;
        }
        const MeasurementRecord& capture = doc.record();
        if (taken == 0) {
            all.header = capture.header;
        }
        all.samples.insert(all.samples.end(), capture.samples.begin(), capture.samples.end());
        all.readings.insert(all.readings.end(), capture.readings.begin(), capture.readings.end());
        ++taken;
    }
    link.CloseLink();
    std::signal(SIGINT, previousHandler);
    if (failed) {
        return session.LoggerFailed();
    }
    if (taken == 0) {
        // Stopped before the first capture: nothing to save.
        std::fputs("Spectral reading cancelled.\n", stderr);
        std::fflush(stderr);
        return kExitInterrupted;
    }
    if (taken > 1) {
        all.header.sampleCount = static_cast<std::uint32_t>(all.samples.size());
        doc.ReplaceRecord(std::move(all));
    }
    return SaveAcquisition(doc, parsed.positional[0], parsed);
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "spectral",
    .help = "Captures 256 samples at 256 Hz for FFT analysis and saves them as a document. Ctrl+C "
            "stops and saves the captures so far.",
    .options =
        std::vector<CliOption>{
            CliPositional("OUT.Quiver", "The document to write."),
            CliValue("--bursts", "K",
                     "K captures (1 to 1000) 2 s apart in one document of K x 256 samples."),
            ClassicCliOption()} +
        LoggerCliOptions(),
    .run = &RunSpectral,
});

} // namespace quiver
