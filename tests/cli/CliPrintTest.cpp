// quiverscope-cli print: the PDFs it writes, read back with pdftotext and
// pdfinfo, and its exit codes for bad ranges, reports without pages and bad
// input.
#include "support/PdfText.h"
#include "support/PrintFixtures.h"

#include "base/TimeFormat.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ctime>

namespace quiver {
namespace {

class CliPrintTest : public test::CliDocumentTest {
protected:
    int Run(const QStringList& args) {
        const test::CliRun run = test::RunCli(QStringList{QStringLiteral("print")} + args, 120000);
        stderrText = run.err;
        return run.status;
    }

    QString out = dir.filePath(QStringLiteral("out.pdf"));
    QString stderrText;
};

TEST_F(CliPrintTest, ListIsA4WithHeaderBlockAndRowsPerPage) {
    const QString doc = Document(QStringLiteral("list.Quiver"), test::PrintRecord(136));
    ASSERT_EQ(Run({doc, out, QStringLiteral("--kind"), QStringLiteral("list")}), 0)
        << stderrText.toStdString();
    EXPECT_EQ(test::PdfInfo(out, QStringLiteral("Pages")), QStringLiteral("3"));
    EXPECT_TRUE(test::PdfInfo(out, QStringLiteral("Page size")).contains(QStringLiteral("A4")));
    EXPECT_EQ(test::PdfInfo(out, QStringLiteral("Title")), QStringLiteral("Test Report"));

    const QStringList pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 3);
    const QString today = QString::fromStdString(FormatLocalTime(std::time(nullptr), "%d/%m/%y"));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Test Report")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Start Time: 24/12/26 10:00:00")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Vector Sum MAX: ")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Vector Sum")));
    EXPECT_TRUE(pages[0].contains(
        QRegularExpression(QRegularExpression::escape(today) + QStringLiteral(" +page1\\b"))));
    // Rows 1 to 65 on page 1, 66 to 135 on page 2, 136 on page 3.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\n65 ")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("\n66 ")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("\n66 ")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("\n135 ")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("\n136 ")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("page3")));
}

TEST_F(CliPrintTest, RangeFromPage3WritesThosePagesWithTheirOwnRows) {
    const QString doc = Document(QStringLiteral("list.Quiver"), test::PrintRecord(900));
    ASSERT_EQ(
        Run({doc, out, QStringLiteral("--kind"), QStringLiteral("list"), QStringLiteral("--from"),
             QStringLiteral("3"), QStringLiteral("--to"), QStringLiteral("12")}),
        0)
        << stderrText.toStdString();
    const QStringList pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 10);
    // Page 3 holds rows 136 to 205, page 12 rows 766 to 835.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("page3")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\n136 ")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Start Time:")));
    EXPECT_TRUE(pages[9].contains(QRegularExpression(QStringLiteral("/\\d\\d +page12\\b"))));
    EXPECT_TRUE(pages[9].contains(QStringLiteral("\n766 ")));
    EXPECT_TRUE(pages[9].contains(QStringLiteral("\n835 ")));

    // --from alone runs to the last page (13).
    ASSERT_EQ(Run({doc, out, QStringLiteral("--kind"), QStringLiteral("list"),
                   QStringLiteral("--from"), QStringLiteral("12")}),
              0);
    EXPECT_EQ(test::PdfInfo(out, QStringLiteral("Pages")), QStringLiteral("2"));
}

TEST_F(CliPrintTest, FrequencyListAndGraph) {
    const QString doc = Document(QStringLiteral("fft.Quiver"), test::SpectralPrintRecord());
    ASSERT_EQ(Run({doc, out, QStringLiteral("--kind"), QStringLiteral("list"),
                   QStringLiteral("--frequency")}),
              0)
        << stderrText.toStdString();
    QStringList pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("The frequency of the max magnitude is ")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral(" HZ")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Frequency(HZ)")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Start Time:")));
    // 70 rows on page 1: frequencies 0.00 to 69.00.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("69.00")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("70.00")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("70.00")));

    // The frequency-domain graph has no summary strip: the title alone.
    ASSERT_EQ(
        Run({doc, out, QStringLiteral("--kind"), QStringLiteral("graph"),
             QStringLiteral("--frequency"), QStringLiteral("--size"), QStringLiteral("640x400")}),
        0)
        << stderrText.toStdString();
    pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Test Report")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Start Time:")));

    ASSERT_EQ(Run({doc, out, QStringLiteral("--kind"), QStringLiteral("graph")}), 0);
    pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Start Time: 24/12/26 10:00:00")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Z Threshold: NONE")));
}

TEST_F(CliPrintTest, EventPages) {
    const QString doc = Document(QStringLiteral("events.Quiver"), test::PrintRecord(10, 36));
    ASSERT_EQ(Run({doc, out, QStringLiteral("--kind"), QStringLiteral("events")}), 0)
        << stderrText.toStdString();
    const QStringList pages = test::PdfPages(out);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Free Fall Recordings:36")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("36")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("page2")));
}

TEST_F(CliPrintTest, ErrorsExitWithoutWritingAFile) {
    const QString plain = Document(QStringLiteral("plain.Quiver"), test::PrintRecord(100));
    const QString missing = dir.filePath(QStringLiteral("missing.Quiver"));
    const QString kind = QStringLiteral("--kind");
    struct Case {
        const char* what;
        QStringList args;
        int exit;
    };
    const Case cases[] = {
        {"no free-fall events: no pages", {plain, out, kind, QStringLiteral("events")}, 2},
        {"range past the last page",
         {plain, out, kind, QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("3")},
         1},
        {"range ends before it starts",
         {plain, out, kind, QStringLiteral("list"), QStringLiteral("--from"), QStringLiteral("2"),
          QStringLiteral("--to"), QStringLiteral("1")},
         1},
        {"page 0",
         {plain, out, kind, QStringLiteral("graph"), QStringLiteral("--to"), QStringLiteral("0")},
         1},
        {"unknown kind", {plain, out, kind, QStringLiteral("table")}, 1},
        {"no kind", {plain, out}, 1},
        {"bad size",
         {plain, out, kind, QStringLiteral("graph"), QStringLiteral("--size"),
          QStringLiteral("0x600")},
         1},
        {"missing document", {missing, out, kind, QStringLiteral("graph")}, 2},
        {"frequency view of a record that has none",
         {plain, out, kind, QStringLiteral("list"), QStringLiteral("--frequency")},
         2},
        {"output folder missing",
         {plain, dir.filePath(QStringLiteral("no/out.pdf")), kind, QStringLiteral("graph")},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.args), c.exit) << c.what;
        EXPECT_FALSE(stderrText.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(out)) << c.what;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files).isEmpty())
        << "no temporary file is left behind";
}

} // namespace
} // namespace quiver
