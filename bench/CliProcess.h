#pragma once
// Runs quiverscope-cli as a whole process once per benchmark iteration (start,
// load, work, output, exit), as a user runs it; a failed run ends the
// benchmark with an error.
#include <QProcess>
#include <QString>
#include <QStringList>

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

} // namespace quiver::bench
