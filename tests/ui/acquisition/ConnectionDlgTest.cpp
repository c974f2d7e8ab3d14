// The run and download dialogs against the simulated logger: polling, the points
// rule, and their buttons acting only while the last poll found the logger; a
// poll whose look-up takes its time on the link thread.
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "logger/SimulatedLogger.h"
#include "support/LinkFixture.h"
#include "support/PollWait.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/acquisition/UpDownButtons.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
    RunDialogTest() : dlg(session, prompts) {
        dlg.SetStartReading([this](int points, std::uint16_t intervalMs) {
            ++starts;
            startedPoints = points;
            startedInterval = intervalMs;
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
    CQMDoc doc;
    IAcquisitionListener quiet;
    CAcquisitionSession session{sim, clock, doc, quiet};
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
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Not Connected");
    sim.faults().unplugged = false;
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Connected");
}

// Regression: a hand-edited RTSAMP outside 0..5 must not leave the reading with
// no interval.
TEST_F(RunDialogTest, RememberedRateIndexOutsideTheListSelectsTwoSeconds) {
    rateIndex = 9;
    Open();
    EXPECT_EQ(dlg.rateCombo()->currentText(), "2s");
    ASSERT_TRUE(PollAndWait(dlg));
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
    ASSERT_TRUE(PollAndWait(dlg));
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 0);
}

// Regression: RUN with an empty points text would start a reading whose record
// has room for no sample; the dialog refuses it and stays open.
TEST_F(RunDialogTest, RunWithEmptyPointsIsRefused) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    dlg.pointsEdit()->clear();
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(pointsText, "10000");
    EXPECT_EQ(prompts.Messages().size(), 1);
}

TEST_F(RunDialogTest, RunClosesRemembersTheChoiceAndStartsTheReading) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    dlg.rateCombo()->setCurrentIndex(5);
    Type(dlg.pointsEdit(), "42");
    QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.pollTimer().isActive());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(startedPoints, 42);
    EXPECT_EQ(startedInterval, 60000);
    EXPECT_EQ(rateIndex, 5);
    EXPECT_EQ(pointsText, "42");
    EXPECT_TRUE(dlg.readingStarted());
}

TEST_F(RunDialogTest, CancelClosesWithoutTraffic) {
    Open();
    ASSERT_TRUE(PollAndWait(dlg));
    const auto before = sim.exchanges.size();
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(sim.exchanges.size(), before);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(pointsText, "10000");
}

class DownloadDialogTest : public ::testing::Test {
protected:
    DownloadDialogTest() : dlg(session) {
        dlg.SetDownload([this] {
            ++downloads;
            // What the memory download does first: find the logger.
            return session.link().FindLogger() != -1;
        });
    }

    CSimulatedLogger sim;
    FixedClock clock{1301615998};
    CQMDoc doc;
    IAcquisitionListener quiet;
    CAcquisitionSession session{sim, clock, doc, quiet};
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
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Not Connected");
    EXPECT_EQ(dlg.statusText(), "Connecting failed. Ensure logger inserted and try again.");
    QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
    EXPECT_EQ(downloads, 0);

    sim.faults().unplugged = false;
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Connected");
    EXPECT_EQ(dlg.statusText(),
              "Press Download to stop logging and load data from logger, or Cancel to exit.");
}

// A simulated logger whose device listing waits until the test lets it go: a
// poll's look-up that takes its time on the link thread.
class SlowListingLogger : public CSimulatedLogger {
public:
    int DeviceCount(std::uint32_t& count) override {
        std::unique_lock<std::mutex> lock(mutex_);
        ++listings_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return CSimulatedLogger::DeviceCount(count);
    }
    // Waits until a listing has begun (it then waits for Release).
    bool WaitListing() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return listings_ > 0; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int listings() {
        std::lock_guard<std::mutex> lock(mutex_);
        return listings_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int listings_ = 0;
    bool released_ = false;
};

TEST(SlowPollTest, TheWindowRunsOnAndTheAnswerIsShownWhenItArrives) {
    struct Case {
        bool unplugged;
        const char* title;
        const char* status;
    } cases[] = {
        {false, "Connected",
         "Press Download to stop logging and load data from logger, or Cancel to exit."},
        {true, "Not Connected", "Connecting failed. Ensure logger inserted and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SlowListingLogger sim;
        sim.faults().unplugged = c.unplugged;
        FixedClock clock{1301615998};
        CQMDoc doc;
        IAcquisitionListener quiet;
        CAcquisitionSession session(sim, clock, doc, quiet);
        CDownloadDlg dlg(session);
        dlg.Prepare();
        dlg.pollTimer().stop(); // the test runs the handler itself
        dlg.show();

        dlg.OnPollTimer();
        ASSERT_TRUE(sim.WaitListing());
        bool handled = false;
        QMetaObject::invokeMethod(
            &dlg, [&handled] { handled = true; }, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&handled] { return handled; }, 20000));
        dlg.OnPollTimer(); // falls due while the first is on its way: skipped
        EXPECT_TRUE(dlg.pollPending());
        EXPECT_EQ(dlg.windowTitle(), "Connecting...");
        EXPECT_EQ(dlg.statusText(), "Waiting for connecting...");
        EXPECT_FALSE(dlg.connected());

        sim.Release();
        ASSERT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.pollPending(); }, 20000));
        EXPECT_EQ(dlg.windowTitle(), c.title);
        EXPECT_EQ(dlg.statusText(), c.status);
        EXPECT_EQ(dlg.connected(), !c.unplugged);
        EXPECT_EQ(sim.listings(), 1);
    }
}

// Closed and opened again while a poll was on its way: its answer belongs to the
// earlier opening and is dropped.
TEST(SlowPollTest, AnAnswerFromAnEarlierOpeningIsDropped) {
    SlowListingLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock{1301615998};
    CQMDoc doc;
    IAcquisitionListener quiet;
    CAcquisitionSession session(sim, clock, doc, quiet);
    CRunDlg dlg(session, prompts);
    int rateIndex = 2;
    std::string pointsText = "10";
    dlg.Prepare(rateIndex, pointsText);
    dlg.pollTimer().stop();
    dlg.show();
    dlg.OnPollTimer();
    ASSERT_TRUE(sim.WaitListing());
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    dlg.Prepare(rateIndex, pointsText);
    dlg.pollTimer().stop();
    dlg.show();
    sim.Release();
    ASSERT_TRUE(QTest::qWaitFor([&dlg] { return !dlg.pollPending(); }, 20000));
    EXPECT_EQ(dlg.windowTitle(), "Connecting...");
    EXPECT_FALSE(dlg.connected());
    ASSERT_TRUE(PollAndWait(dlg));
    EXPECT_EQ(dlg.windowTitle(), "Connected");
}

} // namespace
} // namespace quiver
