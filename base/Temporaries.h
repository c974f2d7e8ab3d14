#pragma once
// The program's temporary files: how they are named, so that their owner can
// be told; a table of the ones open now, so that an interrupted program removes
// them on its way out; and the sweep of the ones left by a program that died.
//
// A temporary beside a target "/dir/out.csv" is named
//     /dir/.out.csv.quiverscope-PID-START-XXXXXX~
// with the owner's process id, its start time (the kernel's start ticks of the
// process, field 22 of /proc/PID/stat, so that a reused process id is told
// apart) and six random hex digits. The save pair's hidden copy of an old
// document is named ".out.Quiver.quiverscope-kept-PID-START-XXXXXX~"; it may be
// the only copy left after a kill, so the sweep never removes it: it reports it.
#include <QByteArray>
#include <QList>

#include <csignal>

namespace quiver {

enum class TemporaryKind { Write, KeptCopy };

// A fresh name of this process's in the folder of `target` (bytes of a path).
// Callers create it exclusively and try another name when it exists.
QByteArray OwnedTemporaryName(const QByteArray& target, TemporaryKind kind = TemporaryKind::Write);

// Registers a temporary file that exists now, so that InterruptCleanup removes
// it; `target` is the file it will replace, for the message. Returns a slot for
// Unregister, or -1 when the table is full (the file is then only removed by
// its owner or a later sweep). Thread-safe.
int RegisterTemporary(const QByteArray& path, const QByteArray& target);
// The temporary is gone or renamed into place.
void UnregisterTemporary(int slot);

// Holds SIGINT and SIGTERM back on this thread while it lives, so that a file
// is created and registered as one step; a signal that came meanwhile is
// handled when it goes.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t previous_;
};

// Installs the handlers of SIGINT and SIGTERM: they remove every registered
// temporary, write one line "PROGRAM: interrupted; TARGET was not written." (or
// "PROGRAM: interrupted; the output is incomplete." when no file was being
// written) to standard error and end the process with 128 + the signal's
// number (130, 143), without running anything else. `program` must live for
// the process's lifetime.
void InstallInterruptCleanup(const char* program);

// Removes the temporaries beside `target` (or, with `target` naming a folder and
// `allInFolder`, every temporary in that folder) whose owner is no longer
// running: its process id is unused, or used by a process that started at
// another time. Temporaries of running processes and every file not named as
// above are left. Returns the kept copies of old documents that dead owners
// left (absolute paths), for the user to be told.
QList<QByteArray> SweepStaleTemporaries(const QByteArray& target, bool allInFolder = false);

// The kernel's start ticks of process `pid`; 0 when unknown.
unsigned long long ProcessStartTicks(long pid);

} // namespace quiver
