#pragma once
// Runs quiverscope-cli as a whole process once per benchmark iteration (start,
// load, work, output, exit), as a user runs it; a failed run ends the
// benchmark with an error.
#include "BenchRecords.h"
#include "document/DocumentFormat.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace quiver::bench {

inline void RunCliProcess(benchmark::State& state, const QString& program,
                          const QStringList& args) {
    for (auto _ : state) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("the command failed");
        }
    }
}

// The three-tone record of a full logger memory saved once in each form, with
// the readings block or classic; its path.
inline QString ThreeToneDocument(bool readings) {
    static QTemporaryDir dir;
    static const MeasurementRecord record = ThreeToneRecord();
    const QString path = dir.filePath(readings ? "readings.Quiver" : "classic.Quiver");
    if (!QFile::exists(path)) {
        SaveFileAtomically(
            path, WriteDocument(record, static_cast<std::int32_t>(kFullLogger),
                                readings ? DocumentForm::WithReadings : DocumentForm::Classic));
    }
    return path;
}

} // namespace quiver::bench
