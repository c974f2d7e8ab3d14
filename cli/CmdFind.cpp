// quiverscope-cli find: the index of the attached logger, or "not found" on
// standard error.
#include "base/NumberFormat.h"
#include "cli/LoggerCli.h"

#include <cstdio>

namespace quiver {

namespace {

int RunFind(const CliArgs& parsed) {
    int status = kExitOk;
    if (!CheckLoggerPositionals("find", parsed, 0, "find takes no arguments", status)) {
        return status;
    }
    LoggerSession session;
    if (!session.Open("find", parsed, status)) {
        return status;
    }
    const int index = session.link().FindLogger();
    if (index == -1) {
        std::fputs("not found\n", stderr);
        return kExitNotFound;
    }
    std::puts(FormatInt(index).c_str());
    return kExitOk;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "find",
    .help = "Prints the device index of the attached logger on standard output, or \"not found\" "
            "on standard error (exit 3).",
    .options = LoggerCliOptions(),
    .run = &RunFind,
});

} // namespace quiver
