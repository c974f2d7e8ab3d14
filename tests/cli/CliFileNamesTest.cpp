// File names that are not UTF-8: the tool opens and writes them under their
// own bytes, and writes them into its tables and JSON as valid UTF-8 with each
// undecodable byte as \xNN.
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace quiver {
namespace {

class CliFileNames : public test::CliDocumentTest {
protected:
    // QTemporaryDir cannot remove names that are not UTF-8; the shell can.
    void TearDown() override { Bash("rm -f -- *"); }

    // Runs `script` in bash in the test's folder, in the C locale, with $CLI
    // the tool: the script's printf makes the bytes of the names, as a shell
    // user would.
    test::CliRun Bash(const QString& script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C");
        env.insert("CLI", test::CliPath());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("bash", {"-c", script});
        test::CliRun r;
        r.finished = p.waitForFinished(60000);
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.stdoutBytes = p.readAllStandardOutput();
        r.out = QString::fromUtf8(r.stdoutBytes);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    bool Exists(const QByteArray& name) {
        struct stat st {};
        return ::stat((dir.path().toUtf8() + "/" + name).constData(), &st) == 0;
    }
};

bool IsValidUtf8(const QByteArray& bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

TEST_F(CliFileNames, InputsAndOutputsKeepTheirBytes) {
    Document("in.Quiver", test::MakeRecord(0, {2026, 1, 15, 9, 30, 0},
                                           std::vector<Sample>(256, Sample{0.5, 0.25, 1, 1.1})));
    ASSERT_EQ(Bash("mv in.Quiver \"$(printf 'lat\\351.Quiver')\"").status, 0);
    const QString in = "\"$(printf 'lat\\351.Quiver')\"";
    const struct {
        QString command;
        QByteArray written; // the file it writes, when it writes one
    } cases[] = {
        {"export " + in + " \"$(printf 'out\\351.csv')\"", "out\xe9.csv"},
        {"export " + in + " \"$(printf 'g\\351.svg')\" --format svg", "g\xe9.svg"},
        {"render " + in + " \"$(printf 'p\\351.png')\"", "p\xe9.png"},
        {"print " + in + " \"$(printf 'p\\351.pdf')\" --kind list", "p\xe9.pdf"},
        {"report " + in + " \"$(printf 'r\\351.xls')\"", "r\xe9.xls"},
        {"summary " + in, {}},
        {"summary --frequency " + in, {}},
        {"dump " + in, {}},
        {"list " + in, {}},
        {"spectrum " + in, {}},
        {"analyze " + in, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const test::CliRun r = Bash("\"$CLI\" " + c.command);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(IsValidUtf8(r.stdoutBytes));
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(Exists(c.written));
        }
    }
    EXPECT_FALSE(Exists("out\xef\xbf\xbd.csv")) << "no name with a replacement character";

    const test::CliRun json = Bash("\"$CLI\" summary --format json " + in);
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(json.stdoutBytes).array();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()["file"].toString(), "lat\\xe9.Quiver");
    const test::CliRun csv = Bash("\"$CLI\" summary --format csv " + in);
    EXPECT_TRUE(csv.out.section('\n', 1, 1).startsWith("lat\\xe9.Quiver,,2026-01-15T"))
        << csv.out.toStdString();
    const test::CliRun analyze = Bash("\"$CLI\" analyze --format json " + in);
    EXPECT_EQ(QJsonDocument::fromJson(analyze.stdoutBytes).object()["file"].toString(),
              "lat\\xe9.Quiver");
}

TEST_F(CliFileNames, MessagesNameTheFileWithItsBytesEscaped) {
    const test::CliRun missing = Bash("\"$CLI\" summary \"$(printf 'miss\\351.Quiver')\"");
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains("miss\\xe9.Quiver: No such file or directory."))
        << missing.err.toStdString();
    const test::CliRun rows =
        Bash("\"$CLI\" summary --format json \"$(printf 'miss\\351.Quiver')\"");
    EXPECT_EQ(rows.status, 2);
    EXPECT_TRUE(IsValidUtf8(rows.stdoutBytes));
    const QJsonObject row = QJsonDocument::fromJson(rows.stdoutBytes).array()[0].toObject();
    EXPECT_EQ(row["file"].toString(), "miss\\xe9.Quiver");
    EXPECT_TRUE(row["error"].toString().contains("miss\\xe9.Quiver"));
}

} // namespace
} // namespace quiver
