#include "document/QMDoc.h"
#include "reports/ListTableModel.h"
#include "support/ListFixtures.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"
#include "ui/lists/VirtualListView.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::SpectralRecord;
using test::TimeRecord;

QString Cell(const CListTableModel& model, int row, int column) {
    return model.data(model.index(row, column)).toString();
}

std::vector<int> ShownWidths(const CVirtualListView& list) {
    std::vector<int> widths;
    for (int c = 0; c < list.header()->count(); ++c) {
        widths.push_back(list.ColumnWidth(c));
    }
    return widths;
}

void ShowAndPaint(QWidget& window) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grab(); // delivers a paint even where the platform sends none
}

TEST(DataListDlg, RebuildsColumnsAndRowsAtItsFirstPaint) {
    CQMDoc doc;
    doc.mutableDisplay().frequencyView = true;
    doc.ReplaceRecord(SpectralRecord());
    CDataListDlg dialog(doc);
    EXPECT_TRUE(dialog.rebuildPending());
    EXPECT_EQ(dialog.model()->rowCount(), 0) << "nothing is listed before the paint";

    ShowAndPaint(dialog);
    EXPECT_FALSE(dialog.rebuildPending());
    EXPECT_EQ(dialog.windowTitle(), "Vibration Data List");
    ASSERT_EQ(dialog.model()->rowCount(), 256);
    EXPECT_EQ(ShownWidths(*dialog.list()), (std::vector<int>{50, 200, 130, 130, 130, 0, 0}));
    EXPECT_EQ(dialog.model()->headerData(1, Qt::Horizontal).toString(), "Frequency(HZ)  ");
    EXPECT_EQ(Cell(*dialog.model(), 255, 1), "255.00");
    EXPECT_TRUE(dialog.list()->gridLines());
    EXPECT_EQ(dialog.list()->geometry(), dialog.rect()) << "the list fills the window";

    // Switching the graph type reaches the list as one rebuild at the next paint.
    doc.mutableDisplay().frequencyView = false;
    doc.Refresh();
    EXPECT_TRUE(dialog.rebuildPending());
    dialog.grab();
    EXPECT_EQ(dialog.model()->rowCount(), 128);
    EXPECT_EQ(ShownWidths(*dialog.list()), (std::vector<int>{50, 200, 130, 130, 130, 130, 130}));
    EXPECT_EQ(Cell(*dialog.model(), 2, 1), " 14:05:30+2/256");

    dialog.resize(900, 500);
    EXPECT_EQ(dialog.list()->geometry(), dialog.rect()) << "and follows its size";
}

TEST(DataListDlg, EscapeAndEnterCloseTheWindow) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        CQMDoc doc;
        doc.ReplaceRecord(TimeRecord(5));
        CDataListDlg dialog(doc);
        QSignalSpy finished(&dialog, &QDialog::finished);
        ShowAndPaint(dialog);
        dialog.list()->SetCurrentRow(2);
        QTest::keyClick(dialog.list(), key);
        EXPECT_FALSE(dialog.isVisible()) << key;
        EXPECT_EQ(finished.count(), 1) << key;
    }
}

TEST(DataListDlg, ArrowKeysMoveTheSelectedRowAndKeepItInView) {
    CQMDoc doc;
    doc.ReplaceRecord(TimeRecord(500));
    CDataListDlg dialog(doc);
    ShowAndPaint(dialog);
    CVirtualListView& list = *dialog.list();
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.currentRow(), 499);
    EXPECT_TRUE(list.IsRowVisible(499));
    QTest::keyClick(&list, Qt::Key_Home);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.topRow(), 0);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentRow(), 1);
}

TEST(DataListDlg, FollowsALiveReadingWithTheNewestRowInView) {
    CQMDoc doc;
    MeasurementRecord start = TimeRecord(0);
    start.isRealTime = 1;
    doc.ReplaceRecord(start);
    CDataListDlg dialog(doc);
    dialog.SetReadingActiveQuery([] { return true; });
    ShowAndPaint(dialog);
    ASSERT_EQ(dialog.model()->rowCount(), 0);

    for (int i = 0; i < 300; ++i) {
        doc.mutableRecord().samples.push_back({i / 100.0, 0.0, 1.0, 1.0});
        doc.mutableDisplay().shownCount = i + 1;
        emit doc.liveSampleAppended(i);
    }
    EXPECT_EQ(dialog.model()->rowCount(), 300);
    EXPECT_TRUE(dialog.list()->IsRowVisible(299));
    EXPECT_GT(dialog.list()->topRow(), 0);
    EXPECT_EQ(Cell(*dialog.model(), 299, 2), "2.99");

    // A widened range during the reading leaves the rows and the selection.
    dialog.list()->SetCurrentRow(297);
    emit doc.displayChanged();
    EXPECT_FALSE(dialog.rebuildPending());
    EXPECT_EQ(dialog.list()->currentRow(), 297);
}

TEST(FreeFallDlg, ListsTheEventsInStoredOrderWithTheirCount) {
    CQMDoc doc;
    doc.ReplaceRecord(
        TimeRecord(2, {"09/03/24 14:06:01", "08/03/24 09:00:00", "10/03/24 23:59:59"}));
    CFreeFallDlg dialog(doc);
    ShowAndPaint(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Free Fall Events");
    EXPECT_EQ(dialog.countField()->text(), "3");
    EXPECT_TRUE(dialog.countField()->isReadOnly());
    ASSERT_EQ(dialog.model()->rowCount(), 3);
    EXPECT_EQ(ShownWidths(*dialog.list()), (std::vector<int>{50, 200}));
    EXPECT_EQ(dialog.model()->headerData(0, Qt::Horizontal).toString(), "No.");
    const char* times[] = {"09/03/24 14:06:01", "08/03/24 09:00:00", "10/03/24 23:59:59"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Cell(*dialog.model(), row, 0), QString::number(row + 1));
        EXPECT_EQ(Cell(*dialog.model(), row, 1), times[row]);
    }

    // A new record with events refreshes the list at the next paint.
    doc.ReplaceRecord(TimeRecord(2, {"01/01/25 00:00:01"}));
    EXPECT_TRUE(dialog.refreshPending());
    dialog.grab();
    EXPECT_EQ(dialog.countField()->text(), "1");
    EXPECT_EQ(dialog.model()->rowCount(), 1);
}

TEST(FreeFallDlg, ARecordWithoutEventsClosesIt) {
    CQMDoc doc;
    doc.ReplaceRecord(TimeRecord(2, {"09/03/24 14:06:01"}));
    CFreeFallDlg dialog(doc);
    QSignalSpy finished(&dialog, &QDialog::finished);
    ShowAndPaint(dialog);
    doc.ReplaceRecord(TimeRecord(4));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(FreeFallDlg, EscapeAndEnterCloseIt) {
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        CQMDoc doc;
        doc.ReplaceRecord(TimeRecord(2, {"09/03/24 14:06:01"}));
        CFreeFallDlg dialog(doc);
        ShowAndPaint(dialog);
        QTest::keyClick(dialog.list(), key);
        EXPECT_FALSE(dialog.isVisible()) << key;
    }
}

} // namespace
} // namespace quiver
