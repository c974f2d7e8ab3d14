// quiverscope-cli spectral OUT.Quiver [--bursts K] [--classic]: K captures of 256
// samples at 256 Hz, two seconds apart as the window's repeated reading takes
// them, saved as one document of K x 256 samples with each capture's start.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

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
    CQMDoc& doc = session.doc();
    CAcquisitionSession& acquisition = session.acquisition();
    acquisition.StartSpectral();
    acquisition.Settle();
    if (acquisition.state() != SessionState::SpectralFirst) {
        return session.LoggerFailed();
    }
    g_spectralStop = 0;
    auto* previousHandler = std::signal(SIGINT, OnSpectralInterrupt);
    // With --bursts on a terminal, the captures done of K.
    const bool bar =
        parsed.values.count(QStringLiteral("--bursts")) != 0 && isatty(fileno(stderr)) == 1;
    const int total = static_cast<int>(bursts);
    if (bar) {
        DrawProgressBar("Capturing", 0, total);
    }
    // The captures one after another go to the document's capture history.
    std::int64_t taken = 0;
    bool failed = false;
    while (taken < bursts) {
        // The instant simulated logger has its capture ready at once; its
        // clock still moves on by the cycle.
        if (!session.instant()) {
            WaitCycle();
        } else {
            session.AdvanceTime(kCycle.count());
        }
        if (g_spectralStop != 0) {
            break;
        }
        acquisition.OnSpectralTimer();
        acquisition.Settle();
        if (acquisition.state() != SessionState::SpectralRepeating) {
            failed = true;
            break;
        }
        ++taken;
        if (bar) {
            DrawProgressBar("Capturing", static_cast<int>(taken), total);
        }
    }
    if (bar) {
        std::fputs("\n", stderr);
        std::fflush(stderr);
    }
    // The last capture was stored as it came; the end stores nothing more.
    session.SetStoring(false);
    acquisition.Close();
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
        // K x 256 samples with each capture's start.
        doc.ReplaceRecord(doc.captureHistory().AsRecord());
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
