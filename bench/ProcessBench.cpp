// Whole-process figures of the command-line tool on a 2,750,000-sample document
// (88 MB, in the page cache), each against read_once in the same run: a program
// that only reads the file once into fresh memory. Every run is a new process;
// the time is the wall time from spawn to exit, `peak_rss` the child's peak
// resident memory (getrusage of the child).
#include "BenchRecords.h"
#include "document/DocumentFormat.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

extern char** environ;

namespace quiver {
namespace {

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

const std::string& Document() {
    static const std::string path = [] {
        // Written by a child process: a child's peak memory starts from its
        // parent's, so this process must stay small.
        const QString p = Dir().filePath("full.Quiver");
        const pid_t pid = fork();
        if (pid == 0) {
            QFile file(p);
            const bool ok = file.open(QIODevice::WriteOnly) &&
                            file.write(WriteDocument(SineRecord(), kFullLogger)) > 0;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return p.toStdString();
    }();
    return path;
}

// Runs argv with standard output to /dev/null; the wall time and peak memory
// of the child go to the benchmark.
void RunProcess(benchmark::State& state, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    long peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        peak = std::max(peak, usage.ru_maxrss);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

std::string Out(const char* name) {
    return Dir().filePath(name).toStdString();
}

void BM_ReadOnce(benchmark::State& state) {
    RunProcess(state, {QUIVER_READ_ONCE, Document()});
}
void BM_Summary(benchmark::State& state) {
    RunProcess(state, {QUIVER_CLI, "summary", Document()});
}
void BM_Report(benchmark::State& state) {
    RunProcess(state, {QUIVER_CLI, "report", Document(), Out("full.xls")});
}
void BM_List(benchmark::State& state) {
    RunProcess(state, {QUIVER_CLI, "list", Document()});
}
void BM_Render(benchmark::State& state) {
    RunProcess(state, {QUIVER_CLI, "render", Document(), Out("full.png"), "--size", "1920x1080"});
}

#define QUIVER_PROCESS_BENCH(fn)                                                                   \
    BENCHMARK(fn)                                                                                  \
        ->UseManualTime()                                                                          \
        ->Iterations(1)                                                                            \
        ->Repetitions(20)                                                                          \
        ->ReportAggregatesOnly(true)                                                               \
        ->Unit(benchmark::kMillisecond)

QUIVER_PROCESS_BENCH(BM_ReadOnce);
QUIVER_PROCESS_BENCH(BM_Summary);
QUIVER_PROCESS_BENCH(BM_Report);
QUIVER_PROCESS_BENCH(BM_List);
QUIVER_PROCESS_BENCH(BM_Render);

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
