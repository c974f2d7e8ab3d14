// The CSV export of a full logger memory (2,750,000 samples) against the text
// report of the same record, both written to a file as the commands write
// them, and the heap the export needs beyond the loaded document: the peak of
// the bytes allocated during one export, less those allocated before it.
#include "BenchRecords.h"
#include "base/AtomicFile.h"
#include "document/Summary.h"
#include "reports/Export.h"
#include "reports/TextReport.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Every allocation of the program is counted: the bytes in use and their peak.
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void* Allocate(std::size_t n) {
    void* p = std::malloc(n + sizeof(std::max_align_t));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(p) = n;
    const std::size_t now = inUse.fetch_add(n) + n;
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(p) + sizeof(std::max_align_t);
}

void Release(void* q) {
    if (q == nullptr) {
        return;
    }
    void* p = static_cast<char*>(q) - sizeof(std::max_align_t);
    inUse.fetch_sub(*static_cast<std::size_t*>(p));
    std::free(p);
}

} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p);
}

namespace quiver {
namespace {

struct Loaded {
    MeasurementRecord record;
    DisplayState state;
};

// A download of 2,750,000 samples at 50 ms, as Open leaves it.
const Loaded& FullRecord() {
    static const Loaded loaded = [] {
        Loaded in;
        in.record = SineRecord();
        const MeasurementRecord& r = in.record;
        in.state.header = r.header;
        RefreshSummary(r, in.state);
        return in;
    }();
    return loaded;
}

// The same download with the logger's full-resolution readings (milli-g,
// multiples of 4), as a download now keeps them.
const Loaded& FullRecordWithReadings() {
    static const Loaded loaded = [] {
        Loaded in = FullRecord();
        in.record.readings.resize(kFullLogger);
        for (std::size_t i = 0; i < kFullLogger; ++i) {
            const double t = static_cast<double>(i);
            in.record.readings[i] = {
                static_cast<std::int16_t>(4 * std::lround(250 * std::sin(t / 50))),
                static_cast<std::int16_t>(4 * std::lround(250 * std::cos(t / 70))), 1000};
        }
        return in;
    }();
    return loaded;
}

QString OutPath(const char* name) {
    static QTemporaryDir dir;
    return dir.filePath(name);
}

void BM_TextReportFile2750k(benchmark::State& state) {
    const Loaded& in = FullRecord();
    const QString path = OutPath("report.xls");
    for (auto _ : state) {
        // As `report FILE OUT` writes it: streamed into the temporary file.
        if (!WriteFileAtomically(path, [&in](QIODevice& out) {
                return WriteTextReport(out, in.record, in.state);
            })) {
            state.SkipWithError("write failed");
        }
    }
}
BENCHMARK(BM_TextReportFile2750k)->Unit(benchmark::kMillisecond);

void ExportCsv(benchmark::State& state, const Loaded& in) {
    const QString path = OutPath("samples.csv");
    std::size_t above = 0;
    for (auto _ : state) {
        const std::size_t before = inUse.load();
        peak.store(before);
        const bool saved = WriteFileAtomically(path, [&](QIODevice& out) {
            return WriteSamplesCsv(in.record, in.state, ExportUnit::G, 0,
                                   static_cast<std::int64_t>(kFullLogger) - 1, DeviceWriter(out));
        });
        if (!saved) {
            state.SkipWithError("write failed");
        }
        above = std::max(above, peak.load() - before);
    }
    state.counters["peak_heap_above_document_bytes"] = static_cast<double>(above);
}
void BM_ExportCsvFile2750k(benchmark::State& state) {
    ExportCsv(state, FullRecord());
}
BENCHMARK(BM_ExportCsvFile2750k)->Unit(benchmark::kMillisecond);

void BM_ExportCsvFile2750kReadings(benchmark::State& state) {
    ExportCsv(state, FullRecordWithReadings());
}
BENCHMARK(BM_ExportCsvFile2750kReadings)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quiver

BENCHMARK_MAIN();
