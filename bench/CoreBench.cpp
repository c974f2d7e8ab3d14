// The measurement core's speed goals, each against its reference in the same run:
//  - opening a 2,750,000-sample document (88 MB) as the Open command does, summary
//    refresh included, against one bulk read of the file into fresh memory;
//  - the text report of 180,000 points against the same rows formatted with
//    snprintf field by field (and strftime for each time label);
//  - the 256-point FFT against FFTW's plan for the same complex transform.
#include "base/Fft.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Summary.h"
#include "reports/TextReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quiver {
namespace {

MeasurementRecord MakeRecord(std::size_t count, std::uint16_t rateCode) {
    MeasurementRecord r;
    r.header.sampleCount = static_cast<std::uint32_t>(count);
    r.header.rateCode = rateCode;
    r.header.startYear = 2026;
    r.header.startMonth = 3;
    r.header.startDay = 5;
    r.header.startHour = 10;
    r.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        r.samples[i] = {std::trunc(100 * std::sin(t / 50)) / 100,
                        std::trunc(100 * std::cos(t / 70)) / 100, 1.0, 1.41};
    }
    return r;
}

constexpr std::size_t kFullLogger = 2'750'000;

const QString& BigDocument() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath("full.Quiver");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write(WriteDocument(MakeRecord(kFullLogger, (50 << 2) | 0), 1));
        return p;
    }();
    return path;
}

void BM_RawBulkRead(benchmark::State& state) {
    const QString path = BigDocument();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const qint64 size = file.size();
        std::unique_ptr<char[]> memory(new char[static_cast<std::size_t>(size)]);
        benchmark::DoNotOptimize(file.read(memory.get(), size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_RawBulkRead)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
    const QString path = BigDocument();
    for (auto _ : state) {
        CQMDoc doc;
        ScriptedPrompts prompts;
        if (LoadDocumentFile(path, doc, prompts) != DocumentReadStatus::Ok) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(doc.display().summary.max[0].data());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

struct ReportInput {
    MeasurementRecord record;
    DisplayState state;
};

const ReportInput& Report180k() {
    static const ReportInput input = [] {
        ReportInput in{MakeRecord(180000, (1 << 2) | 1), {}};
        in.state.header = in.record.header;
        RefreshSummary(in.record, in.state);
        return in;
    }();
    return input;
}

void BM_TextReport180k(benchmark::State& state) {
    const ReportInput& in = Report180k();
    for (auto _ : state) {
        const std::string bytes = TextReportBytes(in.record, in.state);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_TextReport180k)->Unit(benchmark::kMillisecond);

// The reference: every field through snprintf, every label through localtime
// and strftime, appended row by row.
void BM_TextReport180kSnprintf(benchmark::State& state) {
    const ReportInput& in = Report180k();
    const auto& samples = in.record.samples;
    const std::int64_t n = in.state.shownCount;
    for (auto _ : state) {
        std::string out;
        char field[64];
        for (std::int64_t r = 1; r <= std::min<std::int64_t>(n, 60000); ++r) {
            for (std::int64_t p = r; p <= n; p += 60000) {
                const Sample& s = samples[static_cast<std::size_t>(p - 1)];
                std::snprintf(field, sizeof field, "%d", static_cast<int>(p));
                out += field;
                out += '\t';
                for (const double v : {s.x, s.y, s.z, s.vectorSum}) {
                    std::snprintf(field, sizeof field, "%.2f", v);
                    out += field;
                    out += '\t';
                }
                out += in.state.summary.unit;
                out += '\t';
                out += SampleTimeLabel(in.record, in.state, p - 1);
                out += " \t";
            }
            out += "\r\n";
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TextReport180kSnprintf)->Unit(benchmark::kMillisecond);

struct FftInput {
    double re[256];
    double im[256];
    FftInput() {
        for (int i = 0; i < 256; ++i) {
            re[i] = std::trunc(100 * std::sin(i * 0.3)) / 100;
            im[i] = 0.0;
        }
    }
};

void BM_Fft256(benchmark::State& state) {
    const FftInput input;
    double re[256], im[256], reOut[256], imOut[256];
    for (auto _ : state) {
        std::memcpy(re, input.re, sizeof re);
        std::memcpy(im, input.im, sizeof im);
        Fft(re, im, 256, 8, reOut, imOut, 0, 0);
        benchmark::DoNotOptimize(reOut);
        benchmark::DoNotOptimize(imOut);
    }
}
BENCHMARK(BM_Fft256);

void BM_Fftw256(benchmark::State& state) {
    const FftInput input;
    fftw_complex* in = fftw_alloc_complex(256);
    fftw_complex* out = fftw_alloc_complex(256);
    fftw_plan plan = fftw_plan_dft_1d(256, in, out, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            in[i][0] = input.re[i];
            in[i][1] = input.im[i];
        }
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
}
BENCHMARK(BM_Fftw256);

} // namespace
} // namespace quiver

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
