// quiverscope-cli analyze of a full logger memory (2,750,000 samples at 50 ms,
// with its full-resolution readings, and in the classic form), timed as whole
// processes against quiverscope-cli summary of the same file: start, load,
// work, output and exit.
#include "document/DocumentFormat.h"
#include "document/Readings.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace quiver {
namespace {

constexpr std::size_t kFullLogger = 2'750'000;

// Three tones in noise-like readings (mg, multiples of 4), saved once.
QString Document(bool readings) {
    static QTemporaryDir dir;
    static const MeasurementRecord record = [] {
        MeasurementRecord r;
        r.header.rateCode = (50 << 2) | 0;
        r.header.sampleCount = kFullLogger;
        r.header.startYear = 2026;
        r.header.startMonth = 1;
        r.header.startDay = 2;
        r.samples.resize(kFullLogger);
        r.readings.resize(kFullLogger);
        std::uint64_t s = 1;
        for (std::size_t i = 0; i < kFullLogger; ++i) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            const int noise = static_cast<int>((s >> 33) % 41) - 20;
            const double t = static_cast<double>(i) * 0.05;
            auto mg = [noise](double v) {
                return static_cast<std::int16_t>(std::lround((v + noise) / 4) * 4);
            };
            r.readings[i] = {mg(400 * std::sin(2 * M_PI * 1.6 * t)),
                             mg(250 * std::sin(2 * M_PI * 4.1 * t)),
                             mg(1000 + 100 * std::sin(2 * M_PI * 7.3 * t))};
            r.samples[i] = SampleOfReading(r.readings[i]);
        }
        return r;
    }();
    const QString path = dir.filePath(readings ? "readings.Quiver" : "classic.Quiver");
    if (!QFile::exists(path)) {
        SaveFileAtomically(
            path, WriteDocument(record, static_cast<std::int32_t>(kFullLogger),
                                readings ? DocumentForm::WithReadings : DocumentForm::Classic));
    }
    return path;
}

void RunCli(benchmark::State& state, const QStringList& args) {
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(QUIVER_CLI_PATH), args);
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the command failed");
        }
    }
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
