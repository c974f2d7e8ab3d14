// make_bench_record OUT [SAMPLES] [classic]: writes the benchmarks' three-tone
// record of SAMPLES samples at 50 ms (2,750,000 by default) to OUT, with its
// full-resolution readings unless "classic" is given; for whole-process
// measurements (time, peak memory) of sizes the in-process benchmarks do not
// build.
#include "BenchRecords.h"
#include "document/DocumentFormat.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUT [SAMPLES] [classic]\n", argv[0]);
        return 2;
    }
    const std::size_t count = argc >= 3 ? std::strtoull(argv[2], nullptr, 10) : quiver::kFullLogger;
    const bool classic = argc == 4 && std::strcmp(argv[3], "classic") == 0;
    const quiver::MeasurementRecord record = quiver::ThreeToneRecord(count);
    const QByteArray bytes = quiver::WriteDocument(record, static_cast<std::int32_t>(count),
                                                   classic ? quiver::DocumentForm::Classic
                                                           : quiver::DocumentForm::WithReadings);
    QString error;
    if (!quiver::SaveFileAtomically(QString::fromLocal8Bit(argv[1]), bytes, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
