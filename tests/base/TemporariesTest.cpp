#include "base/Temporaries.h"
#include "base/AtomicFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace quiver {
namespace {

// A process id that was just used and is free again.
long DeadProcessId() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

QStringList Entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(Temporaries, NamesTellTheOwnerAndTheSweepRemovesOnlyThoseOfDeadOwners) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray target = QFile::encodeName(dir.filePath("out.csv"));
    const QByteArray mine = OwnedTemporaryName(target);
    const QByteArray self = QByteArray::number(static_cast<qlonglong>(::getpid()));
    const QByteArray start = QByteArray::number(ProcessStartTicks(::getpid()));
    ASSERT_NE(start, "0");
    EXPECT_TRUE(mine.startsWith(QFile::encodeName(dir.path()) + "/.out.csv.quiverscope-" + self +
                                "-" + start + "-"))
        << mine.toStdString();
    EXPECT_TRUE(mine.endsWith("~"));

    const QByteArray dead = QByteArray::number(static_cast<qlonglong>(DeadProcessId()));
    const QByteArray reusedStart = QByteArray::number(ProcessStartTicks(::getpid()) + 1);
    struct Case {
        const char* name;
        bool removed;
    };
    const QByteArray deadName = ".out.csv.quiverscope-" + dead + "-12345-0a1b2c~";
    const QByteArray reusedName = ".out.csv.quiverscope-" + self + "-" + reusedStart + "-00ff00~";
    const QByteArray liveName = ".out.csv.quiverscope-" + self + "-" + start + "-abcdef~";
    const QByteArray keptName = ".out.csv.quiverscope-kept-" + dead + "-12345-123456~";
    const Case cases[] = {
        {deadName.constData(), true},
        {reusedName.constData(), true}, // the id is in use by a later process
        {liveName.constData(), false},
        {keptName.constData(), false},                 // maybe the only copy: reported, kept
        {".out.csv.0a1b2c~", false},                   // another program's (or an older run's) name
        {".other.csv.quiverscope-1-1-000000~", false}, // beside another target
        {".out.csv.quiverscope-x-1-000000~", false},
        {"out.csv", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::WriteAll(dir.filePath(c.name), "x"));
    }
    const QList<QByteArray> kept = SweepStaleTemporaries(target);
    EXPECT_EQ(kept, QList<QByteArray>{QFile::encodeName(dir.path()) + "/" + keptName});
    const QStringList left = Entries(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!left.contains(QString::fromLatin1(c.name)), c.removed);
    }

    // The folder-wide sweep (the store's folder at the window's start) takes
    // every target's stale temporaries.
    const QByteArray otherDead = ".PreMeasure.Quiver.quiverscope-" + dead + "-7-abcabc~";
    ASSERT_TRUE(test::WriteAll(dir.filePath(QString::fromLatin1(otherDead)), "x"));
    SweepStaleTemporaries(QFile::encodeName(dir.path()), true);
    EXPECT_FALSE(Entries(dir).contains(QString::fromLatin1(otherDead)));
    EXPECT_TRUE(Entries(dir).contains(QString::fromLatin1(liveName)));
}

TEST(Temporaries, AnAtomicWriteSweepsItsTargetFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("report.xls");
    const QByteArray dead = QByteArray::number(static_cast<qlonglong>(DeadProcessId()));
    const QString stale = dir.filePath(".report.xls.quiverscope-" + dead + "-99-fedcba~");
    ASSERT_TRUE(test::WriteAll(stale, "left by a killed run"));
    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, QByteArray("new\n"), &error)) << error.toStdString();
    EXPECT_EQ(Entries(dir), QStringList{"report.xls"});
}

TEST(Temporaries, ASignalDuringAWriteRemovesTheTemporaryAndKeepsTheOldFile) {
    // The window installs the same handlers: SIGTERM in the middle of a save.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("run.Quiver");
    ASSERT_TRUE(test::WriteAll(target, "old"));
    const test::ChildOutcome outcome = test::RunInChild(
        [&] {
            InstallInterruptCleanup("quiverscope-recorder");
            WriteFileAtomically(target, [](QIODevice& out) {
                out.write("half of the new document");
                ::raise(SIGTERM);
                return true;
            });
            return std::string("the signal did not end the write");
        },
        {});
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 143) << outcome.text;
    EXPECT_EQ(Entries(dir), QStringList{"run.Quiver"});
    EXPECT_EQ(test::ReadAll(target), "old");
}

} // namespace
} // namespace quiver
