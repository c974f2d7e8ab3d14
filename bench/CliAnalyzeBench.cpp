// quiverscope-cli analyze of a full logger memory (2,750,000 samples at 50 ms,
// with its full-resolution readings, and in the classic form), timed as whole
// processes against quiverscope-cli summary of the same file: start, load,
// work, output and exit.
#include "BenchRecords.h"
#include "CliProcess.h"
#include "document/DocumentFormat.h"
#include "document/Readings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace quiver {
namespace {

// The three-tone record, saved once.
QString Document(bool readings) {
    return bench::ThreeToneDocument(readings);
}

void RunCli(benchmark::State& state, const QStringList& args) {
    bench::RunCliProcess(state, QStringLiteral(QUIVER_CLI_PATH), args);
}

// range(0): 1 with the readings block, 0 classic.
void BM_CliSummary(benchmark::State& state) {
    RunCli(state, {QStringLiteral("summary"), Document(state.range(0) != 0)});
}
void BM_CliAnalyzeText(benchmark::State& state) {
    RunCli(state, {QStringLiteral("analyze"), Document(state.range(0) != 0)});
}
void BM_CliAnalyzeJson(benchmark::State& state) {
    RunCli(state, {QStringLiteral("analyze"), Document(state.range(0) != 0),
                   QStringLiteral("--format"), QStringLiteral("json")});
}
BENCHMARK(BM_CliSummary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAnalyzeText)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAnalyzeJson)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
