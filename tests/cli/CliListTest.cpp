// quiverscope-cli list: the data list rows as the window shows them, the
// frequency-domain and free-fall variants, and the exit codes for bad input.
#include "support/ListFixtures.h"

#include "support/CliRunner.h"

#include <QFile>

#include <gtest/gtest.h>

namespace quiver {
namespace {

class CliListTest : public test::CliDocumentTest {
protected:
    int Run(const QStringList& args) {
        const test::CliRun run = test::RunCli(QStringList{QStringLiteral("list")} + args);
        out = run.stdoutBytes;
        err = run.err;
        return run.status;
    }

    QList<QByteArray> Lines() const {
        QList<QByteArray> lines = out.split('\n');
        EXPECT_TRUE(lines.isEmpty() || lines.back().isEmpty()) << "every row ends in a newline";
        lines.removeLast();
        return lines;
    }

    QByteArray out;
    QString err;
};

TEST_F(CliListTest, PrintsTheDataRowsExactlyAsTheCellsRead) {
    ASSERT_EQ(Run({Document("time.Quiver", test::TimeRecord(3))}), 0) << err.toStdString();
    EXPECT_EQ(Lines(), (QList<QByteArray>{
                           "1\t 09/03/24 14:05:30\t0.00\t-0.25\t1.00\t1.03\tg",
                           "2\t 09/03/24 14:05:31\t0.01\t-0.25\t1.00\t1.03\tg",
                           "3\t 09/03/24 14:05:32\t0.02\t-0.25\t1.00\t1.03\tg",
                       }));
}

TEST_F(CliListTest, SpectralRecordInBothDomains) {
    const QString path = Document("fft.Quiver", test::SpectralRecord());
    ASSERT_EQ(Run({path}), 0) << err.toStdString();
    QList<QByteArray> lines = Lines();
    ASSERT_EQ(lines.size(), 128);
    EXPECT_TRUE(lines[5].startsWith("6\t 14:05:30+5/256\t")) << lines[5].toStdString();

    ASSERT_EQ(Run({path, "--frequency"}), 0) << err.toStdString();
    lines = Lines();
    ASSERT_EQ(lines.size(), 256);
    EXPECT_TRUE(lines[255].startsWith("256\t255.00\t")) << lines[255].toStdString();
    EXPECT_TRUE(lines[255].endsWith("\t\t")) << "the two blank cells stay";
    EXPECT_EQ(lines[255].count('\t'), 6);
}

TEST_F(CliListTest, EventsListOrNothing) {
    ASSERT_EQ(
        Run({Document("ev.Quiver", test::TimeRecord(2, {"09/03/24 14:06:01", "08/03/24 09:00:00"})),
             "--events"}),
        0);
    EXPECT_EQ(out, "1\t09/03/24 14:06:01\n2\t08/03/24 09:00:00\n");

    ASSERT_EQ(Run({Document("none.Quiver", test::TimeRecord(2)), "--events"}), 0);
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(CliListTest, ExitCodes) {
    const QString time = Document("time.Quiver", test::TimeRecord(3));
    EXPECT_EQ(Run({time, "--frequency"}), 2) << "only a spectral record has a frequency list";
    EXPECT_TRUE(out.isEmpty());
    EXPECT_FALSE(err.isEmpty());

    QFile foreign(dir.filePath("foreign.Quiver"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a measurement at all");
    foreign.close();
    EXPECT_EQ(Run({foreign.fileName()}), 2);
    EXPECT_EQ(Run({dir.filePath("missing.Quiver")}), 2);

    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Run({time, time}), 1);
    EXPECT_EQ(Run({time, "--bogus"}), 1);
    EXPECT_EQ(Run({time, "--frequency", "--events"}), 1);
}

} // namespace
} // namespace quiver
