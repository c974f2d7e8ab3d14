#include "support/ChildProcess.h"

#include <QElapsedTimer>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quiver::test {

namespace {

void SetLimits(const ChildLimits& limits) {
    // An ignored SIGXFSZ stays ignored across exec.
    std::signal(SIGXFSZ, SIG_IGN);
    if (limits.fileSize != RLIM_INFINITY) {
        const rlimit limit{limits.fileSize, limits.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.addressSpace != RLIM_INFINITY) {
        const rlimit limit{limits.addressSpace, limits.addressSpace};
        setrlimit(RLIMIT_AS, &limit);
    }
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body, const ChildLimits& limits) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.text = "pipe failed";
        return outcome;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        outcome.text = "fork failed";
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        SetLimits(limits);
        const std::string text = body();
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        close(fds[1]);
        _exit(0); // no static destructors or test output of the copy
    }
    close(fds[1]);
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    for (;;) {
        const int left = limits.timeoutMs - static_cast<int>(clock.elapsed());
        pollfd p{fds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) == 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        outcome.text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

void ApplyLimits(QProcess& process, const ChildLimits& limits) {
    if (limits.fileSize != RLIM_INFINITY || limits.addressSpace != RLIM_INFINITY) {
        process.setChildProcessModifier([limits] { SetLimits(limits); });
    }
}

} // namespace quiver::test
