// The print commands of the main window: the kind they set and keep, Ctrl+P,
// print ranges, the preview, and failures of the printing system shown to the
// user. The dialogs are replaced by functions that answer at once; the printer
// writes PDF files that are read back.
#include "support/PdfText.h"
#include "support/PrintFixtures.h"

#include "app/CommandIds.h"
#include "app/ListWindows.h"
#include "app/MainFrame.h"
#include "app/ReportPrinter.h"
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "document/QMDoc.h"
#include "logger/SimulatedLogger.h"
#include "reports/ReportPainter.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace quiver {
namespace {

class ReportPrinterTest : public ::testing::Test {
protected:
    ReportPrinterTest()
        : clock(1798106400),
          frame(prompts, clock, usb, dir.filePath(QStringLiteral("settings.ini"))) {
        // Every print dialog prints to a PDF in the test's folder.
        frame.printer().SetPrintDialog([this](QPrinter& printer, int pageCount) {
            ++dialogs;
            dialogPageCount = pageCount;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            if (range) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(range->first, range->second);
            }
            return true;
        });
    }

    void Load(MeasurementRecord record) { frame.doc().ReplaceRecord(std::move(record)); }
    int displayMode() { return static_cast<int>(frame.doc().display().displayMode); }

    QTemporaryDir dir;
    QString pdfPath = dir.filePath(QStringLiteral("report.pdf"));
    ScriptedPrompts prompts;
    FixedClock clock;
    CSimulatedLogger usb;
    CMainFrame frame;
    int dialogs = 0;
    int dialogPageCount = 0;
    std::optional<std::pair<int, int>> range;
    int copies = 1;
    bool collate = true;
};

TEST_F(ReportPrinterTest, PrintingSetsAndKeepsTheKindAndWritesItsPages) {
    Load(test::PrintRecord(300, 36));
    struct Case {
        int kind;
        int pages;
    };
    for (const Case c : {Case{1, 1}, Case{2, 5}, Case{3, 2}}) {
        QFile::remove(pdfPath);
        frame.printer().Print(static_cast<PrintKind>(c.kind));
        EXPECT_EQ(displayMode(), c.kind) << "the kind stays after printing";
        EXPECT_EQ(dialogPageCount, c.pages) << "kind " << c.kind;
        EXPECT_EQ(test::PdfInfo(pdfPath, QStringLiteral("Pages")), QString::number(c.pages))
            << "kind " << c.kind;
    }
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(ReportPrinterTest, PageRangeStartingAtPage3PrintsThosePagesOnly) {
    Load(test::PrintRecord(300));
    frame.lists().ImportDataToList();
    frame.lists().OnListTimer();
    ASSERT_TRUE(frame.lists().dataList() != nullptr);
    range = std::pair{3, 4};
    frame.printer().Print(PrintKind::List);
    const QStringList pages = test::PdfPages(pdfPath);
    ASSERT_EQ(pages.size(), 2);
    // Page 3 holds rows 136 to 205.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("24/12/26 +page3"))))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("\n136 ")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Start Time:")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("page4")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("\n206 ")));
}

TEST_F(ReportPrinterTest, CopiesAPdfCannotMakeArePrintedCollatedOrNot) {
    Load(test::PrintRecord(100, 36));
    copies = 2;
    frame.printer().Print(PrintKind::FreeFall);
    QStringList pages = test::PdfPages(pdfPath);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("page2")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("page1")));

    collate = false;
    frame.printer().Print(PrintKind::FreeFall);
    pages = test::PdfPages(pdfPath);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("page1")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("page2")));
}

TEST_F(ReportPrinterTest, CtrlPPrintsTheCurrentKindUnderItsRule) {
    auto ctrlPEnabled = [this] {
        frame.RefreshCommandStates();
        return frame.action(cmd::kFilePrint)->isEnabled();
    };
    EXPECT_FALSE(ctrlPEnabled()) << "nothing is shown: displayMode is 0";
    frame.printer().PrintActiveView();
    EXPECT_EQ(dialogs, 0);

    Load(test::PrintRecord(10, 3));
    frame.flags().readingActive = true;
    EXPECT_FALSE(ctrlPEnabled()) << "printing the graph is disabled while reading";
    frame.printer().PrintActiveView();
    EXPECT_EQ(dialogs, 0);

    frame.flags().readingActive = false;
    EXPECT_TRUE(ctrlPEnabled());
    frame.RunCommand(cmd::kFilePrint);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(displayMode(), 1);

    // The list and event kinds need their windows, which are not open.
    for (int kind : {2, 3}) {
        frame.doc().SetDisplayMode(static_cast<DisplayMode>(kind));
        EXPECT_FALSE(ctrlPEnabled()) << "kind " << kind;
        frame.printer().PrintActiveView();
        EXPECT_EQ(dialogs, 1) << "kind " << kind;
    }
    frame.lists().ShowFreeFallEvents();
    EXPECT_TRUE(ctrlPEnabled());
    frame.RunCommand(cmd::kFilePrint);
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(displayMode(), 3);
    EXPECT_TRUE(
        test::PdfPages(pdfPath).value(0).contains(QStringLiteral("Free Fall Recordings:3")));
}

TEST_F(ReportPrinterTest, PreviewPaintsEveryPageOfTheKind) {
    Load(test::PrintRecord(10, 36));
    int previews = 0;
    frame.printer().SetPreviewDialog(
        [&](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
            ++previews;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfPath);
            paint(&printer);
        });
    frame.printer().Preview(PrintKind::FreeFall);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(displayMode(), 3);
    const QStringList pages = test::PdfPages(pdfPath);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[1].contains(QStringLiteral("page2")));
}

TEST_F(ReportPrinterTest, PreviewDialogShowsThePagesOfTheKind) {
    Load(test::PrintRecord(300));
    int shownPages = -1;
    // Read the open preview from inside its event loop, then close it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        shownPages = preview->pageCount();
        dialog->reject();
    });
    frame.printer().Preview(PrintKind::List);
    EXPECT_EQ(shownPages, 5);
    EXPECT_EQ(displayMode(), 2);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// A PDF file the print dialog chose is written as every other file (aside,
// checked, renamed): a failure names the file and the system's reason.
TEST_F(ReportPrinterTest, FailureOfThePrintJobIsShownNotTakenForSuccess) {
    Load(test::PrintRecord(10));
    pdfPath = dir.filePath(QStringLiteral("missing-folder/report.pdf"));
    frame.printer().Print(PrintKind::Graph);
    EXPECT_EQ(
        prompts.Messages(),
        QStringList{QStringLiteral("Cannot write %1: No such file or directory.").arg(pdfPath)});
    EXPECT_FALSE(QFile::exists(pdfPath));
}

} // namespace
} // namespace quiver
