// quiverscope-cli find: the index of the attached logger, or "not found".
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"

#include <cstdio>

namespace quiver {

namespace {

int RunFind(const QStringList& args) {
    CliArgs parsed;
    int status = kExitOk;
    if (!ParseLoggerArgs("find", args, {}, 0, "find takes no arguments", parsed, status)) {
        return status;
    }
    LoggerSession session;
    if (!session.Open("find", parsed, status)) {
        return status;
    }
    const int index = session.link().FindLogger();
    if (index == -1) {
        std::puts("not found");
        return kExitNotFound;
    }
    std::puts(FormatInt(index).c_str());
    return kExitOk;
}

} // namespace

QUIVER_CLI_COMMAND("find", QUIVER_LOGGER_OPTIONS_USAGE,
                   "Prints the device index of the attached logger, or \"not found\" (exit 3).",
                   &RunFind);

} // namespace quiver
