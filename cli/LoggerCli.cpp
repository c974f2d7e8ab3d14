#include "cli/LoggerCli.h"

#include "base/AtomicFile.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "logger/BackendFactory.h"
#include "logger/UdevRule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <string>

namespace quiver {

QStringList LoggerFlags() {
    return {QStringLiteral("--simulate")};
}

QStringList LoggerValueOptions() {
    return {QStringLiteral("--sim-state"),   QStringLiteral("--sim-fault"),
            QStringLiteral("--sim-latency"), QStringLiteral("--sim-seed"),
            QStringLiteral("--sim-memory"),  QStringLiteral("--sim-events")};
}

std::vector<CliOption> LoggerCliOptions() {
    return {
        CliFlag("--simulate", "Uses the simulated logger, which answers like a real one."),
        CliValue("--sim-state", "FILE",
                 "Keeps the simulated logger's setup and capture count in FILE between runs."),
        CliValue("--sim-fault", "SPEC",
                 "Makes the simulated logger fail as SPEC says (comma-separated faults; see the "
                 "manual)."),
        CliValue(
            "--sim-latency", "real",
            "Makes the simulated logger take a real logger's time (it answers at once otherwise)."),
        CliValue("--sim-seed", "N", "Seeds the simulated logger's samples."),
        CliValue("--sim-memory", "N",
                 "Makes the simulated logger's recording hold N samples (0 to 2,752,470; at "
                 "most 1,834,980 in Motion Detection; default 600)."),
        CliValue("--sim-events", "E",
                 "Makes the simulated logger's recording hold E free-fall events (0 to 65,535; "
                 "default 3)."),
    };
}

CliOption ClassicCliOption() {
    return CliFlag(
        kClassicFlag,
        "Writes the classic form of the document, without the logger's full-resolution readings.");
}

bool CheckLoggerPositionals(const char* command, const CliArgs& parsed, int positionals,
                            const char* expected, int& status) {
    if (parsed.positional.size() != positionals) {
        status = UsageError(command, QString::fromLatin1(expected));
        return false;
    }
    // A document is written aside and renamed into place: never to a pipe.
    if (parsed.positional.contains(QStringLiteral("-"))) {
        status = UsageError(command, QStringLiteral("OUT.Quiver cannot be - (standard output): a "
                                                    "document is written to a file"));
        return false;
    }
    return true;
}

bool ParseLoggerArgs(const char* command, const QStringList& args, const QStringList& valueOptions,
                     int positionals, const char* expected, CliArgs& parsed, int& status,
                     const QStringList& flags) {
    QString error;
    if (!ParseCliArgs(args, LoggerFlags() + flags, LoggerValueOptions() + valueOptions, parsed,
                      error)) {
        status = UsageError(command, error);
        return false;
    }
    if (parsed.positional.size() != positionals) {
        status = UsageError(command, QString::fromLatin1(expected));
        return false;
    }
    return true;
}

void DrawProgressBar(const char* label, int position, int maximum) {
    constexpr int kWidth = 40;
    const int filled =
        maximum > 0 ? static_cast<int>(static_cast<long long>(position) * kWidth / maximum) : 0;
    std::string line = "\r";
    line += label;
    line += " [";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(kWidth - filled), ' ');
    line += "] ";
    line += FormatInt(position);
    line += '/';
    line += FormatInt(maximum);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

LoggerSession::LoggerSession() = default;

LoggerSession::~LoggerSession() {
    if (session_) {
        // Nothing more is stored or told once the command is over.
        storing_ = false;
        session_->Close();
    }
}

bool LoggerSession::Start(const char* command, const CliArgs& args, int& status) {
    if (!Open(command, args, status)) {
        return false;
    }
    if (!CheckLogger()) {
        status = kExitNotFound;
        return false;
    }
    return true;
}

bool LoggerSession::Open(const char* command, const CliArgs& args, int& status) {
    BackendOptions options;
    options.simulate = args.Has(QStringLiteral("--simulate"));
    options.simStateFile = args.Value(QStringLiteral("--sim-state"));
    options.simFaults = args.Value(QStringLiteral("--sim-fault"));
    options.simLatency = args.Value(QStringLiteral("--sim-latency"));
    options.simSeed = args.Value(QStringLiteral("--sim-seed"));
    options.simMemory = args.Value(QStringLiteral("--sim-memory"));
    options.simEvents = args.Value(QStringLiteral("--sim-events"));
    if (!options.simulate) {
        for (const QString& option : LoggerValueOptions()) {
            if (args.values.count(option) != 0) {
                status = UsageError(command, QStringLiteral("%1 needs --simulate").arg(option));
                return false;
            }
        }
    }
    QString error;
    usb_ = MakeUsbBackend(options, &error);
    if (!usb_) {
        if (options.simulate) {
            status = UsageError(command, error);
        } else {
            PrintError(error);
            status = kExitLoggerFailed;
        }
        return false;
    }
    SimOptions sim;
    instant_ = options.simulate && ParseSimOptions(options, sim, error) && !sim.realLatency;
    // The failures become lines on standard error, each followed by what the USB
    // layer said of it.
    prompts_.onMessage = [this](const QString& text, PromptIcon) {
        QByteArray bytes = text.toLocal8Bit();
        if (session_ && !link().lastError().empty()) {
            bytes += " (" + QByteArray::fromStdString(link().lastError()) + ")";
        }
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    };
    IClock* clock = &systemClock_;
    if (instant_) {
        // The instant simulated logger keeps time of its own: the waits it
        // leaves out still pass in its clock.
        simulatedClock_.SetMs(systemClock_.NowMs());
        clock = &simulatedClock_;
    }
    IAcquisitionListener& reports = *this;
    session_ = std::make_unique<CAcquisitionSession>(*usb_, *clock, doc_, reports);
    session_->everyStep = true;
    session_->queuedDrain = false; // no event loop here: Settle takes everything in
    return true;
}

void LoggerSession::AdvanceTime(std::int64_t ms) {
    simulatedClock_.AdvanceMs(ms);
}

void LoggerSession::Failed(SessionFailure failure) {
    if (failure == SessionFailure::Denied) {
        return; // LoggerFailed names the udev rule
    }
    prompts_.ShowMessage(QString::fromLatin1(SessionFailureText(failure)),
                         failure == SessionFailure::Empty ? PromptIcon::Information
                                                          : PromptIcon::None);
}

void LoggerSession::StoreRequested(const CQMDoc& doc) {
    stored_ = true;
    if (storing_) {
        StorePreviousMeasurementOrWarn(doc, prompts_);
    }
}

void LoggerSession::DownloadBarShown(int maximum) {
    if (onBarShown) {
        onBarShown(maximum);
    }
}

void LoggerSession::DownloadStepped(int position) {
    if (onBarStep) {
        onBarStep(position);
    }
}

void LoggerSession::DownloadBarClosed() {
    if (onBarClosed) {
        onBarClosed();
    }
}

void LoggerSession::LiveStarted(bool running) {
    (void)running;
    liveStarted_ = true;
    if (onLiveSample) {
        onLiveSample(0);
    }
}

void LoggerSession::LiveSampleTaken() {
    if (onLiveSample) {
        onLiveSample(doc_.display().shownCount - 1);
    }
}

void LoggerSession::CaptureTaken(bool first) {
    (void)first;
    if (onCapture) {
        onCapture();
    }
}

bool LoggerSession::CheckLogger() {
    if (link().FindLogger() == -1) {
        std::fputs("not found\n", stderr);
        return false;
    }
    return true;
}

int LoggerSession::LoggerFailed() {
    if (link().accessDenied()) {
        std::fprintf(stderr, "%s\nThe udev rule: %s\n", kAccessDeniedText,
                     PrintableUtf8(UdevRulePath()).c_str());
        std::fflush(stderr);
    } else if (prompts_.log.empty()) {
        prompts_.ShowMessage(QString::fromLatin1(kConnectingFailedText));
    }
    return kExitLoggerFailed;
}

int SaveAcquisition(const CQMDoc& doc, const QString& path, const CliArgs& args) {
    const DocumentForm form = args.Has(QString::fromLatin1(kClassicFlag))
                                  ? DocumentForm::Classic
                                  : DocumentForm::WithReadings;
    const QByteArray bytes = WriteDocument(doc.record(), doc.display().shownCount, form);
    QString error;
    if (bytes.isEmpty()) {
        PrintError(
            QStringLiteral("the acquisition holds no samples; %1 was not written").arg(path));
        return kExitInput;
    }
    if (!WriteFileAtomically(path, bytes, &error)) {
        PrintError(error);
        return kExitInput;
    }
    return kExitOk;
}

} // namespace quiver
