#pragma once
// Runs quiverscope-cli as its own program, and writes the documents it reads.
#include "document/MeasurementRecord.h"
#include "support/ChildProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace quiver::test {

struct CliRun {
    bool finished = false; // false when it did not start or outran the timeout
    int status = -1;       // the exit status; -1 unless it finished and exited normally
    QByteArray stdoutBytes;
    QString out; // standard output as text
    QString err; // standard error as text
};

// Runs the command-line tool with `args` in `environment` and waits at most
// `timeoutMs` for it to end.
CliRun RunCli(const QStringList& args, int timeoutMs = 60000,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The path of the command-line tool.
QString CliPath();
// Runs any program (the tool, or a wrapper that starts it) under `limits`.
CliRun
RunProgram(const QString& program, const QStringList& args, const ChildLimits& limits,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Writes `record` as a document of `shown` samples (all of them when negative);
// false when the file cannot be written.
bool WriteDocumentFile(const QString& path, const MeasurementRecord& record,
                       std::int32_t shown = -1);

// Writes a Normal document of `samples` zero samples whose sample block is a
// hole in the file: gigabytes long, a few KiB on the disk. False on failure.
bool WriteSparseDocument(const QString& path, std::uint32_t samples);

// A test that hands documents to the tool from its own temporary folder.
class CliDocumentTest : public ::testing::Test {
protected:
    // Writes `record` with all its samples as `name` in the folder; its path.
    QString Document(const QString& name, const MeasurementRecord& record);

    QTemporaryDir dir;
};

} // namespace quiver::test
