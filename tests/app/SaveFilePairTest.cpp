// Save writes a document and its report. Whichever of the two fails, and
// wherever it fails (a write at a full disk, or the report's rename after the
// document's), the old pair or the new pair is left, never a mixture, and no
// temporary or hidden file stays behind.
#include "app/DocumentFiles.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quiver {
namespace {

FileWriter Bytes(const QByteArray& bytes) {
    return [bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); };
}

QStringList FilesIn(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Regression: a buffered write whose failure at a full disk went unseen
// replaced an old document or report by a truncated one without a word.
TEST(SaveFilePair, FileThatHitsAFileSizeLimitFailsTheSaveAndKeepsBothOldFiles) {
    const QByteArray small(100, 's');
    const QByteArray large(5000, 'L');
    const struct {
        QByteArray document;
        QByteArray report;
        const char* failing;
    } cases[] = {{small, large, "run.xls"}, {large, small, "run.Quiver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        QTemporaryDir dir;
        const QString document = dir.filePath("run.Quiver");
        const QString report = dir.filePath("run.xls");
        ASSERT_TRUE(test::WriteAll(document, "old document"));
        ASSERT_TRUE(test::WriteAll(report, "old report"));
        const test::ChildOutcome outcome = test::RunInChild(
            [&] {
                QString error;
                const bool saved =
                    SaveFilePair(document, Bytes(c.document), report, Bytes(c.report), &error);
                return std::to_string(saved) + "|" + error.toStdString();
            },
            test::ChildLimits{.fileSize = 1024});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.text,
                  "0|Cannot write " + dir.filePath(c.failing).toStdString() + ": File too large.");
        EXPECT_EQ(test::ReadAll(document), "old document") << c.failing;
        EXPECT_EQ(test::ReadAll(report), "old report") << c.failing;
        EXPECT_EQ(FilesIn(dir), (QStringList{"run.Quiver", "run.xls"}))
            << "no temporary file is left";
    }
}

// Regression: the document was renamed into place before the report, so a
// failure of the report's rename left a new document beside the old report.
// The report's temporary file is taken away between the two renames, so that
// its rename fails; the old document comes back (or the new one goes where
// there was none).
TEST(SaveFilePair, FailedReportRenameBringsTheOldDocumentBack) {
    const struct {
        const char* what;
        bool oldDocument;
        bool oldReport;
        bool failSecondRename;
    } cases[] = {
        {"both old files, second rename fails", true, true, true},
        {"no old document, second rename fails", false, true, true},
        {"no old files, second rename fails", false, false, true},
        {"both old files, success", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString document = dir.filePath("run.Quiver");
        const QString report = dir.filePath("run.xls");
        if (c.oldDocument) {
            ASSERT_TRUE(test::WriteAll(document, "old document"));
        }
        if (c.oldReport) {
            ASSERT_TRUE(test::WriteAll(report, "old report"));
        }
        const QStringList before = FilesIn(dir);
        bool betweenRan = false;
        QString error;
        const bool saved =
            SaveFilePair(document, Bytes("new document"), report, Bytes("new report"), &error, [&] {
                betweenRan = true;
                // The new document is in place, the old one kept aside.
                EXPECT_EQ(test::ReadAll(document), "new document") << c.what;
                if (c.failSecondRename) {
                    for (const QString& name :
                         QDir(dir.path()).entryList({".run.xls.*~"}, QDir::Files | QDir::Hidden)) {
                        QFile::remove(dir.filePath(name));
                    }
                }
            });
        EXPECT_TRUE(betweenRan) << c.what;
        EXPECT_EQ(saved, !c.failSecondRename) << c.what;
        if (c.failSecondRename) {
            EXPECT_TRUE(error.startsWith("Cannot write " + report + ": ")) << error.toStdString();
            EXPECT_EQ(FilesIn(dir), before) << c.what;
            if (c.oldDocument) {
                EXPECT_EQ(test::ReadAll(document), "old document") << c.what;
            }
            if (c.oldReport) {
                EXPECT_EQ(test::ReadAll(report), "old report") << c.what;
            }
        } else {
            EXPECT_EQ(FilesIn(dir), (QStringList{"run.Quiver", "run.xls"})) << c.what;
            EXPECT_EQ(test::ReadAll(document), "new document") << c.what;
            EXPECT_EQ(test::ReadAll(report), "new report") << c.what;
        }
    }
}

TEST(SaveFilePair, AKeptCopyThatAKilledSaveLeftIsNamedAndNeverRemoved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString document = dir.filePath("run.Quiver");
    // A process id no process has now.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    const QString kept =
        dir.filePath(QStringLiteral(".run.Quiver.quiverscope-kept-%1-5-a0a0a0~").arg(child));
    ASSERT_TRUE(test::WriteAll(kept, "the only copy of the old document"));
    ASSERT_TRUE(SaveFilePair(document, Bytes("new document"), dir.filePath("run.xls"),
                             Bytes("new report"), nullptr));
    EXPECT_EQ(KeptCopiesLeftBeside(document), QStringList{QDir::toNativeSeparators(kept)});
    EXPECT_EQ(test::ReadAll(kept), "the only copy of the old document");
}

} // namespace
} // namespace quiver
