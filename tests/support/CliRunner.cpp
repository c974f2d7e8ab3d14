#include "support/CliRunner.h"

#include "document/DocumentFormat.h"
#include "support/TestSupport.h"

#include <QProcess>

namespace quiver::test {

CliRun RunCli(const QStringList& args, int timeoutMs, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUIVER_CLI_PATH), args);
    CliRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (run.finished && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.stdoutBytes = process.readAllStandardOutput();
    run.out = QString::fromLocal8Bit(run.stdoutBytes);
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

bool WriteDocumentFile(const QString& path, const MeasurementRecord& record, std::int32_t shown) {
    if (shown < 0) {
        shown = static_cast<std::int32_t>(record.samples.size());
    }
    return WriteAll(path, WriteDocument(record, shown));
}

QString CliDocumentTest::Document(const QString& name, const MeasurementRecord& record) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteDocumentFile(path, record));
    return path;
}

} // namespace quiver::test
