#include "ui/setup/ViewSetupDlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quiver {
namespace {

bool Same(const ViewOptions& a, const ViewOptions& b) {
    return a.showX == b.showX && a.showY == b.showY && a.showZ == b.showZ &&
           a.markPoints == b.markPoints && a.verticalAxis == b.verticalAxis &&
           a.horizontalAxis == b.horizontalAxis && a.showVectorSum == b.showVectorSum;
}

TEST(ViewSetupDlg, OkCopiesEachBoxIntoItsOption) {
    ViewOptions options;
    CViewSetupDlg dialog(options);
    dialog.show();
    EXPECT_TRUE(dialog.yBox()->isChecked());
    EXPECT_FALSE(dialog.markPointsBox()->isVisible());
    QTest::mouseClick(dialog.yBox(), Qt::LeftButton);
    QTest::mouseClick(dialog.horizontalAxisBox(), Qt::LeftButton);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    ViewOptions want;
    want.showY = 0;
    want.horizontalAxis = 0; // "Horizontal Axis" is VIEW6, not VIEW5
    EXPECT_TRUE(Same(options, want));
}

TEST(ViewSetupDlg, VerticalAxisBoxIsView5) {
    ViewOptions options;
    CViewSetupDlg dialog(options);
    dialog.verticalAxisBox()->setChecked(false);
    dialog.vectorSumBox()->setChecked(false);
    dialog.accept();
    EXPECT_EQ(options.verticalAxis, 0);
    EXPECT_EQ(options.horizontalAxis, 1);
    EXPECT_EQ(options.showVectorSum, 0);
}

TEST(ViewSetupDlg, MarkPointsPassesThroughUnchanged) {
    for (std::uint8_t mark : {0, 1}) {
        ViewOptions options;
        options.markPoints = mark;
        CViewSetupDlg dialog(options);
        dialog.accept();
        EXPECT_EQ(options.markPoints, mark);
    }
}

TEST(ViewSetupDlg, CancelAfterChangesLeavesEveryOption) {
    ViewOptions options;
    options.showZ = 0;
    const ViewOptions before = options;
    CViewSetupDlg dialog(options);
    dialog.show();
    QTest::mouseClick(dialog.xBox(), Qt::LeftButton);
    QTest::mouseClick(dialog.zBox(), Qt::LeftButton);
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(Same(options, before));
}

} // namespace
} // namespace quiver
