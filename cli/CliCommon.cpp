#include "cli/CliCommon.h"

#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace quiver {

namespace {

std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

} // namespace

CliRegistrar::CliRegistrar(const char* name, const char* usage, const char* help,
                           int (*run)(const QStringList& args)) {
    const CliCommand command{name, usage, help, run};
    auto& commands = Registry();
    const auto at = std::lower_bound(
        commands.begin(), commands.end(), command,
        [](const CliCommand& a, const CliCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    commands.insert(at, command);
}

const std::vector<CliCommand>& CliCommands() {
    return Registry();
}

const CliCommand* FindCliCommand(std::string_view name) {
    for (const CliCommand& c : Registry()) {
        if (name == c.name) {
            return &c;
        }
    }
    return nullptr;
}

void PrintError(const QString& text) {
    const QByteArray bytes = QStringLiteral("quiverscope-cli: %1\n").arg(text).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const char* command, const QString& text) {
    const QByteArray bytes =
        QStringLiteral("quiverscope-cli %1: %2\nRun 'quiverscope-cli --help' for the usage.\n")
            .arg(QString::fromLatin1(command), text)
            .toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    return kExitUsage;
}

bool IsSameFile(const QString& input, const QString& out) {
    struct stat in {};
    struct stat to {};
    return ::stat(QFile::encodeName(input).constData(), &in) == 0 &&
           ::stat(QFile::encodeName(out).constData(), &to) == 0 && in.st_dev == to.st_dev &&
           in.st_ino == to.st_ino;
}

int OutputIsInputError(const char* command) {
    return UsageError(command, QStringLiteral("OUT is the input document"));
}

bool WriteStdout(std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

void SendMessagesToStderr(ScriptedPrompts& prompts) {
    prompts.onMessage = [](const QString& text, PromptIcon) { PrintError(text); };
}

bool LoadForCli(const QString& path, CQMDoc& doc, QString& error) {
    ScriptedPrompts prompts;
    QString ioError;
    const DocumentReadStatus status = LoadDocumentFile(path, doc, prompts, &ioError);
    switch (status) {
    case DocumentReadStatus::Ok:
        return true;
    case DocumentReadStatus::InvalidFormat:
        error = prompts.Messages().value(0, QStringLiteral("Invalid Format!"));
        return false;
    case DocumentReadStatus::Empty:
        error = QStringLiteral("The file %1 is empty: it holds no measurement.")
                    .arg(QFileInfo(path).absoluteFilePath());
        return false;
    case DocumentReadStatus::Truncated:
    case DocumentReadStatus::IoError:
    case DocumentReadStatus::TooLarge:
        error = ioError;
        return false;
    }
    return false;
}

bool ParseCliArgs(const QStringList& args, const QStringList& knownFlags,
                  const QStringList& knownValueOptions, CliArgs& out, QString& error) {
    bool onlyPositional = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (onlyPositional || !arg.startsWith(QLatin1String("--"))) {
            out.positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        QString name = arg;
        QString value;
        bool hasValue = false;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            hasValue = true;
        }
        if (knownFlags.contains(name) && !hasValue) {
            out.flags << name;
        } else if (knownValueOptions.contains(name)) {
            if (!hasValue) {
                if (i + 1 >= args.size()) {
                    error = QStringLiteral("the option %1 needs a value").arg(name);
                    return false;
                }
                value = args[++i];
            }
            out.values[name] = value;
        } else {
            error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
    }
    return true;
}

} // namespace quiver
