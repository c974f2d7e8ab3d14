#include "cli/LoggerCli.h"

#include "base/AtomicFile.h"
#include "base/NativePath.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "logger/BackendFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace quiver {

QStringList LoggerFlags() {
    return {QStringLiteral("--simulate")};
}

QStringList LoggerValueOptions() {
    return {QStringLiteral("--sim-state"), QStringLiteral("--sim-fault"),
            QStringLiteral("--sim-latency"), QStringLiteral("--sim-seed")};
}

QString UdevRulePath() {
    const QString name = QStringLiteral("70-quiverscope-logger.rules");
    const QString folder = QStringLiteral(QUIVER_UDEV_RULES_DIR);
    if (folder.startsWith(QLatin1Char('/'))) {
        return QDir::cleanPath(folder + QLatin1Char('/') + name);
    }
    const QString prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/" QUIVER_PREFIX_FROM_BIN));
    const QString installed =
        QDir::cleanPath(prefix + QLatin1Char('/') + folder + QLatin1Char('/') + name);
    const QString source = QStringLiteral(QUIVER_SOURCE_UDEV_RULE);
    if (!QFileInfo::exists(installed) && QFileInfo::exists(source)) {
        return source;
    }
    return installed;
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
    // The link's message boxes become lines on standard error, a failure followed
    // by what the USB layer said of it.
    prompts_.onMessage = [this](const QString& text, PromptIcon) {
        QByteArray bytes = text.toLocal8Bit();
        if (link_ && !link_->lastError().empty()) {
            bytes += " (" + QByteArray::fromStdString(link_->lastError()) + ")";
        }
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
    if (link_->accessDenied()) {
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
