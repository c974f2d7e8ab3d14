#include "base/Colors.h"
#include "ui/setup/ColorComboBox.h"
#include "ui/setup/ColorSetupDlg.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(ColorComboBox, FillsTheFourteenColoursInTableOrder) {
    CColorComboBox picker;
    picker.Fill(12);
    ASSERT_EQ(picker.count(), 14);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(picker.ColorAt(i), ColorOf(i)) << "item " << i;
        EXPECT_TRUE(picker.itemText(i).isEmpty()) << "the picker shows swatches, not names";
    }
    EXPECT_EQ(picker.currentIndex(), 12);
    EXPECT_EQ(picker.SelectedColor(), qRgb(255, 255, 255));
}

TEST(ColorComboBox, AddColorRefusesAColourItHoldsAlready) {
    CColorComboBox picker;
    EXPECT_EQ(picker.AddColor(qRgb(1, 2, 3), "A"), 0);
    EXPECT_EQ(picker.AddColor(qRgb(4, 5, 6), "B"), 1);
    EXPECT_EQ(picker.AddColor(qRgb(1, 2, 3), "C"), -1);
    EXPECT_EQ(picker.count(), 2);

    picker.Fill(0); // Fill after the two: the table's colours are all new
    EXPECT_EQ(picker.count(), 16);
}

TEST(ColorComboBox, AnIndexOutsideTheTableSelectsNothing) {
    for (int index : {14, 200, -1}) {
        CColorComboBox picker;
        picker.Fill(index);
        EXPECT_EQ(picker.currentIndex(), -1) << index;
        EXPECT_EQ(picker.SelectedColor(), qRgb(0, 0, 0)) << index;
    }
}

TEST(ColorComboBox, PaintsSwatchOnNormalSelectedAndDisabledBackgrounds) {
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        bool selected;
        bool disabled;
        QRgb swatch;
        QRgb background;
    };
    const QRgb disabledText = palette.color(QPalette::Disabled, QPalette::WindowText).rgb();
    const Case cases[] = {
        {false, false, qRgb(0, 0, 255), palette.color(QPalette::Base).rgb()},
        {true, false, qRgb(0, 0, 255), palette.color(QPalette::Highlight).rgb()},
        {false, true, disabledText, palette.color(QPalette::Base).rgb()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        QImage image(80, 16, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        CColorComboBox::PaintItem(painter, QRect(0, 0, 80, 16), qRgb(0, 0, 255), c.selected,
                                  c.disabled, palette);
        painter.end();
        EXPECT_EQ(image.pixel(20, 8), c.swatch) << c.selected << c.disabled;
        EXPECT_EQ(image.pixel(70, 8), c.background) << "right of the 50-pixel swatch";
        EXPECT_EQ(image.pixel(50, 8), palette.color(QPalette::WindowText).rgb())
            << "the swatch's right edge is outlined";
    }
}

TEST(ColorSetupDlg, OpensOnTheDefaultColours) {
    ColorSettings colors; // the settings file's defaults
    CColorSetupDlg dialog(colors);
    const std::pair<ColorRole, const char*> expected[] = {
        {kColorBackground, "Black"}, {kColorGrid, "Blue"}, {kColorX, "Red"},
        {kColorY, "Grey"},           {kColorZ, "Cyan"},    {kColorVectorSum, "Green"},
    };
    for (const auto& [role, name] : expected) {
        const int index = dialog.Picker(role)->currentIndex();
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(kNamedColors[static_cast<std::size_t>(index)].name, name);
    }
}

TEST(ColorSetupDlg, OkWritesTheChosenPositionsAndCancelChangesNothing) {
    ColorSettings colors;
    {
        CColorSetupDlg dialog(colors);
        dialog.Picker(kColorBackground)->setCurrentIndex(12); // White
        dialog.Picker(kColorZ)->setCurrentIndex(7);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(colors.index, ColorSettings{}.index);

    CColorSetupDlg dialog(colors);
    dialog.Picker(kColorBackground)->setCurrentIndex(12);
    dialog.Picker(kColorZ)->setCurrentIndex(7);
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    std::array<std::uint8_t, 6> want = ColorSettings{}.index;
    want[kColorBackground] = 12;
    want[kColorZ] = 7;
    EXPECT_EQ(colors.index, want);
}

// Regression: a picker that selected nothing (index 14 or above from the file)
// wrote -1 back on OK; the stored index now stays as it was.
TEST(ColorSetupDlg, OkKeepsAnOutOfTableIndexThatSelectedNothing) {
    ColorSettings colors;
    colors.index[kColorX] = 20;
    CColorSetupDlg dialog(colors);
    EXPECT_EQ(dialog.Picker(kColorX)->currentIndex(), -1);
    dialog.accept();
    EXPECT_EQ(colors.index[kColorX], 20);
}

} // namespace
} // namespace quiver
