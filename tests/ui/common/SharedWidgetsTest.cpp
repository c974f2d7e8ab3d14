#include "ui/common/DialogLook.h"
#include "ui/common/NumericEdit.h"
#include "ui/graph/SummaryDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(NumericEditTest, TypedCharactersAreFilteredPasteIsNot) {
    CNumericEdit edit;
    QTest::keyClicks(&edit, QStringLiteral("a,-1x.5 "));
    EXPECT_EQ(edit.text(), QStringLiteral("-1.5"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("-1."));

    QApplication::clipboard()->setText(QStringLiteral("ab,c"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("-1.ab,c"));
}

TEST(DialogLookTest, ButtonImagesHaveTheirSizeAndATransparentCorner) {
    for (ButtonImage which :
         {ButtonImage::Ok, ButtonImage::Cancel, ButtonImage::Run, ButtonImage::RunCancel,
          ButtonImage::Download, ButtonImage::DownloadCancel, ButtonImage::Default,
          ButtonImage::Setup, ButtonImage::SetupCancel}) {
        const QImage image = ButtonImageOf(which);
        ASSERT_EQ(image.size(), QSize(99, 28));
        const QImage masked = MaskedPixmap(image).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(qAlpha(masked.pixel(0, 27)), 0) << ButtonImageCaption(which).toStdString();
        EXPECT_EQ(qAlpha(masked.pixel(49, 14)), 255) << "the face is opaque";
    }
}

TEST(DialogLookTest, ControlsTakeTheDialogColour) {
    QWidget dialog;
    ApplyDialogLook(dialog, kSetupDialogColor);
    auto* edit = new QLineEdit(&dialog);
    QPushButton* ok = MakeDialogImageButton(dialog, ButtonImage::Ok, QRect(5, 5, 99, 28), "OK");
    EXPECT_EQ(edit->palette().color(QPalette::Base), kSetupDialogColor);
    EXPECT_EQ(dialog.palette().color(QPalette::Window), kSetupDialogColor);
    EXPECT_EQ(ok->geometry(), QRect(5, 5, 99, 28));
    EXPECT_EQ(ok->iconSize(), QSize(99, 28));
    EXPECT_EQ(dialog.findChild<QPushButton*>("OK"), ok);
}

TEST(SummaryDlgTest, FieldsGoToTheirControls) {
    CSummaryDlg bar;
    SummaryFields fields;
    fields.startTime = "05/03/26 10:11:10";
    fields.samplingRate = "1/256 ";
    fields.max = {"0.52 @ 10:11:12", "ymax", "zmax", "vmax"};
    fields.avg = {"a0", "a1", "a2", "0.00"};
    fields.threshold = {"4", "NONE", "NONE"};
    bar.SetFields(fields);
    EXPECT_EQ(bar.Field(1014)->text(), QStringLiteral("05/03/26 10:11:10"));
    EXPECT_EQ(bar.Field(1080)->text(), QStringLiteral("1/256 "));
    EXPECT_EQ(bar.Field(1076)->text(), QStringLiteral("0.52 @ 10:11:12"));
    EXPECT_EQ(bar.Field(1079)->text(), QStringLiteral("zmax"));
    EXPECT_EQ(bar.Field(1098)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(bar.Field(1090)->text(), QStringLiteral("4"));
    EXPECT_EQ(bar.Field(1092)->text(), QStringLiteral("NONE"));
    EXPECT_EQ(bar.LabelOf(1079)->text(), QStringLiteral("Z  Max"));
    EXPECT_EQ(bar.Field(1), nullptr);
    for (int id : {1014, 1076, 1098}) {
        EXPECT_TRUE(bar.Field(id)->isReadOnly());
    }
    EXPECT_FALSE(bar.Field(1014)->hasFrame());
    EXPECT_TRUE(bar.Field(1076)->hasFrame());
    EXPECT_EQ(bar.palette().color(QPalette::Window), kSummaryBarColor);
}

TEST(SummaryDlgTest, LabelsStandLeftOfTheirFieldsWithoutOverlap) {
    CSummaryDlg bar;
    const std::vector<int> ids{1014, 1080, 1015, 1081, 1086, 1076, 1083, 1087, 1090, 1077,
                               1084, 1088, 1091, 1079, 1085, 1089, 1092, 1096, 1097, 1098};
    for (int id : ids) {
        const QRect label = bar.LabelOf(id)->geometry();
        const QRect field = bar.Field(id)->geometry();
        EXPECT_LT(label.right(), field.left()) << id;
        EXPECT_GT(label.width(), 0) << id;
        for (int other : ids) {
            EXPECT_FALSE(label.intersects(bar.Field(other)->geometry())) << id << " " << other;
        }
    }
}

// A parent that records the keys reaching it.
class KeySink : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(SummaryDlgTest, EscapeAndEnterDoNotLeaveTheBar) {
    KeySink parent;
    auto* bar = new CSummaryDlg(&parent);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(bar->Field(1076), key);
        QTest::keyClick(bar, key);
    }
    EXPECT_TRUE(parent.keys.empty());
    QTest::keyClick(bar, Qt::Key_F5);
    EXPECT_EQ(parent.keys, std::vector<int>{Qt::Key_F5});
}

} // namespace
} // namespace quiver
