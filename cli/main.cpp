// quiverscope-cli: the measurement tools of the recorder for scripts and batch
// conversion. Each command is in its own cli/Cmd<Name>.cpp (see CliCommon.h).
#include "base/NativePath.h"
#include "base/Temporaries.h"
#include "base/Version.h"
#include "cli/CliCommon.h"

#include <CLI/CLI.hpp>

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

void PrintHelp(std::FILE* to) {
    std::string text = "Usage: quiverscope-cli COMMAND [ARGUMENTS]\n"
                       "       quiverscope-cli -h | --help | -v | --version | COMMAND --help\n\n"
                       "Works on the measurement documents (.Quiver) of Quiverscope Recorder.\n"
                       "Exit status: 0 success, 1 usage error, 2 input that cannot be used;\n"
                       "the logger commands also 3 no logger found, 4 the logger failed.\n"
                       "Times are local times (TZ is honoured).\n\n"
                       "Commands:\n";
    text += quiver::CliCommandList();
    text += "\nRun 'quiverscope-cli COMMAND --help' for the arguments and options of one.\n";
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

// Runs what the arguments ask for; its exit status.
int Dispatch(const std::vector<std::string>& arguments) {
    // The tool's own options, then the command and its arguments.
    CLI::App top("quiverscope-cli");
    top.set_help_flag();
    bool help = false;
    bool version = false;
    top.add_flag("-h,--help", help);
    top.add_flag("-v,--version", version);
    top.prefix_command();
    std::vector<const char*> raw;
    for (const std::string& arg : arguments) {
        raw.push_back(arg.c_str());
    }
    try {
        top.parse(static_cast<int>(raw.size()), raw.data());
    } catch (const CLI::ParseError& e) {
        quiver::PrintError(QStringLiteral("%1. Run 'quiverscope-cli --help' for the usage.")
                               .arg(QString::fromLocal8Bit(e.what())));
        return quiver::kExitUsage;
    }
    std::vector<std::string> rest = top.remaining();
    if (help || (!rest.empty() && rest.front() == "help")) {
        PrintHelp(stdout);
        return quiver::kExitOk;
    }
    if (version) {
        std::printf("quiverscope-cli %s\n", quiver::kVersion);
        return quiver::kExitOk;
    }
    if (rest.empty()) {
        PrintHelp(stderr);
        return quiver::kExitUsage;
    }
    const quiver::CliCommand* command = quiver::FindCliCommand(rest.front());
    if (command == nullptr) {
        quiver::PrintError(QStringLiteral("unknown command '%1'. Run 'quiverscope-cli --help' "
                                          "for the list of commands.")
                               .arg(quiver::PathFromNative(rest.front())));
        return quiver::kExitUsage;
    }
    rest.erase(rest.begin());
    try {
        return quiver::RunCliCommand(*command, rest);
    } catch (const std::bad_alloc&) {
        // Every file is written aside and renamed only when complete, so
        // running out of memory on the way leaves none half-written.
        quiver::PrintError(QStringLiteral("%1: there is not enough memory.")
                               .arg(QString::fromLatin1(command->name)));
        return quiver::kExitInput;
    }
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
    // The arguments as the shell gave them (bytes: a file name need not be
    // valid in any encoding), kept before Qt takes out the options it knows.
    const std::vector<std::string> arguments(argv, argv + argc);
    QApplication app(argc, argv);

    int status = Dispatch(arguments);
    if (std::fflush(stdout) != 0 && status == quiver::kExitOk) {
        status = quiver::StdoutFailure(errno);
    }
    return status;
}
