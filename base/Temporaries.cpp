#include "base/Temporaries.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace quiver {

namespace {

constexpr char kTag[] = "quiverscope-";
constexpr char kKeptTag[] = "kept-";

// The registered temporaries. A slot is claimed by a compare-and-swap from
// free to filling, filled, then published as used; the signal handler reads only
// used slots. Paths longer than a slot are not registered.
constexpr int kSlots = 64;
constexpr std::size_t kPathBytes = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kUsed = 2 };
struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes];
    char target[kPathBytes];
};
Slot g_slots[kSlots];
const char* g_program = "quiverscope";

unsigned long long SelfStartTicks() {
    static const unsigned long long ticks = ProcessStartTicks(static_cast<long>(::getpid()));
    return ticks;
}

void WriteAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void WriteText(const char* text) {
    WriteAll(text, std::strlen(text));
}

// Async-signal-safe: unlink, write and _exit only.
extern "C" void OnInterruptSignal(int signal) {
    bool any = false;
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) != kUsed) {
            continue;
        }
        ::unlink(slot.path);
        WriteText(g_program);
        WriteText(": interrupted; ");
        WriteText(slot.target);
        WriteText(" was not written.\n");
        any = true;
    }
    if (!any) {
        WriteText(g_program);
        WriteText(": interrupted; the output is incomplete.\n");
    }
    ::_exit(128 + signal);
}

// Parses "NAME.quiverscope-[kept-]PID-START-XXXXXX~" after the leading dot
// and the target's name; false for any other name.
struct ParsedName {
    bool kept = false;
    long pid = 0;
    unsigned long long start = 0;
};

bool ParseOwner(const char* rest, ParsedName& parsed) {
    // rest points just after ".TARGET." (or at the tag when scanning a folder).
    if (std::strncmp(rest, kTag, sizeof kTag - 1) != 0) {
        return false;
    }
    rest += sizeof kTag - 1;
    if (std::strncmp(rest, kKeptTag, sizeof kKeptTag - 1) == 0) {
        parsed.kept = true;
        rest += sizeof kKeptTag - 1;
    }
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(rest, &end, 10);
    if (end == rest || *end != '-' || errno != 0 || pid <= 0) {
        return false;
    }
    rest = end + 1;
    const unsigned long long start = std::strtoull(rest, &end, 10);
    if (end == rest || *end != '-' || errno != 0) {
        return false;
    }
    rest = end + 1;
    for (int i = 0; i < 6; ++i) {
        const char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    if (std::strcmp(rest + 6, "~") != 0) {
        return false;
    }
    parsed.pid = pid;
    parsed.start = start;
    return true;
}

// True unless the owner is known to be gone.
bool OwnerAlive(const ParsedName& name) {
    if (::kill(static_cast<pid_t>(name.pid), 0) != 0 && errno == ESRCH) {
        return false;
    }
    const unsigned long long start = ProcessStartTicks(name.pid);
    // Unknown start (no /proc): taken as alive, so nothing of a running
    // program is ever removed.
    return start == 0 || start == name.start;
}

} // namespace

unsigned long long ProcessStartTicks(long pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) {
        return 0;
    }
    buffer[n] = '\0';
    // The command name in parentheses may hold spaces: fields are counted after
    // its last closing parenthesis (field 2 ends there; the start is field 22).
    const char* p = std::strrchr(buffer, ')');
    if (p == nullptr) {
        return 0;
    }
    ++p;
    for (int field = 3; field < 22; ++field) {
        while (*p == ' ') {
            ++p;
        }
        while (*p != ' ' && *p != '\0') {
            ++p;
        }
    }
    return std::strtoull(p, nullptr, 10);
}

QByteArray OwnedTemporaryName(const QByteArray& target, TemporaryKind kind) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash >= 0 ? target.left(slash + 1) : QByteArray();
    QByteArray base = slash >= 0 ? target.mid(slash + 1) : target;
    // A long name is shortened (at a character's start) to leave room for the
    // additions within the 255 bytes a name may have.
    if (base.size() > 180) {
        qsizetype cut = 180;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        base.truncate(cut);
    }
    QByteArray name = folder + "." + base + "." + kTag;
    if (kind == TemporaryKind::KeptCopy) {
        name += kKeptTag;
    }
    name += QByteArray::number(static_cast<qlonglong>(::getpid())) + "-" +
            QByteArray::number(SelfStartTicks()) + "-" +
            QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16)
                .rightJustified(6, '0') +
            "~";
    return name;
}

int RegisterTemporary(const QByteArray& path, const QByteArray& target) {
    if (static_cast<std::size_t>(path.size()) >= kPathBytes ||
        static_cast<std::size_t>(target.size()) >= kPathBytes) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling,
                                                     std::memory_order_acquire)) {
            std::memcpy(g_slots[i].path, path.constData(), static_cast<std::size_t>(path.size()));
            g_slots[i].path[path.size()] = '\0';
            std::memcpy(g_slots[i].target, target.constData(),
                        static_cast<std::size_t>(target.size()));
            g_slots[i].target[target.size()] = '\0';
            g_slots[i].state.store(kUsed, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot >= 0 && slot < kSlots) {
        g_slots[slot].state.store(kFree, std::memory_order_release);
    }
}

InterruptsHeld::InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void InstallInterruptCleanup(const char* program) {
    g_program = program;
    SelfStartTicks();
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

QList<QByteArray> SweepStaleTemporaries(const QByteArray& target, bool allInFolder) {
    QList<QByteArray> kept;
    QByteArray folder;
    QByteArray prefix; // ".NAME." for one target; empty for the whole folder
    if (allInFolder) {
        folder = target;
    } else {
        const qsizetype slash = target.lastIndexOf('/');
        folder = slash >= 0 ? target.left(slash) : QByteArray(".");
        prefix = "." + (slash >= 0 ? target.mid(slash + 1) : target) + ".";
    }
    if (folder.isEmpty()) {
        folder = "/";
    }
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr) {
        return kept;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] != '.') {
            continue;
        }
        const char* rest = nullptr;
        if (!prefix.isEmpty()) {
            if (std::strncmp(name, prefix.constData(), static_cast<std::size_t>(prefix.size())) !=
                0) {
                continue;
            }
            rest = name + prefix.size();
        } else {
            // ".ANYNAME.quiverscope-...": the tag after the last dot that
            // begins it.
            rest = std::strstr(name + 1, ".quiverscope-");
            if (rest == nullptr) {
                continue;
            }
            ++rest;
        }
        ParsedName parsed;
        if (!ParseOwner(rest, parsed) || OwnerAlive(parsed)) {
            continue;
        }
        const QByteArray path = folder + "/" + name;
        if (parsed.kept) {
            kept.append(path);
        } else {
            ::unlink(path.constData());
        }
    }
    ::closedir(dir);
    return kept;
}

} // namespace quiver
