// Inputs a command cannot use, given to the tool. Regression: a FIFO without a
// writer blocked the tool for ever and one with content was "empty"; a 4 GiB
// document (a few KiB on the disk) loaded into several GiB, and under a memory
// limit `summary` died of an uncaught std::bad_alloc. Each now exits 2 at once
// with a sentence naming the file.
#include "support/ChildProcess.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiver {
namespace {

using test::CliRun;

// Enough for the tool with a small document, far from enough for the 512 MiB
// of samples of the largest document allowed.
constexpr rlim_t kAddressSpace = 448u << 20;

class HostileInputCliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    static CliRun Run(const QStringList& args, rlim_t addressSpace = RLIM_INFINITY) {
        test::ChildLimits limits;
        limits.addressSpace = addressSpace;
        limits.timeoutMs = 20000;
        return test::RunProgram(test::CliPath(), args, limits);
    }

    QTemporaryDir dir;
};

TEST_F(HostileInputCliTest, FifoOrDeviceAsADocumentExitsTwoWithoutWaiting) {
    const QString lonely = Path("no-writer.Quiver");
    const QString fed = Path("with-content.Quiver");
    ASSERT_EQ(mkfifo(QFile::encodeName(lonely).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(QFile::encodeName(fed).constData(), 0600), 0);
    const int writer = ::open(QFile::encodeName(fed).constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "\x14Quiverscope Recorder", 21), 21);

    for (const QString& path : {lonely, fed, QStringLiteral("/dev/null")}) {
        for (const QStringList& args :
             {QStringList{"summary", path}, QStringList{"report", path, Path("out.xls")},
              QStringList{"render", path, Path("out.png")}}) {
            const CliRun r = Run(args);
            ASSERT_TRUE(r.finished) << "hangs: " << args.join(' ').toStdString();
            EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
            EXPECT_TRUE(
                r.err.contains(QStringLiteral("The file %1 is not a regular file.").arg(path)))
                << r.err.toStdString();
        }
    }
    ::close(writer);
    EXPECT_FALSE(QFileInfo::exists(Path("out.xls")));
    EXPECT_FALSE(QFileInfo::exists(Path("out.png")));
}

TEST_F(HostileInputCliTest, OutputOverAFifoIsRefusedAndTheFifoStays) {
    const QString doc = Path("doc.Quiver");
    ASSERT_TRUE(test::WriteDocumentFile(
        doc, test::MakeRecord(5, {2024, 1, 1, 0, 0, 0}, {{1, 2, 3, 4}, {2, 3, 4, 5}})));
    const QString fifo = Path("report.xls");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const CliRun r = Run({"report", doc, fifo});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Cannot write %1: it is not a regular file.").arg(fifo)))
        << r.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Regression: an OUT naming the input document overwrote it with the output
// and exited 0. Every spelling of the document's own file is refused before
// anything is read or written; a second copy of it is not the input.
TEST_F(HostileInputCliTest, OutputThatIsTheInputDocumentIsRefused) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const QString doc = Path("doc.Quiver");
    ASSERT_TRUE(test::WriteDocumentFile(
        doc, test::MakeRecord(5, {2024, 1, 1, 0, 0, 0}, {{1, 2, 3, 4}, {2, 3, 4, 5}})));
    const QByteArray original = test::ReadAll(doc);
    ASSERT_EQ(::symlink("doc.Quiver", QFile::encodeName(Path("symlink")).constData()), 0);
    ASSERT_EQ(
        ::link(QFile::encodeName(doc).constData(), QFile::encodeName(Path("hardlink")).constData()),
        0);
    const QString outs[] = {doc, Path("sub/../doc.Quiver"), Path("symlink"), Path("hardlink")};
    const QStringList commands[] = {{"report"}, {"render"}, {"print", "--kind", "graph"}};
    for (const QStringList& command : commands) {
        for (const QString& out : outs) {
            const QStringList args = QStringList{command[0], doc, out} + command.mid(1);
            const CliRun r = Run(args);
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.err.contains(
                QStringLiteral("quiverscope-cli %1: OUT is the input document\n").arg(command[0])))
                << r.err.toStdString();
        }
        EXPECT_EQ(test::ReadAll(doc), original) << command[0].toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"doc.Quiver", "hardlink", "symlink"}));

    // A copy is another file: written over as asked.
    const QString copy = Path("copy.Quiver");
    ASSERT_TRUE(QFile::copy(doc, copy));
    const CliRun r = Run({"report", doc, copy});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_NE(test::ReadAll(copy), original);
}

TEST_F(HostileInputCliTest, DocumentClaimingMoreSamplesThanAnyMeasurementIsRefused) {
    const QString huge = Path("huge.Quiver");
    ASSERT_TRUE(test::WriteSparseDocument(huge, 134'217'728)); // 4 GiB of zero samples
    // Under the memory limit too: nothing is allocated for the samples.
    const rlim_t limit = test::kAddressSanitizer ? RLIM_INFINITY : kAddressSpace;
    for (const char* command : {"summary", "dump"}) {
        const CliRun r = Run({command, huge}, limit);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("quiverscope-cli: The file %1 holds more than 16777216 samples.\n")
                .arg(huge)))
            << r.err.toStdString();
    }
}

TEST_F(HostileInputCliTest, RunningOutOfMemoryExitsTwoInsteadOfAborting) {
    if (test::kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
    }
    const QString small = Path("small.Quiver");
    const QString largest = Path("largest.Quiver");
    const QString half = Path("half.Quiver");
    ASSERT_TRUE(test::WriteDocumentFile(
        small, test::MakeRecord(5, {2024, 1, 1, 0, 0, 0}, {{1, 2, 3, 4}, {2, 3, 4, 5}})));
    ASSERT_TRUE(test::WriteSparseDocument(largest, 16'777'216));
    // 192 MiB of samples load, with room left for the program's threads; their
    // report, held whole (about 800 MB), would not fit beside them.
    ASSERT_TRUE(test::WriteSparseDocument(half, 6'291'456));
    const QString out = Path("half.xls");
    struct Case {
        QStringList args;
        int status;
        QString message;
    };
    const Case cases[] = {
        {{"summary", small}, 0, {}},
        {{"summary", largest},
         2,
         QStringLiteral("quiverscope-cli: The file %1 is too large for the memory available.\n")
             .arg(largest)},
        // The report is streamed into its file: it needs no room beside them.
        {{"report", half, out}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = Run(c.args, kAddressSpace);
        ASSERT_TRUE(r.finished) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"half.Quiver", "half.xls", "largest.Quiver", "small.Quiver"}))
        << "no temporary file";
}

} // namespace
} // namespace quiver
