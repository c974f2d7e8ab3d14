// Regression: on a full disk every output was replaced by a truncated or empty
// file and the command exited 0 (a buffered write's failure went unseen). Each
// output of the tool is written over an older file on a disk that fills up:
// under a file-size limit (runs anywhere, "File too large") and on a full 64 KiB
// tmpfs mounted in a private mount namespace ("No space left on device"), where
// mounting is allowed. The command must exit 2 naming the file and the
// system's reason, every old file must stay byte for byte, and no temporary
// file may be left. The same cases without a limit show that they write.
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace quiver {
namespace {

using test::CliRun;

enum class Disk { Unlimited, FileSizeLimit, FullTmpfs };

// Every output below is larger than this.
constexpr rlim_t kFileSizeLimit = 512;

const QString kStore = QStringLiteral("data/QuiverscopeRecorder/PreMeasure.Quiver");
const QString kSettings = QStringLiteral("config/QuiverscopeRecorder/QUIVERSCOPERECORDER.ini");

QByteArray SettingsWithUserLines() {
    QByteArray text = "[LOGGERInfo]\nLOGGERINFOR1=200\n\n[Kept by the user]\n";
    for (int i = 0; i < 40; ++i) {
        text += "note" + QByteArray::number(i) + "=written by hand, never to be lost\n";
    }
    return text;
}

struct OutputCase {
    const char* name;
    // An argument that starts with "<OUT>/" names a file in the folder written
    // to, "<IN>/" one in the folder of inputs. Only that start is replaced, once,
    // so that the temporary folders' random names never meet a placeholder.
    QStringList args;
    // The files there before the run (relative to OUT); the first is the one
    // the message names.
    QStringList oldFiles;
};

const OutputCase kCases[] = {
    {"LiveDocumentAndStore",
     {"live", "<OUT>/run.Quiver", "--points", "40", "--rate-index", "0", "--simulate"},
     {"run.Quiver", kStore}},
    {"SpectralDocumentAndStore",
     {"spectral", "<OUT>/run.Quiver", "--simulate"},
     {"run.Quiver", kStore}},
    {"DownloadDocumentAndStore",
     {"download", "<OUT>/run.Quiver", "--simulate"},
     {"run.Quiver", kStore}},
    {"SettingsWithUserLines",
     {"setup", "--unit", "s", "--rate", "2", "--mode", "motion", "--thresholds", "2,2,3",
      "--simulate"},
     {kSettings}},
    {"Report", {"report", "<IN>/doc.Quiver", "<OUT>/report.xls"}, {"report.xls"}},
    {"GraphPdf", {"print", "<IN>/doc.Quiver", "<OUT>/graph.pdf", "--kind", "graph"}, {"graph.pdf"}},
    {"RenderPng", {"render", "<IN>/doc.Quiver", "<OUT>/graph.png"}, {"graph.png"}},
};

// For the test names CTest shows.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(Disk disk, std::ostream* os) {
    *os << static_cast<int>(disk);
}

QByteArray OldContent(const QString& file) {
    return file == kSettings ? SettingsWithUserLines() : "old " + file.toUtf8() + "\n";
}

// Every file under `root`, hidden ones included, relative to it.
QStringList FilesUnder(const QString& root) {
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(root).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

// Mounts, fills and runs inside a private mount namespace; what the folder
// holds afterwards is copied out, since the mount vanishes with the namespace.
const char kTmpfsScript[] = R"(set -e
out=$1 stage=$2 result=$3
shift 3
mount -t tmpfs -o size=64k tmpfs "$out"
cp -a "$stage"/. "$out"/
cat /dev/zero >"$out/.fill" 2>/dev/null || true
status=0
"$@" || status=$?
rm -f "$out/.fill"
cp -a "$out"/. "$result"/
exit $status
)";

// Empty when a tmpfs can be mounted in a private mount namespace, else why not.
QString TmpfsRefusal() {
    static const QString refusal = [] {
        QTemporaryDir dir;
        const CliRun r = test::RunProgram(
            QStringLiteral("unshare"),
            {"-m", "sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$1\"", "sh", dir.path()},
            test::ChildLimits{});
        return r.status == 0 ? QString()
                             : QStringLiteral("unshare -m with a tmpfs mount is refused here (%1)")
                                   .arg(r.err.trimmed());
    }();
    return refusal;
}

class FullDiskCliTest : public ::testing::TestWithParam<std::tuple<OutputCase, Disk>> {};

TEST_P(FullDiskCliTest, FailedWriteExitsTwoWithTheReasonAndKeepsTheOldFile) {
    const auto& [c, disk] = GetParam();
    if (disk == Disk::FullTmpfs && !TmpfsRefusal().isEmpty()) {
        GTEST_SKIP() << TmpfsRefusal().toStdString();
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString in = root.filePath("in");
    const QString out = root.filePath("out");
    // On the tmpfs the old files are staged aside and copied in and out.
    const QString stage = disk == Disk::FullTmpfs ? root.filePath("stage") : out;
    const QString result = disk == Disk::FullTmpfs ? root.filePath("result") : out;
    for (const QString& folder : {in, out, stage, result}) {
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    std::vector<Sample> samples;
    for (int i = 0; i < 20; ++i) {
        samples.push_back({0.01 * i, -0.02 * i, 1.0, 1.0 + 0.01 * i});
    }
    ASSERT_TRUE(test::WriteDocumentFile(QDir(in).filePath("doc.Quiver"),
                                        test::MakeRecord(5, {2024, 2, 3, 4, 5, 6}, samples)));
    for (const QString& file : c.oldFiles) {
        const QString path = QDir(stage).filePath(file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldContent(file));
    }
    const QStringList before = FilesUnder(stage);

    QStringList args;
    for (QString arg : c.args) {
        if (arg.startsWith(QLatin1String("<OUT>/"))) {
            arg = out + arg.mid(5);
        } else if (arg.startsWith(QLatin1String("<IN>/"))) {
            arg = in + arg.mid(4);
        }
        args << arg;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", out + "/config");
    env.insert("XDG_DATA_HOME", out + "/data");
    test::ChildLimits limits;
    CliRun run;
    if (disk == Disk::FullTmpfs) {
        run = test::RunProgram(QStringLiteral("unshare"),
                               QStringList{"-m", "bash", "-c", kTmpfsScript, "bash", out, stage,
                                           result, test::CliPath()} +
                                   args,
                               limits, env);
    } else {
        if (disk == Disk::FileSizeLimit) {
            limits.fileSize = kFileSizeLimit;
        }
        run = test::RunProgram(test::CliPath(), args, limits, env);
    }
    ASSERT_TRUE(run.finished);

    const QString named = QDir(out).filePath(c.oldFiles.front());
    if (disk == Disk::Unlimited) {
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(FilesUnder(result), before) << "every output replaces its old file";
        for (const QString& file : c.oldFiles) {
            const QFileInfo info(QDir(result).filePath(file));
            EXPECT_GT(info.size(), static_cast<qint64>(kFileSizeLimit)) << file.toStdString();
        }
        if (c.oldFiles.front() == kSettings) {
            const QByteArray user = SettingsWithUserLines();
            EXPECT_TRUE(test::ReadAll(named).contains(user.mid(user.indexOf("[Kept"))));
        }
        return;
    }
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    const char* reason = disk == Disk::FileSizeLimit ? "File too large" : "No space left on device";
    EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot write %1: %2.").arg(named, reason)))
        << run.err.toStdString();
    EXPECT_EQ(FilesUnder(result), before) << "no temporary file is left";
    for (const QString& file : c.oldFiles) {
        EXPECT_EQ(test::ReadAll(QDir(result).filePath(file)), OldContent(file))
            << file.toStdString();
    }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<OutputCase, Disk>>& info) {
    static const std::map<Disk, const char*> disks = {{Disk::Unlimited, "Unlimited"},
                                                      {Disk::FileSizeLimit, "FileSizeLimit"},
                                                      {Disk::FullTmpfs, "FullTmpfs"}};
    return std::string(std::get<0>(info.param).name) + "On" + disks.at(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryOutput, FullDiskCliTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(Disk::Unlimited, Disk::FileSizeLimit,
                                                              Disk::FullTmpfs)),
                         CaseName);

} // namespace
} // namespace quiver
