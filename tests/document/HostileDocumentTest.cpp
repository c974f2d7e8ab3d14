// Files that are no documents one can load: a FIFO (with or without a
// writer), a device, a folder, a file claiming more samples than any
// measurement has, a load that runs out of memory. Regression: a FIFO without
// a writer blocked the open for ever, and a huge document ended the program
// with an uncaught std::bad_alloc. Each is now a failed load with a sentence
// naming the file, and the current record stays. Loads run in a child process
// with a timeout, so that a hang fails the test instead of stalling it.
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "support/ChildProcess.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiver {
namespace {

MeasurementRecord Current() {
    return test::MakeRecord(5, {2024, 6, 7, 8, 9, 10}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 2, 3}});
}

class HostileDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        doc.ReplaceRecord(Current());
    }

    // Loads `path` in a child process: the status, the error text, the number
    // of samples the document then holds, and the messages shown.
    std::string LoadInChild(const QString& path, test::ChildLimits limits = {}) {
        limits.timeoutMs = 10000;
        const test::ChildOutcome outcome = test::RunInChild(
            [&] {
                QString error;
                const DocumentReadStatus status = LoadDocumentFile(path, doc, prompts, &error);
                return std::to_string(static_cast<int>(status)) + "|" + error.toStdString() + "|" +
                       std::to_string(doc.record().samples.size()) + "|" +
                       prompts.Messages().join(';').toStdString();
            },
            limits);
        EXPECT_TRUE(outcome.exited) << "the load did not end: " << path.toStdString();
        return outcome.text;
    }

    static std::string Expected(DocumentReadStatus status, const QString& error) {
        return std::to_string(static_cast<int>(status)) + "|" + error.toStdString() + "|3|";
    }

    QTemporaryDir dir;
    CQMDoc doc;
    ScriptedPrompts prompts;
};

TEST_F(HostileDocumentTest, FifoDeviceAndFolderAreRefusedWithoutWaitingForAWriter) {
    const QString lonely = dir.filePath("no-writer.Quiver");
    const QString fed = dir.filePath("with-content.Quiver");
    const QString folder = dir.filePath("folder.Quiver");
    ASSERT_EQ(mkfifo(QFile::encodeName(lonely).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(fed).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    // A FIFO that holds a whole document, its writer still open.
    const int writer = ::open(QFile::encodeName(fed).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const QByteArray bytes = WriteDocument(Current(), 3);
    ASSERT_EQ(::write(writer, bytes.constData(), static_cast<std::size_t>(bytes.size())),
              bytes.size());

    for (const QString& path : {lonely, fed, QStringLiteral("/dev/null"), folder}) {
        EXPECT_EQ(LoadInChild(path),
                  Expected(DocumentReadStatus::IoError,
                           QStringLiteral("The file %1 is not a regular file.").arg(path)));
    }
    ::close(writer);
}

TEST_F(HostileDocumentTest, StoreReplacedByAFifoIsNeitherReadNorReplaced) {
    const QString store = dir.filePath("PreMeasure.Quiver");
    ASSERT_EQ(mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    const test::ChildOutcome outcome = test::RunInChild(
        [&] {
            const bool loaded = LoadPreviousMeasurementAt(doc, prompts, store);
            const bool stored = StorePreviousMeasurementAt(doc, store);
            return std::to_string(loaded) + std::to_string(stored) +
                   std::to_string(doc.record().samples.size()) +
                   std::to_string(prompts.Messages().size());
        },
        test::ChildLimits{.timeoutMs = 10000});
    ASSERT_TRUE(outcome.exited) << "the store's load did not end";
    EXPECT_EQ(outcome.text, "0030") << "both fail silently and the record stays";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"PreMeasure.Quiver"});
}

TEST_F(HostileDocumentTest, MoreSamplesThanAnyMeasurementIsRefusedBeforeAllocating) {
    // 134 million zero samples: 4 GiB on paper.
    const QString huge = dir.filePath("huge.Quiver");
    ASSERT_TRUE(test::WriteSparseDocument(huge, 134'217'728));
    QString error;
    EXPECT_EQ(LoadDocumentFile(huge, doc, prompts, &error), DocumentReadStatus::TooLarge);
    EXPECT_EQ(error, QStringLiteral("The file %1 holds more than 16777216 samples.").arg(huge));
    EXPECT_EQ(doc.record().samples, Current().samples);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(HostileDocumentTest, LoadThatRunsOutOfMemoryFailsAndKeepsTheRecord) {
    if (test::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    }
    // The largest document allowed (512 MiB of samples), under a limit of 128
    // MiB above what the test program uses already.
    const QString largest = dir.filePath("largest.Quiver");
    ASSERT_TRUE(test::WriteSparseDocument(largest, kMaxDocumentSamples));
    const test::ChildOutcome outcome = test::RunInChild(
        [&] {
            QFile status(QStringLiteral("/proc/self/status"));
            status.open(QIODevice::ReadOnly);
            const QByteArray text = status.readAll();
            const qsizetype at = text.indexOf("VmSize:");
            const rlim_t used = text.mid(at + 7, text.indexOf('\n', at) - at - 7)
                                    .replace("kB", "")
                                    .trimmed()
                                    .toULongLong() *
                                1024;
            const rlimit limit{used + (128u << 20), used + (128u << 20)};
            setrlimit(RLIMIT_AS, &limit);
            QString error;
            const DocumentReadStatus result = LoadDocumentFile(largest, doc, prompts, &error);
            return std::to_string(static_cast<int>(result)) + "|" + error.toStdString() + "|" +
                   std::to_string(doc.record().samples.size()) + "|";
        },
        test::ChildLimits{.timeoutMs = 60000});
    ASSERT_TRUE(outcome.exited) << "the load aborted";
    EXPECT_EQ(
        outcome.text,
        Expected(
            DocumentReadStatus::TooLarge,
            QStringLiteral("The file %1 is too large for the memory available.").arg(largest)));
}

} // namespace
} // namespace quiver
