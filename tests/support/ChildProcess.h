#pragma once
// Runs a piece of a test in a forked copy of the test program under resource
// limits: a file-size limit (with SIGXFSZ ignored, so that a write past it
// fails with EFBIG, "File too large", as a full disk fails with ENOSPC) or an
// address-space limit (so that a large allocation fails). The child's text
// comes back through a pipe; a child that hangs is killed after the timeout.
#include <QProcess>

#include <functional>
#include <string>

#include <sys/resource.h>

namespace quiver::test {

struct ChildLimits {
    rlim_t fileSize = RLIM_INFINITY;     // bytes
    rlim_t addressSpace = RLIM_INFINITY; // bytes
    int timeoutMs = 30000;
};

struct ChildOutcome {
    bool exited = false; // ended normally within the timeout (not killed by a signal)
    int status = -1;     // its exit status, when it exited
    std::string text;    // what the body returned
};

// Runs `body` in the child and ends it with status 0.
ChildOutcome RunInChild(const std::function<std::string()>& body, const ChildLimits& limits);

// Applies `limits` to a program that `process` starts (its child-process modifier).
void ApplyLimits(QProcess& process, const ChildLimits& limits);

// True when the build runs under AddressSanitizer, which reserves more address
// space than any useful RLIMIT_AS allows.
constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

} // namespace quiver::test
