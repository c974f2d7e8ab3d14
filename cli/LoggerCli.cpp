#include "cli/LoggerCli.h"

#include "base/AtomicFile.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "logger/BackendFactory.h"

#include <cstdio>

namespace quiver {

QStringList LoggerFlags() {
    return {QStringLiteral("--simulate")};
}

QStringList LoggerValueOptions() {
    return {QStringLiteral("--sim-state"), QStringLiteral("--sim-fault")};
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
    if (!options.simulate && (args.values.count(QStringLiteral("--sim-state")) != 0 ||
                              args.values.count(QStringLiteral("--sim-fault")) != 0)) {
        status = UsageError(command, QStringLiteral("--sim-state and --sim-fault need --simulate"));
        return false;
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
    simulated_ = options.simulate;
    // The link's message boxes become lines on standard error.
    prompts_.onMessage = [](const QString& text, PromptIcon) {
        const QByteArray bytes = text.toLocal8Bit();
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    };
    link_ = std::make_unique<CLoggerLink>(*usb_, prompts_, clock_);
    return true;
}

bool LoggerSession::CheckLogger() {
    if (link_->FindLogger() == -1) {
        std::fputs("not found\n", stderr);
        return false;
    }
    return true;
}

int LoggerSession::LoggerFailed() {
    if (prompts_.log.empty()) {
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
