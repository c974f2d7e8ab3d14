// The analysis report of a full logger memory (2,750,000 samples at 50 ms,
// with events) and of a 1,000-capture burst document with its waterfall, made
// in memory with every page; the PDF's size is the "bytes" counter. Run it
// under `taskset -c 0` for the one-core figure (see README.md).
#include "BenchRecords.h"
#include "analysis/AnalysisReport.h"
#include "document/QMDoc.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace quiver;

// 1,000 captures of 256 readings: tones of 25 and 60 Hz over noise, 2 s apart.
MeasurementRecord Bursts() {
    constexpr std::size_t kCaptures = 1000;
    MeasurementRecord r;
    r.header.rateCode = 0;
    r.header.sampleCount = static_cast<std::uint32_t>(kCaptures * 256);
    r.header.startYear = 2026;
    r.header.startMonth = 1;
    r.header.startDay = 2;
    std::uint64_t s = 1;
    for (std::size_t i = 0; i < kCaptures * 256; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const int noise = static_cast<int>((s >> 33) % 41) - 20;
        const double t = static_cast<double>(i % 256) / 256.0;
        const auto mg = [noise](double v) {
            return static_cast<std::int16_t>(std::lround((v + noise) / 4) * 4);
        };
        r.readings.push_back({mg(300 * std::sin(2 * M_PI * 25 * t)),
                              mg(120 * std::sin(2 * M_PI * 60 * t)), mg(1000)});
        r.samples.push_back(SampleOfReading(r.readings.back()));
    }
    return r;
}

void Report(benchmark::State& state, const MeasurementRecord& record) {
    CQMDoc doc;
    doc.ReplaceRecord(record);
    AnalysisReportOptions o;
    o.documentName = QStringLiteral("bench.Quiver");
    o.programVersion = "bench";
    AssessOptions machine;
    machine.standard = Standard::Machine;
    o.standards = {machine};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer out(&pdf);
        out.open(QIODevice::WriteOnly);
        QString error;
        if (!WriteAnalysisReport(out, doc.record(), doc.display(), o, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        bytes = pdf.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_ReportFullMemory(benchmark::State& state) {
    static const MeasurementRecord record = ThreeToneRecord();
    Report(state, record);
}
BENCHMARK(BM_ReportFullMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportBursts(benchmark::State& state) {
    static const MeasurementRecord record = Bursts();
    Report(state, record);
}
BENCHMARK(BM_ReportBursts)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
