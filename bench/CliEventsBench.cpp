// quiverscope-cli events of a full logger memory (2,750,000 samples at 50 ms,
// with its full-resolution readings, and in the classic form), timed as whole
// processes against quiverscope-cli summary of the same file; and
// AnalyzeEvents itself in memory.
#include "BenchRecords.h"
#include "CliProcess.h"
#include "analysis/Events.h"
#include "base/TimeFormat.h"
#include "document/DocumentFormat.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace quiver {
namespace {

const MeasurementRecord& Record() {
    static const MeasurementRecord record = ThreeToneRecord();
    return record;
}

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
void BM_CliEvents(benchmark::State& state) {
    RunCli(state, {QStringLiteral("events"), Document(state.range(0) != 0)});
}
void BM_CliEventsJson(benchmark::State& state) {
    RunCli(state, {QStringLiteral("events"), Document(state.range(0) != 0),
                   QStringLiteral("--format"), QStringLiteral("json")});
}
// range(0): 1 from the readings, 0 from the samples.
void BM_AnalyzeEvents(benchmark::State& state) {
    MeasurementRecord record = Record();
    if (state.range(0) == 0) {
        record.readings.clear();
    }
    const std::time_t start = *MakeLocalTime(2026, 1, 2, 0, 0, 0);
    std::size_t events = 0;
    for (auto _ : state) {
        EventsResult result;
        AnalyzeEvents(record, 0.05, start, EventOptions{}, result);
        events = result.shocks.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_CliSummary)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliEvents)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliEventsJson)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnalyzeEvents)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
