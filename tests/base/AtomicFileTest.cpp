#include "base/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <new>

#include <sys/stat.h>

namespace quiver {
namespace {

const QByteArray kOld = "the old content\n";

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath("out.dat");
        ASSERT_TRUE(test::WriteAll(target, kOld));
    }

    QStringList Entries() const {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString target;
};

// A writer that streams `total` bytes in small pieces, as the report and the
// image writers do, and stops at the first failed write.
FileWriter Pieces(int total) {
    return [total](QIODevice& out) {
        const QByteArray piece(100, 'x');
        for (int done = 0; done < total; done += piece.size()) {
            if (out.write(piece) != piece.size()) {
                return false;
            }
        }
        return true;
    };
}

// Regression: a buffered write's last flush failed unseen, and the old file was
// replaced by a truncated one. The write that crosses the limit, in the middle
// or as the very last piece, fails with the system's reason.
TEST_F(AtomicFileTest, WritePastAFileSizeLimitKeepsTheOldFileAndGivesTheReason) {
    for (const int total : {5000, 1100}) {
        const test::ChildOutcome outcome = test::RunInChild(
            [&] {
                QString error;
                const bool written = WriteFileAtomically(target, Pieces(total), &error);
                return std::to_string(written) + "|" + error.toStdString();
            },
            test::ChildLimits{.fileSize = 1024});
        ASSERT_TRUE(outcome.exited);
        EXPECT_EQ(outcome.text, "0|Cannot write " + target.toStdString() + ": File too large.")
            << total;
        EXPECT_EQ(test::ReadAll(target), kOld);
        EXPECT_EQ(Entries(), QStringList{"out.dat"}) << "no temporary file is left";
    }
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndTheReasonAndLeaveNothingBehind) {
    const QString folder = dir.filePath("folder.dat");
    const QString fifo = dir.filePath("fifo.dat");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* what;
        QString path;
        FileWriter writer;
        QString reason;
    };
    const Case cases[] = {
        {"a writer that fails on its own", target, [](QIODevice&) { return false; },
         "its content could not be produced"},
        {"running out of memory", target,
         [](QIODevice& out) -> bool {
             out.write("partial");
             throw std::bad_alloc();
         },
         "Cannot allocate memory"},
        {"a folder in the file's place", folder, Pieces(10), "Is a directory"},
        {"a FIFO in the file's place", fifo, Pieces(10), "it is not a regular file"},
        {"a missing folder", dir.filePath("no/such/out.dat"), Pieces(10),
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(c.path, c.writer, &error)) << c.what;
        EXPECT_EQ(error, QStringLiteral("Cannot write %1: %2.").arg(c.path, c.reason)) << c.what;
        EXPECT_EQ(test::ReadAll(target), kOld) << c.what;
        EXPECT_EQ(Entries(), (QStringList{"fifo.dat", "folder.dat", "out.dat"})) << c.what;
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(AtomicFileTest, ReplacesALinksTargetKeepsThePermissionsAndTakesTheLongestName) {
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    const QString link = dir.filePath("link.dat");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(WriteFileAtomically(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::ReadAll(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), (QStringList{"link.dat", "out.dat"}));

    // 255 bytes, the most a name may have: the temporary name is shortened,
    // not within a character.
    const QString longest = QStringLiteral("x") + QString(127, QChar(0x00E9));
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    ASSERT_TRUE(WriteFileAtomically(dir.filePath(longest), QByteArray("long")));
    EXPECT_EQ(test::ReadAll(dir.filePath(longest)), "long");
    EXPECT_EQ(Entries().size(), 3);
}

TEST_F(AtomicFileTest, WrittenFileReplacesTheTargetOnlyOnCommit) {
    {
        CAtomicFile file(target);
        ASSERT_TRUE(file.Write(QByteArray("first")));
        EXPECT_EQ(test::ReadAll(target), kOld);
        EXPECT_EQ(Entries().size(), 2) << "the temporary file waits beside the target";
    } // dropped without Commit
    EXPECT_EQ(Entries(), QStringList{"out.dat"});
    EXPECT_EQ(test::ReadAll(target), kOld);

    CAtomicFile file(target);
    EXPECT_FALSE(file.Commit()) << "nothing was written";
    ASSERT_TRUE(file.Write(QByteArray("second")));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(test::ReadAll(target), "second");
    EXPECT_EQ(Entries(), QStringList{"out.dat"});
}

} // namespace
} // namespace quiver
