// OUT "-" is standard output for every command that writes a file, and a
// standard output that cannot be written is told, with exit status 2.
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quiver {
namespace {

class CliStdout : public test::CliDocumentTest {
protected:
    QString Spectral() {
        std::vector<Sample> samples(256);
        for (int i = 0; i < 256; ++i) {
            samples[i] = {(i % 50) / 100.0, -(i % 7) / 100.0, 1.0, 1.0 + (i % 3) / 100.0};
        }
        return Document("spectral.Quiver",
                        test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, std::move(samples)));
    }
};

TEST_F(CliStdout, RenderAndPrintDashWriteTheFilesBytesToStandardOutput) {
    const QString doc = Spectral();
    const struct {
        QStringList args; // OUT is the second positional argument
        const char* magic;
    } cases[] = {
        {{"render", doc, "OUT", "--size", "640x480"}, "\x89PNG"},
        {{"print", doc, "OUT", "--kind", "list"}, "%PDF-"},
        {{"report", doc, "OUT"}, " "},
        {{"export", doc, "OUT"}, "# units=g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList toFile = c.args;
        toFile[2] = dir.filePath("out.bin");
        QStringList toStdout = c.args;
        toStdout[2] = "-";
        const test::CliRun file = test::RunCli(toFile);
        const test::CliRun piped = test::RunCli(toStdout);
        ASSERT_EQ(file.status, 0) << file.err.toStdString();
        ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
        EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
        EXPECT_FALSE(QFile::exists("-"));
        const QByteArray written = test::ReadAll(dir.filePath("out.bin"));
        EXPECT_TRUE(piped.stdoutBytes.startsWith(c.magic));
        // A PDF holds the second it was made in; everything else is the same.
        const QRegularExpression date("/CreationDate \\([^)]*\\)");
        EXPECT_EQ(QString::fromLatin1(piped.stdoutBytes).remove(date),
                  QString::fromLatin1(written).remove(date));
    }
}

TEST_F(CliStdout, AFullStandardOutputExitsTwoWithTheReason) {
    const QString doc = Spectral();
    const QStringList commands[] = {
        {"dump", doc},
        {"dump", doc, "--format", "json"},
        {"summary", doc},
        {"summary", "--format", "json", doc},
        {"summary", "--format", "csv", doc},
        {"report", doc, "-"},
        {"spectrum", doc},
        {"list", doc},
        {"export", doc, "-"},
        {"analyze", doc},
        {"analyze", doc, "--format", "json"},
        {"render", doc, "-"},
        {"print", doc, "-", "--kind", "graph"},
        {"--help"},
        {"dump", "--help"},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.setStandardOutputFile("/dev/full");
        p.start(test::CliPath(), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 2) << err.toStdString();
        EXPECT_EQ(err, "quiverscope-cli: Cannot write standard output: No space left on "
                       "device.\n")
            << "the one message, nothing besides";
    }
}

} // namespace
} // namespace quiver
