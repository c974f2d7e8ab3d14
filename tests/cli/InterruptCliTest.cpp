// Ctrl+C and SIGTERM while an output is being written: the temporary file goes,
// the old output stays, the status is 128 + the signal and one line says what
// was not written.
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace quiver {
namespace {

class InterruptCli : public test::CliDocumentTest {};

// The size of the hidden temporary file in `folder`, or -1 while there is none.
qint64 TemporarySize(const QString& folder) {
    const QFileInfoList hidden =
        QDir(folder).entryInfoList({QStringLiteral(".*~")}, QDir::Files | QDir::Hidden);
    return hidden.isEmpty() ? -1 : hidden.first().size();
}

TEST_F(InterruptCli, AnInterruptedOutputLeavesNoTemporaryAndTheOldFile) {
    std::vector<Sample> many(3000000, Sample{0.01, -0.02, 1.03, 1.04});
    const QString doc = Document("long.Quiver", test::MakeRecord(2, {2026, 1, 15, 9, 30, 0}, many));
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));

    struct Case {
        const char* command;
        int signal;
        qint64 writtenAtLeast; // 0: as soon as the temporary exists
    };
    const Case cases[] = {
        {"export", SIGINT, 0},       {"export", SIGTERM, 1 << 20}, {"report", SIGTERM, 0},
        {"report", SIGINT, 1 << 20}, {"dump", SIGINT, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " signal " + std::to_string(c.signal) + " after " +
                     std::to_string(c.writtenAtLeast));
        const QString out = folder + "/old.out";
        ASSERT_TRUE(test::WriteAll(out, "old\n"));
        QProcess cli;
        QStringList args{c.command, doc};
        if (c.writtenAtLeast >= 0) {
            args << out;
        } else {
            cli.setStandardOutputFile(QProcess::nullDevice());
        }
        cli.start(test::CliPath(), args);
        ASSERT_TRUE(cli.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        bool due = false;
        while (!due && cli.state() == QProcess::Running && waited.elapsed() < 30000) {
            due = c.writtenAtLeast < 0 ? waited.elapsed() > 100
                                       : TemporarySize(folder) >= c.writtenAtLeast;
            if (!due) {
                QThread::usleep(200);
            }
        }
        ASSERT_TRUE(due) << "the command ended before the moment came";
        ::kill(static_cast<pid_t>(cli.processId()), c.signal);
        ASSERT_TRUE(cli.waitForFinished(30000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 128 + c.signal);
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        if (c.writtenAtLeast >= 0) {
            EXPECT_EQ(err, "quiverscope-cli: interrupted; " + QFileInfo(out).absoluteFilePath() +
                               " was not written.\n");
        } else {
            EXPECT_EQ(err, "quiverscope-cli: interrupted; the output is incomplete.\n");
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.out"});
        EXPECT_EQ(test::ReadAll(out), "old\n");
    }
}

} // namespace
} // namespace quiver
