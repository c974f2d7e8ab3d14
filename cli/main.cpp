// quiverscope-cli: the measurement tools of the recorder for scripts and batch
// conversion. Each command is in its own cli/Cmd<Name>.cpp (see CliCommon.h).
#include "base/Temporaries.h"
#include "base/Version.h"
#include "cli/CliCommon.h"

#include <QApplication>

#include <cstdio>
#include <malloc.h>
#include <new>
#include <string>

namespace {

void PrintHelp(std::FILE* to) {
    std::string text = "Usage: quiverscope-cli COMMAND [ARGUMENTS]\n"
                       "       quiverscope-cli --help | --version | COMMAND --help\n\n"
                       "Works on the measurement documents (.Quiver) of Quiverscope Recorder.\n"
                       "Exit status: 0 success, 1 usage error, 2 input that cannot be used;\n"
                       "the logger commands also 3 no logger found, 4 the logger failed.\n"
                       "Times are local times (TZ is honoured).\n\n"
                       "Commands:\n";
    for (const quiver::CliCommand& c : quiver::CliCommands()) {
        text += "  ";
        text += c.name;
        text += ' ';
        text += c.usage;
        text += "\n      ";
        text += c.help;
        text += "\n";
    }
    std::fputs(text.c_str(), to);
}

QtMessageHandler previousMessageHandler = nullptr;

// Qt looks up the runtime folder while it starts the platform and warns when
// XDG_RUNTIME_DIR is unset (cron, CI, su). The tool never uses that folder, so
// this one warning is dropped; every other message goes on as before.
void DropRuntimeDirWarning(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
        return;
    }
    previousMessageHandler(type, context, message);
}

bool IsHelp(const QString& arg) {
    return arg == QLatin1String("--help") || arg == QLatin1String("-h") ||
           arg == QLatin1String("help");
}

} // namespace

int main(int argc, char** argv) {
    // The report and the export format their rows on a few threads; glibc would
    // give each thread an arena of its own that reserves 64 MiB of address space,
    // which a limited address space (ulimit -v) cannot hold beside a large
    // document. Threads that append to strings of their own share two well.
    mallopt(M_ARENA_MAX, 2);
    // Ctrl+C or SIGTERM while an output is being written removes its temporary
    // file, leaves the old output as it was and exits 130 or 143 with a line
    // naming what was not written. The acquisitions put their own Ctrl+C in
    // place while they read the logger.
    quiver::InstallInterruptCleanup("quiverscope-cli");
    // Commands that draw need a platform, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        previousMessageHandler = qInstallMessageHandler(DropRuntimeDirWarning);
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    if (args.isEmpty()) {
        PrintHelp(stderr);
        return quiver::kExitUsage;
    }
    if (IsHelp(args.front())) {
        PrintHelp(stdout);
        return quiver::kExitOk;
    }
    if (args.front() == QLatin1String("--version")) {
        std::printf("quiverscope-cli %s\n", quiver::kVersion);
        return quiver::kExitOk;
    }
    const QByteArray name = args.front().toLocal8Bit();
    const quiver::CliCommand* command = quiver::FindCliCommand(name.toStdString());
    if (command == nullptr) {
        quiver::PrintError(QStringLiteral("unknown command '%1'. Run 'quiverscope-cli --help' "
                                          "for the list of commands.")
                               .arg(args.front()));
        return quiver::kExitUsage;
    }
    const QStringList rest = args.mid(1);
    if (rest.size() == 1 && (rest.front() == QLatin1String("--help"))) {
        std::printf("Usage: quiverscope-cli %s %s\n  %s\n", command->name, command->usage,
                    command->help);
        return quiver::kExitOk;
    }
    int status = quiver::kExitInput;
    try {
        status = command->run(rest);
    } catch (const std::bad_alloc&) {
        // Every file is written aside and renamed only when complete, so
        // running out of memory on the way leaves none half-written.
        quiver::PrintError(QStringLiteral("%1: there is not enough memory.")
                               .arg(QString::fromLatin1(command->name)));
        return quiver::kExitInput;
    }
    if (std::fflush(stdout) != 0 && status == quiver::kExitOk) {
        quiver::PrintError(QStringLiteral("cannot write to standard output"));
        return quiver::kExitInput;
    }
    return status;
}
