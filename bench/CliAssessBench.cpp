// quiverscope-cli assess of a full logger memory of bursts (10,742 captures of
// 256 samples at 256 Hz, 2,749,952 samples, with their full-resolution
// readings), each standard timed as a whole process against quiverscope-cli
// analyze of the same file: start, load, work, output and exit.
#include "CliProcess.h"
#include "document/DocumentFormat.h"
#include "document/Readings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace quiver {
namespace {

constexpr std::size_t kCaptures = 10'742;

// Tones that move from capture to capture over noise-like readings.
MeasurementRecord BurstRecord() {
    MeasurementRecord r;
    const std::size_t n = kCaptures * 256;
    r.header.rateCode = 0;
    r.header.sampleCount = static_cast<std::uint32_t>(n);
    r.header.startYear = 2026;
    r.header.startMonth = 1;
    r.header.startDay = 2;
    r.samples.resize(n);
    r.readings.resize(n);
    std::uint64_t s = 1;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const int noise = static_cast<int>((s >> 33) % 41) - 20;
        const double t = static_cast<double>(i % 256) / 256.0;
        const double drift = 1.0 + 0.1 * std::sin(static_cast<double>(i / 256) / 300.0);
        auto mg = [noise](double v) {
            return static_cast<std::int16_t>(std::lround((v + noise) / 4) * 4);
        };
        r.readings[i] = {mg(60 * drift * std::sin(2 * M_PI * 25 * t)),
                         mg(40 * std::sin(2 * M_PI * 10.5 * t)),
                         mg(1000 + 150 * drift * std::sin(2 * M_PI * 4 * t))};
        r.samples[i] = SampleOfReading(r.readings[i]);
    }
    return r;
}

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

QString Document() {
    const QString path = Dir().filePath("bursts.Quiver");
    if (!QFile::exists(path)) {
        const MeasurementRecord record = BurstRecord();
        SaveFileAtomically(path,
                           WriteDocument(record, static_cast<std::int32_t>(record.samples.size()),
                                         DocumentForm::WithReadings));
    }
    return path;
}

QString Profile() {
    const QString path = Dir().filePath("truck.csv");
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("frequency_hz,psd_g2_per_hz\n5,0.01\n40,0.01\n100,0.001\n");
    }
    return path;
}

void RunCli(benchmark::State& state, const QStringList& args) {
    bench::RunCliProcess(state, QStringLiteral(QUIVER_CLI_PATH), args);
}

void BM_CliAnalyze(benchmark::State& state) {
    RunCli(state, {QStringLiteral("analyze"), Document()});
}
void BM_CliAssessWholeBody(benchmark::State& state) {
    RunCli(state, {QStringLiteral("assess"), Document(), QStringLiteral("--standard"),
                   QStringLiteral("wbv"), QStringLiteral("--exposure"), QStringLiteral("8")});
}
void BM_CliAssessMachine(benchmark::State& state) {
    RunCli(state, {QStringLiteral("assess"), Document(), QStringLiteral("--standard"),
                   QStringLiteral("machine"), QStringLiteral("--class"), QStringLiteral("II")});
}
void BM_CliAssessStructure(benchmark::State& state) {
    RunCli(state, {QStringLiteral("assess"), Document(), QStringLiteral("--standard"),
                   QStringLiteral("structure")});
}
void BM_CliAssessProfile(benchmark::State& state) {
    RunCli(state, {QStringLiteral("assess"), Document(), QStringLiteral("--standard"),
                   QStringLiteral("profile"), QStringLiteral("--profile"), Profile()});
}
BENCHMARK(BM_CliAnalyze)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAssessWholeBody)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAssessMachine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAssessStructure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliAssessProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
