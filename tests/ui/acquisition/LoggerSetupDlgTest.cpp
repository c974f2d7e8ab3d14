// The logger setup dialog against the simulated logger, driven with key and mouse
// events; the polling timer's handler is called directly and its answer waited for.
#include "ui/acquisition/LoggerSetupDlg.h"
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "base/TimeFormat.h"
#include "logger/SimulatedLogger.h"
#include "support/LinkFixture.h"
#include "support/PollWait.h"
#include "ui/acquisition/UpDownButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

namespace quiver {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Stored bytes 6..20: 50 ms, Normal, thresholds 3g 4g 5g, LED 10 s, manual start.
CLoggerSetupDlg::StoredSetup DefaultStored() {
    return {200, 0, 0, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 10, 0};
}

void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Clicks a radio button on its indicator, where a click always lands.
void ClickRadio(QRadioButton* radio) {
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(4, radio->height() / 2));
}

Bytes AllWrites(const CSimulatedLogger& sim) {
    Bytes all;
    for (const Bytes& w : sim.Writes()) {
        all.insert(all.end(), w.begin(), w.end());
    }
    return all;
}

class SetupDialogTest : public ::testing::Test {
protected:
    SetupDialogTest() : clock(1301615998), dlg(session, prompts, clock) {}

    void Open() {
        dlg.Prepare(stored);
        dlg.show();
    }

    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock;
    CLoggerSetupDlg::StoredSetup stored = DefaultStored();
    CQMDoc doc;
    struct Reports : IAcquisitionListener {
        explicit Reports(IPrompts& p) : prompts(p) {}
        void Failed(SessionFailure failure) override { test::ShowFailure(prompts, failure); }
        IPrompts& prompts;
    } reports{prompts};
    CAcquisitionSession session{sim, clock, doc, reports};
    CLoggerSetupDlg dlg;
};

TEST_F(SetupDialogTest, OpensOnTheStoredRecordAndPollsForTheLogger) {
    stored[2] = 1;   // Motion Detection
    stored[13] = 30; // LED 30 s
    stored[14] = 1;  // automatic start
    Open();
    EXPECT_EQ(dlg.windowTitle(), "Connecting...");
    EXPECT_EQ(dlg.rateEdit()->text(), "50");
    EXPECT_EQ(dlg.unitCombo()->currentText(), "ms");
    EXPECT_TRUE(dlg.motionRadio()->isChecked());
    EXPECT_TRUE(dlg.ledRadio(2)->isChecked());
    EXPECT_TRUE(dlg.automaticRadio()->isChecked());
    EXPECT_EQ(dlg.thresholdCombo(0)->currentText(), "3g");
    EXPECT_EQ(dlg.thresholdCombo(2)->currentText(), "5g");
    EXPECT_TRUE(dlg.thresholdCombo(1)->isEnabled());
    EXPECT_EQ(dlg.thresholdCombo(0)->itemText(17), "18g ");
    EXPECT_TRUE(dlg.freeFallCheck()->isHidden());
    EXPECT_FALSE(dlg.freeFallCheck()->isEnabled());
    EXPECT_TRUE(dlg.pollTimer().isActive());

    sim.faults().unplugged = true;
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Not Connected");
    EXPECT_EQ(dlg.statusText(), "Connecting failed. Ensure logger inserted and try again.");
    EXPECT_FALSE(dlg.connected());

    sim.faults().unplugged = false;
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Connected");
    EXPECT_EQ(dlg.statusText(), "");
    EXPECT_TRUE(dlg.connected());
}

TEST_F(SetupDialogTest, RateEditAndUnitRules) {
    struct Case {
        int unit;
        const char* typed;
        const char* shown;
        std::uint16_t rateCode;
    };
    const Case cases[] = {
        {0, "50", "50", 200}, {2, "2", "2", 10},   {3, "12", "12", 51},      {1, "0", "1", 5},
        {2, "75", "59", 238}, {3, "40", "12", 51}, {0, "1500", "999", 3996},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Choose(dlg.unitCombo(), c.unit);
        Type(dlg.rateEdit(), c.typed);
        EXPECT_EQ(dlg.rateEdit()->text(), c.shown) << c.typed;
        EXPECT_EQ(dlg.record().rateCode, c.rateCode) << c.typed;
    }

    // Switching to ms with 10 typed shows 50.
    Choose(dlg.unitCombo(), 1);
    Type(dlg.rateEdit(), "10");
    Choose(dlg.unitCombo(), 0);
    EXPECT_EQ(dlg.rateEdit()->text(), "50");
    EXPECT_EQ(dlg.record().rateCode, 200);
}

TEST_F(SetupDialogTest, SpinNeverGoesBelowFiftyMilliseconds) {
    Open();
    QTest::mouseClick(dlg.rateSpin()->downButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.rateEdit()->text(), "50");
    Type(dlg.rateEdit(), "10");
    QTest::mouseClick(dlg.rateSpin()->downButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.rateEdit()->text(), "50");
    QTest::mouseClick(dlg.rateSpin()->upButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.rateEdit()->text(), "51");

    // Other units step down to 1.
    Choose(dlg.unitCombo(), 1);
    Type(dlg.rateEdit(), "2");
    QTest::mouseClick(dlg.rateSpin()->downButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.rateSpin()->downButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.rateEdit()->text(), "1");
}

