#include "base/ScriptedPrompts.h"
#include "ui/setup/AxisSetupDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quiver {
namespace {

DisplayState StateWith(std::int32_t shownCount) {
    DisplayState state;
    state.shownCount = shownCount;
    state.firstIndex = 1;
    state.lastIndex = shownCount;
    return state;
}

// Types `keys` into an emptied edit the way a user does, key by key.
QString TypeInto(QLineEdit* edit, const QString& keys) {
    edit->clear();
    QTest::keyClicks(edit, keys);
    return edit->text();
}

TEST(AxisSetupDlg, VerticalEditsAreClampedAndFormattedAsTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "5.00"},           {"25000", "20000.00"}, // the caret stays after each digit typed
        {"-25000", "-20000.00"}, {"-", "-"},            // a lone minus waits for its digits
        {"-7", "-7.00"},         {"1.5", "1.50"},
    };
    DisplayState state = StateWith(10);
    Settings settings;
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, false, prompts);
    for (const auto& [keys, want] : cases) {
        EXPECT_EQ(TypeInto(dialog.minimumEdit(), keys), want) << keys;
        EXPECT_EQ(TypeInto(dialog.maximumEdit(), keys), want) << keys;
    }
}

TEST(AxisSetupDlg, OpensOnTheConfiguredRangeAndSetTextIsNotReformatted) {
    DisplayState state = StateWith(10);
    Settings settings;
    settings.axisLow = -5.0;
    settings.axisHigh = 7.5;
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, false, prompts);
    EXPECT_EQ(dialog.minimumEdit()->text(), "-5.00");
    EXPECT_EQ(dialog.maximumEdit()->text(), "7.50");
    EXPECT_FALSE(dialog.firstEdit()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.firstEdit()->text(), "1");
    EXPECT_EQ(dialog.lastEdit()->text(), "10");

    dialog.minimumEdit()->setText("3");
    EXPECT_EQ(dialog.minimumEdit()->text(), "3");
}

TEST(AxisSetupDlg, InvalidRangesShowTheirMessagesAndKeepTheDialogOpen) {
    DisplayState state = StateWith(10);
    Settings settings;
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, false, prompts);
    dialog.show();
    TypeInto(dialog.minimumEdit(), "10");
    TypeInto(dialog.maximumEdit(), "10");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(),
              QStringList{"The started Y Axis must be lower than the ended Y Axis"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(settings.axisLow, -20.0) << "nothing is written while a range is invalid";

    prompts.Clear();
    dialog.firstEdit()->setText("10");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(),
              (QStringList{"The started Y Axis must be lower than the ended Y Axis",
                           "The started X Axis must be lower than the ended X Axis"}));
    EXPECT_TRUE(dialog.isVisible());
}

TEST(AxisSetupDlg, ValidOkWritesBothRanges) {
    DisplayState state = StateWith(10);
    Settings settings;
    state.firstIndex = 2;
    state.lastIndex = 8;
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, false, prompts);
    TypeInto(dialog.minimumEdit(), "-3");
    TypeInto(dialog.maximumEdit(), "4.25");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(settings.axisLow, -3.0);
    EXPECT_EQ(dialog.ranges().low, -3.0);
    EXPECT_EQ(settings.axisHigh, 4.25);
    EXPECT_EQ(dialog.ranges().high, 4.25);
    EXPECT_EQ(dialog.ranges().first, 2);
    EXPECT_EQ(dialog.ranges().last, 8);
}

TEST(AxisSetupDlg, DuringALiveReadingTheEndIsTheCurrentPointCount) {
    DisplayState state = StateWith(40);
    Settings settings;
    state.lastIndex = 12; // the range shown when the dialog opened
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, true, prompts);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ranges().last, 40);
}

// Regression: with one point the hidden fields hold 1 and 1, and the X check
// refused every OK, so the vertical range could never be set.
TEST(AxisSetupDlg, OnePointRecordAcceptsAValidVerticalRange) {
    DisplayState state = StateWith(1);
    Settings settings;
    ScriptedPrompts prompts;
    CAxisSetupDlg dialog(state, settings, false, prompts);
    TypeInto(dialog.maximumEdit(), "2");
    dialog.accept();
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.axisHigh, 2.0);
}

TEST(AxisSetupRules, TextRules) {
    using namespace axis_setup;
    EXPECT_EQ(LeadingNumber("5..00"), 5.0);
    EXPECT_EQ(LeadingNumber("  -1.5x"), -1.5);
    EXPECT_EQ(LeadingNumber("inf"), 0.0);
    EXPECT_EQ(LeadingNumber("abc"), 0.0);
    EXPECT_EQ(LeadingInteger("12ab"), 12);
    EXPECT_EQ(LeadingInteger("x"), 0);
    EXPECT_EQ(HorizontalEndText("500", 100), "100");
    EXPECT_EQ(HorizontalStartText("0"), "1");
    EXPECT_EQ(HorizontalStartText("-4"), "1");
    EXPECT_EQ(HorizontalStartText("-"), std::nullopt);
    EXPECT_EQ(VerticalText("1e9"), "20000.00");

    const std::vector<int> sizes{100, 109, 119};
    EXPECT_EQ(LiveWindowIndexFor(sizes, 2, 100, 1), 0);
    EXPECT_EQ(LiveWindowIndexFor(sizes, 2, 105, 1), 1);
    EXPECT_EQ(LiveWindowIndexFor(sizes, 1, 500, 1), 1) << "none large enough keeps the current";
    EXPECT_EQ(LiveWindowIndexFor(sizes, 2, 500, 450), 0);
}

} // namespace
} // namespace quiver
