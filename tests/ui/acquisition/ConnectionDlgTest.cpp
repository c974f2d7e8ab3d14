// The run and download dialogs against the simulated logger: polling, the points
// rule, and their buttons acting only while the last poll found the logger.
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/acquisition/UpDownButtons.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>

namespace quiver {
namespace {

void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

class RunDialogTest : public ::testing::Test {
protected:
    RunDialogTest() : dlg(sim, prompts, clock) {
        dlg.SetStartReading([this](CLoggerLink& link, int points) {
            ++starts;
            startedPoints = points;
            startedInterval = link.record().rateCode;
            return startResult;
        });
    }
    void Open() {
        dlg.Prepare(rateIndex, pointsText);
        dlg.show();
    }

    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock{1301615998};
    CRunDlg dlg;
    int rateIndex = 2;
    std::string pointsText = "10000";
    int starts = 0;
    int startedPoints = -1;
    int startedInterval = -1;
    bool startResult = true;
};

TEST_F(RunDialogTest, OpensOnTheRememberedValuesAndPolls) {
    rateIndex = 4;
    pointsText = "250";
    Open();
    EXPECT_EQ(dlg.windowTitle(), "Connecting...");
    EXPECT_EQ(dlg.rateCombo()->currentText(), "10s");
    EXPECT_EQ(dlg.rateCombo()->count(), 6);
    EXPECT_EQ(dlg.pointsEdit()->text(), "250");
    sim.faults().unplugged = true;
    dlg.OnPollTimer();
    EXPECT_EQ(dlg.windowTitle(), "Not Connected");
    sim.faults().unplugged = false;
    dlg.OnPollTimer();
    EXPECT_EQ(dlg.windowTitle(), "Connected");
}

// Regression: a hand-edited RTSAMP outside 0..5 must not leave the reading with
// no interval.
TEST_F(RunDialogTest, RememberedRateIndexOutsideTheListSelectsTwoSeconds) {
    rateIndex = 9;
    Open();
    EXPECT_EQ(dlg.rateCombo()->currentText(), "2s");
    dlg.OnPollTimer();
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(startedInterval, 2000);
    EXPECT_EQ(rateIndex, 2);
}

TEST_F(RunDialogTest, PointsEditKeepsOneToOneHundredThousandAndEmptyStaysEmpty) {
    Open();
    Type(dlg.pointsEdit(), "250000");
    EXPECT_EQ(dlg.pointsEdit()->text(), "100000");
    dlg.pointsEdit()->selectAll();
    QTest::keyClick(dlg.pointsEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dlg.pointsEdit()->text(), "");
    QTest::mouseClick(dlg.pointsSpin()->upButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.pointsEdit()->text(), "1");
    Type(dlg.pointsEdit(), "100000");
    QTest::mouseClick(dlg.pointsSpin()->upButton(), Qt::LeftButton);
    EXPECT_EQ(dlg.pointsEdit()->text(), "100000");
}

TEST_F(RunDialogTest, RunBeforeTheFirstPollDoesNothing) {
    Open();
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 0);
    sim.faults().unplugged = true;
    dlg.OnPollTimer();
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 0);
}

// Regression: RUN with an empty points text would start a reading whose record
// has room for no sample; the dialog refuses it and stays open.
TEST_F(RunDialogTest, RunWithEmptyPointsIsRefused) {
    Open();
    dlg.OnPollTimer();
    dlg.pointsEdit()->clear();
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(pointsText, "10000");
    EXPECT_EQ(prompts.Messages().size(), 1);
}

TEST_F(RunDialogTest, RunClosesRemembersTheChoiceAndStartsTheReading) {
    Open();
    dlg.OnPollTimer();
    dlg.rateCombo()->setCurrentIndex(5);
    Type(dlg.pointsEdit(), "42");
    EXPECT_FALSE(dlg.linkWindowExists());
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.pollTimer().isActive());
    EXPECT_TRUE(dlg.linkWindowExists());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(startedPoints, 42);
    EXPECT_EQ(startedInterval, 60000);
    EXPECT_EQ(rateIndex, 5);
    EXPECT_EQ(pointsText, "42");
    EXPECT_TRUE(dlg.readingStarted());
}

TEST_F(RunDialogTest, CancelClosesWithoutTraffic) {
    Open();
    dlg.OnPollTimer();
    const auto before = sim.exchanges.size();
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(sim.exchanges.size(), before);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(pointsText, "10000");
}

class DownloadDialogTest : public ::testing::Test {
protected:
    DownloadDialogTest() : dlg(sim, prompts, clock) {
        dlg.SetDownload([this](CLoggerLink& link) {
            ++downloads;
            // What the memory download does first: find and open the logger.
            return link.FindLogger() != -1;
        });
    }

    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock{1301615998};
    CDownloadDlg dlg;
    int downloads = 0;
};

TEST_F(DownloadDialogTest, StatusTextsFollowThePolls) {
    dlg.Prepare();
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Connecting...");
    EXPECT_EQ(dlg.statusText(), "Waiting for connecting...");
    QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(downloads, 0);

    sim.faults().unplugged = true;
    dlg.OnPollTimer();
    EXPECT_EQ(dlg.windowTitle(), "Not Connected");
    EXPECT_EQ(dlg.statusText(), "Connecting failed. Ensure logger inserted and try again.");
    QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
    EXPECT_EQ(downloads, 0);

    sim.faults().unplugged = false;
    dlg.OnPollTimer();
    EXPECT_EQ(dlg.windowTitle(), "Connected");
    EXPECT_EQ(dlg.statusText(),
              "Press Download to stop logging and load data from logger, or Cancel to exit.");
}

} // namespace
} // namespace quiver