TEST_F(SetupDialogTest, SetupBeforeConnectedDoesNothing) {
    Open();
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    sim.faults().unplugged = true;
    ASSERT_TRUE(PollAndWait(dlg));
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(sim.Writes().empty());
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(stored, DefaultStored());
}

TEST_F(SetupDialogTest, SetupWritesTheFrameWithTheClockAndReplacesTheStoredRecord) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    Choose(dlg.unitCombo(), 2);
    Type(dlg.rateEdit(), "2");
    ClickRadio(dlg.ledRadio(3));
    ClickRadio(dlg.automaticRadio());
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);

    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.setupWritten());
    const auto now = LocalFields(clock.Now());
    ASSERT_TRUE(now.has_value());
    const int year = now->tm_year + 1900;
    // In Normal mode the thresholds are the stored ones, unchanged.
    const Bytes expected{0x01,
                         0x00,
                         0x16,
                         0,
                         0,
                         0,
                         0,
                         0,
                         0, // sampleCount, freeFallCount
                         10,
                         0, // rateCode: 2 Minute
                         0,
                         3,
                         4,
                         5, // flags, thresholds
                         static_cast<std::uint8_t>(year & 0xFF),
                         static_cast<std::uint8_t>(year >> 8),
                         static_cast<std::uint8_t>(now->tm_mon + 1),
                         static_cast<std::uint8_t>(now->tm_mday),
                         static_cast<std::uint8_t>(now->tm_hour),
                         static_cast<std::uint8_t>(now->tm_min),
                         static_cast<std::uint8_t>(now->tm_sec),
                         0,
                         1,
                         0}; // no light, automatic, byte 21
    EXPECT_EQ(AllWrites(sim), expected);
    EXPECT_EQ(stored[0], 10);
    EXPECT_EQ(stored[13], 0);
    EXPECT_EQ(stored[14], 1);
    EXPECT_EQ(prompts.Messages(), QStringList{"The DATA LOGGER is running... "});
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].icon, PromptIcon::Information);
    EXPECT_FALSE(sim.IsOpen());
}

TEST_F(SetupDialogTest, MotionDetectionSendsTheChosenThresholdsAndManualStartAsksToPress) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    ClickRadio(dlg.motionRadio());
    EXPECT_TRUE(dlg.thresholdCombo(0)->isEnabled());
    dlg.thresholdCombo(0)->setCurrentIndex(0);
    dlg.thresholdCombo(1)->setCurrentIndex(8);
    dlg.thresholdCombo(2)->setCurrentIndex(17);
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    const Bytes frame = AllWrites(sim);
    ASSERT_EQ(frame.size(), 25u);
    EXPECT_EQ(frame[3 + 8], 1);
    EXPECT_EQ(frame[3 + 9], 1);
    EXPECT_EQ(frame[3 + 10], 9);
    EXPECT_EQ(frame[3 + 11], 18);
    EXPECT_EQ(prompts.Messages(),
              QStringList{"To start logging,you must press and hold until green LED flash."});
}

TEST_F(SetupDialogTest, RateBelowFiftyMillisecondsIsRefusedAndTheDialogStays) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    Type(dlg.rateEdit(), "10");
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.Messages(), QStringList{"The sampling rate must be larger than 50ms!"});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(sim.Writes().empty());
    EXPECT_EQ(stored, DefaultStored());
}

TEST_F(SetupDialogTest, DefaultRestoresFiftyMillisecondsNormalManualTenSeconds) {
    stored = {8, 0, 3, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 20, 1};
    Open();
    QTest::mouseClick(dlg.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.rateEdit()->text(), "50");
    EXPECT_EQ(dlg.unitCombo()->currentIndex(), 0);
    EXPECT_EQ(dlg.record().rateCode, 200);
    EXPECT_EQ(dlg.record().recordFlags, 0);
    EXPECT_EQ(dlg.record().ledCycle, 10);
    EXPECT_EQ(dlg.record().startMode, 0);
    EXPECT_EQ(dlg.record().thresholdX, 2); // thresholds keep their values
    EXPECT_TRUE(dlg.normalRadio()->isChecked());
    EXPECT_TRUE(dlg.manualRadio()->isChecked());
    EXPECT_TRUE(dlg.ledRadio(0)->isChecked());
    EXPECT_FALSE(dlg.thresholdCombo(0)->isEnabled());
    EXPECT_EQ(dlg.thresholdCombo(0)->currentIndex(), -1);
}

// Regression: a stored LED byte that no radio stands for (a hand-edited settings
// file) showed "10s" but was written unchanged.
TEST_F(SetupDialogTest, LedCycleWrittenIsTheOneShown) {
    stored[13] = 15;
    Open();
    EXPECT_TRUE(dlg.ledRadio(0)->isChecked());
    ASSERT_TRUE(PollAndWait(dlg));
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    const Bytes frame = AllWrites(sim);
    ASSERT_EQ(frame.size(), 25u);
    EXPECT_EQ(frame[3 + 19], 10);
    EXPECT_EQ(stored[13], 10);
}

TEST_F(SetupDialogTest, FailedWriteStillReplacesTheStoredRecord) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    Type(dlg.rateEdit(), "60");
    sim.faults().write = true;
    QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.setupWritten());
    EXPECT_EQ(stored[0], 240);
    EXPECT_EQ(prompts.Messages(), QStringList{"Failed writing data to the datalogger."});
    EXPECT_FALSE(sim.IsOpen());
}

} // namespace
} // namespace quiver
