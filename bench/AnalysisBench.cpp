// The vibration analysis of a full logger memory (2,750,000 samples at 50 ms):
// the whole analysis as the analyze command runs it, with and without the
// full-resolution readings, and its parts (the axes built from the record, the
// statistics of one axis, the Welch estimate of one axis, one transform).
#include "BenchRecords.h"
#include "analysis/Analysis.h"
#include "analysis/RealFft.h"
#include "analysis/Welch.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <complex>

namespace quiver {
namespace {

constexpr double kInterval = 0.05;

const MeasurementRecord& FullRecord(bool readings) {
    static const MeasurementRecord withReadings = ThreeToneRecord();
    static const MeasurementRecord withoutReadings = [] {
        MeasurementRecord r = withReadings;
        r.readings.clear();
        return r;
    }();
    return readings ? withReadings : withoutReadings;
}

void BM_AnalyzeRecord(benchmark::State& state) {
    const MeasurementRecord& record = FullRecord(state.range(0) != 0);
    AnalysisOptions options;
    options.window = static_cast<WindowKind>(state.range(1));
    for (auto _ : state) {
        AnalysisResult r;
        if (AnalyzeRecord(record, kInterval, options, r) != AnalysisStatus::Ok) {
            state.SkipWithError("analysis failed");
        }
        benchmark::DoNotOptimize(r.psd[0].data());
    }
    state.SetLabel(std::string(state.range(0) != 0 ? "readings, " : "samples, ") +
                   std::string(WindowName(options.window)));
}
BENCHMARK(BM_AnalyzeRecord)
    ->Args({0, static_cast<int>(WindowKind::Hann)})
    ->Args({1, static_cast<int>(WindowKind::Hann)})
    ->Args({1, static_cast<int>(WindowKind::FlatTop)})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Opening the document as the Open command does, with and without the readings
// block (whose check reads and converts every reading).
void BM_OpenDocument(benchmark::State& state) {
    static QTemporaryDir dir;
    const bool readings = state.range(0) != 0;
    const QString path = dir.filePath(readings ? "readings.Quiver" : "classic.Quiver");
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(WriteDocument(FullRecord(readings), 1));
    }
    for (auto _ : state) {
        CQMDoc doc;
        ScriptedPrompts prompts;
        if (LoadDocumentFile(path, doc, prompts) != DocumentReadStatus::Ok ||
            doc.record().readings.empty() == readings) {
            state.SkipWithError("load failed");
        }
    }
    state.SetLabel(readings ? "with readings" : "classic");
}
BENCHMARK(BM_OpenDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One axis built from the readings, or a view of the samples.
void BM_AxisSeries(benchmark::State& state) {
    const MeasurementRecord& record = FullRecord(state.range(0) != 0);
    for (auto _ : state) {
        const AxisSeries s = AxisSeriesOf(record, 0);
        benchmark::DoNotOptimize(s.values);
    }
}
BENCHMARK(BM_AxisSeries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range(0): 1 for the axis built from the readings, 4 for the view of the samples.
void BM_AxisStatistics(benchmark::State& state) {
    const AxisSeries s = AxisSeriesOf(FullRecord(state.range(0) == 1), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeAxisStatistics(s.values, s.size, s.stride));
    }
}
BENCHMARK(BM_AxisStatistics)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_WelchOneAxis(benchmark::State& state) {
    const AxisSeries s = AxisSeriesOf(FullRecord(true), 0);
    const auto segment = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        const WelchResult w = Welch(s.values, s.size, {20.0, segment, segment / 2});
        benchmark::DoNotOptimize(w.density.data());
    }
}
BENCHMARK(BM_WelchOneAxis)->Arg(256)->Arg(4096)->Arg(65521)->Unit(benchmark::kMillisecond);

void BM_RealFft(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    RealFft fft(n);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::sin(0.1 * static_cast<double>(i));
    }
    std::vector<std::complex<double>> out(fft.bins());
    for (auto _ : state) {
        fft.Forward(x.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RealFft)->Arg(256)->Arg(257)->Arg(4096)->Arg(65521)->Arg(65536);

// The same real transforms with FFTW (its real-to-complex plans, measured),
// the fastest library at hand, as the mark to compare with; bench only.
void BM_FftwRealFft(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (int i = 0; i < n; ++i) {
        in[i] = std::sin(0.1 * static_cast<double>(i));
    }
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_FftwRealFft)->Arg(256)->Arg(4096)->Arg(65536);

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
