#include "support/CliRunner.h"

#include "document/DocumentFormat.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>

namespace quiver::test {

QString CliPath() {
    return QStringLiteral(QUIVER_CLI_PATH);
}

CliRun RunProgram(const QString& program, const QStringList& args, const ChildLimits& limits,
                  const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    ApplyLimits(process, limits);
    process.start(program, args);
    CliRun run;
    run.finished = process.waitForFinished(limits.timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    if (run.finished && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.stdoutBytes = process.readAllStandardOutput();
    run.out = QString::fromLocal8Bit(run.stdoutBytes);
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

CliRun RunCli(const QStringList& args, int timeoutMs, const QProcessEnvironment& environment) {
    ChildLimits limits;
    limits.timeoutMs = timeoutMs;
    return RunProgram(CliPath(), args, limits, environment);
}

bool WriteDocumentFile(const QString& path, const MeasurementRecord& record, std::int32_t shown) {
    if (shown < 0) {
        shown = static_cast<std::int32_t>(record.samples.size());
    }
    return WriteAll(path, WriteDocument(record, shown));
}

bool WriteSparseDocument(const QString& path, std::uint32_t samples) {
    // The tag (a length byte and its text), then the header, whose first four
    // bytes count the samples; the hole reads as zero samples, a zero real-time
    // flag and no free-fall texts.
    constexpr qsizetype kHeaderAt = sizeof(kDocumentTag);
    constexpr qsizetype kSamplesAt = kHeaderAt + 21;
    QByteArray head = WriteDocument(MakeRecord(5, {2024, 1, 2, 3, 4, 5}, {Sample{}}), 1);
    head.truncate(kSamplesAt);
    for (int k = 0; k < 4; ++k) {
        head[kHeaderAt + k] = static_cast<char>(samples >> (8 * k));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(head) == head.size() &&
           file.resize(kSamplesAt + static_cast<qint64>(samples) * 32 + 1);
}

QString CliDocumentTest::Document(const QString& name, const MeasurementRecord& record) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteDocumentFile(path, record));
    return path;
}

} // namespace quiver::test
