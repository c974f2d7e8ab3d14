// quiverscope-cli live OUT.Quiver --points P [--rate-index 0..5] [--classic]: a
// real-time reading of P samples, saved as a document. Ctrl+C stops it like Stop Reading:
// the samples so far are saved.
#include "base/NumberFormat.h"
#include "base/SettingsFile.h"
#include "cli/LoggerCli.h"
#include "document/QMDoc.h"
#include "logger/DialogRules.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

namespace quiver {

namespace {

constexpr const char* kName = "live";

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnInterrupt(int) {
    g_stopRequested = 1;
}

// Waits one interval in short slices, so Ctrl+C ends the wait at once.
void WaitInterval(std::uint16_t intervalMs) {
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(intervalMs);
    while (g_stopRequested == 0 && steady_clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(20));
    }
}

void PrintSample(const CQMDoc& doc, int index) {
    const Sample& s = doc.record().samples[static_cast<std::size_t>(index)];
    std::string line = FormatInt(index + 1);
    for (double v : {s.x, s.y, s.z, s.vectorSum}) {
        line += '\t';
        line += FormatFixed2(v);
    }
    line += '\n';
    WriteStdout(line);
    std::fflush(stdout);
}

int RunLive(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals(kName, parsed, 1, "expected one OUT.Quiver file", status)) {
        return status;
    }
    std::int64_t points = 0;
    if (parsed.values.count(QStringLiteral("--points")) == 0 ||
        !ParseInt(parsed.Value(QStringLiteral("--points")).toStdString(), points) ||
        points < kMinPoints || points > kMaxPoints) {
        return UsageError(kName, QStringLiteral("--points takes a number from 1 to 100000"));
    }
    int rateIndex = ValidRunRateIndex(LoadSettings().rtSampIndex);
    if (parsed.values.count(QStringLiteral("--rate-index")) != 0) {
        std::int64_t index = -1;
        if (!ParseInt(parsed.Value(QStringLiteral("--rate-index")).toStdString(), index) ||
            index < 0 || index >= kRunRateCount) {
            return UsageError(kName, QStringLiteral("--rate-index takes 0 (500ms), 1 (1s), 2 (2s), "
                                                    "3 (5s), 4 (10s) or 5 (60s)"));
        }
        rateIndex = static_cast<int>(index);
    }
    const std::uint16_t intervalMs = LiveIntervalMs(rateIndex);

    LoggerSession session;
    if (!session.Start(kName, parsed, status)) {
        return status;
    }
    const bool show = isatty(fileno(stdout)) == 1;
    g_stopRequested = 0;
    auto* previousHandler = std::signal(SIGINT, OnInterrupt);

    const CQMDoc& doc = session.doc();
    if (show) {
        session.onLiveSample = [&doc](int index) { PrintSample(doc, index); };
    }
    CAcquisitionSession& acquisition = session.acquisition();
    acquisition.StartLive(static_cast<int>(points), intervalMs);
    acquisition.Settle();
    while (acquisition.state() == SessionState::Live) {
        // A real logger (and the simulated one with real latency) is asked once per
        // interval; the instant simulated logger answers at once.
        if (!session.instant()) {
            WaitInterval(intervalMs);
        } else {
            session.AdvanceTime(intervalMs);
        }
        if (g_stopRequested != 0) {
            acquisition.Stop(); // like Stop Reading: the samples so far are kept
            break;
        }
        acquisition.OnLiveTimer();
        acquisition.Settle();
    }
    acquisition.Settle();
    std::signal(SIGINT, previousHandler);
    // A reading that ended without being stored failed (its message was shown).
    if (!session.stored()) {
        return session.LoggerFailed();
    }
    return SaveAcquisition(doc, parsed.positional[0], parsed);
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "live",
    .help = "Reads P live samples at the run dialog's rate and saves them as a document. Ctrl+C "
            "stops and saves the samples so far.",
    .options =
        std::vector<CliOption>{
            CliPositional("OUT.Quiver", "The document to write."),
            CliRequiredValue("--points", "P", "The number of samples, 1 to 100000."),
            CliValue(
                "--rate-index", "0..5",
                "The rate: 0 500ms, 1 1s, 2 2s, 3 5s, 4 10s, 5 60s (default the remembered one)."),
            ClassicCliOption()} +
        LoggerCliOptions(),
    .run = &RunLive,
});

} // namespace quiver
