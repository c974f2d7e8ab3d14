// The acquisition side of the main window against the simulated logger: the
// dialogs are run by a scripted modal runner, the timers' handlers are called
// directly, so nothing waits for a real second to pass.
#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/ListWindows.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/ScriptedPrompts.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "support/PollWait.h"
#include "support/RecordFixtures.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/LoadingWindow.h"
#include "ui/acquisition/LoggerSetupDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/graph/QMView.h"
#include "ui/graph/SummaryDlg.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quiver {
namespace {

class AcquisitionTest : public ::testing::Test {
protected:
    AcquisitionTest() : clock(1301615998), frame(prompts, clock, sim, SettingsFilePath()) {
        QFile::remove(PreviousMeasurementPath());
        frame.resize(1200, 800);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
        acq().SetModalRunner([this](QDialog&) {
            if (script) {
                script();
            }
        });
    }
    ~AcquisitionTest() override { QFile::remove(PreviousMeasurementPath()); }

    AcquisitionWindows& acq() { return frame.acquisition(); }
    const DisplayState& display() { return frame.doc().display(); }

    // The run dialog as a user drives it: wait for "Connected", type the points,
    // press RUN.
    void ScriptRun(const char* points) {
        script = [this, points] {
            CRunDlg& dlg = acq().runDialog();
            ASSERT_TRUE(PollAndWait(dlg));
            dlg.pointsEdit()->setText(QString::fromLatin1(points));
            QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
        };
    }

    // True when, once the view has painted, one of the summary bar's fields
    // shows `text`.
    bool SummaryShows(const std::string& text) {
        frame.view().repaint();
        const CSummaryDlg* bar = frame.view().summaryBar();
        if (bar == nullptr) {
            return false;
        }
        for (const QLineEdit* edit : bar->findChildren<QLineEdit*>()) {
            if (edit->text() == QString::fromStdString(text)) {
                return true;
            }
        }
        return false;
    }

    void ScriptDownload() {
        script = [this] {
            CDownloadDlg& dlg = acq().downloadDialog();
            ASSERT_TRUE(PollAndWait(dlg));
            QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
        };
    }

    // A timer's handler and the wait for what it started on the link thread.
    void Tick() {
        acq().OnLiveTimer();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));
    }
    void Cycle() {
        acq().OnSpectralTimer();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));
    }

    // A command that starts a reading, and the wait for the start's exchanges on
    // the link thread.
    void Start(int command) {
        frame.RunCommand(command);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));
    }

    // The Download command, and the wait for its transfer on the link thread.
    void RunDownload() {
        frame.RunCommand(cmd::kDownload);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !acq().IsDownloading(); }, 20000));
    }

    // A stored previous measurement, read back into a document of its own.
    bool LoadStored(CQMDoc& into) {
        ScriptedPrompts quiet;
        return LoadPreviousMeasurementAt(into, quiet, PreviousMeasurementPath());
    }

    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock;
    CMainFrame frame;
    std::function<void()> script;
};

TEST_F(AcquisitionTest, LiveReadingRunsToTheRequestedPointsAndStoresThem) {
    QSignalSpy appended(&frame.doc(), &CQMDoc::liveSampleAppended);
    ScriptRun("5");
    Start(cmd::kRun);

    ASSERT_TRUE(frame.flags().readingActive);
    EXPECT_TRUE(acq().liveTimer().isActive());
    EXPECT_EQ(acq().liveTimer().interval(), 2000); // remembered "2s"
    EXPECT_EQ(display().shownCount, 1);
    EXPECT_TRUE(frame.flags().openPromptArmed);
    EXPECT_TRUE(frame.flags().downloadPromptArmed);
    EXPECT_EQ(frame.settings().rtSampPoints, "5");
    EXPECT_TRUE(sim.IsOpen());

    Tick();
    EXPECT_TRUE(SummaryShows("2")) << "the summary bar follows every sample";
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    EXPECT_EQ(display().shownCount, 5);
    EXPECT_EQ(appended.count(), 5);
    EXPECT_TRUE(SummaryShows("5"));
    EXPECT_EQ(display().summary.samples, "5");
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(acq().liveTimer().isActive());
    EXPECT_TRUE(frame.flags().unsavedAcquisition);
    EXPECT_FALSE(sim.IsOpen());

    CQMDoc stored;
    ASSERT_TRUE(LoadStored(stored));
    EXPECT_EQ(stored.record().samples.size(), 5u);
}

TEST_F(AcquisitionTest, StopAfterFiveOfOneHundredStoresTheFiveSamples) {
    ScriptRun("100");
    Start(cmd::kRun);
    ASSERT_TRUE(frame.flags().readingActive);
    for (int tick = 0; tick < 4; ++tick) {
        Tick();
    }
    ASSERT_EQ(display().shownCount, 5);
    ASSERT_TRUE(frame.flags().readingActive);

    frame.RunCommand(cmd::kStopReading);
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(acq().liveTimer().isActive());
    EXPECT_FALSE(sim.IsOpen());

    CQMDoc stored;
    ASSERT_TRUE(LoadStored(stored));
    EXPECT_EQ(stored.record().samples.size(), 5u);
    EXPECT_EQ(stored.record().isRealTime, 1);
}

// A tick's exchange runs on the link thread: a tick due while one is on its way is
// skipped, and Stop Reading meanwhile keeps the samples so far, drops the late
// one and closes the link when the exchange is back.
TEST_F(AcquisitionTest, TickOnItsWayIsNotDoubledAndStopReadingWaitsForIt) {
    ScriptRun("100");
    Start(cmd::kRun);
    ASSERT_TRUE(frame.flags().readingActive);
    Tick();
    ASSERT_EQ(display().shownCount, 2);
    acq().OnLiveTimer();
    EXPECT_TRUE(acq().LinkBusy());
    acq().OnLiveTimer(); // due meanwhile: skipped
    frame.RunCommand(cmd::kStopReading);
    EXPECT_FALSE(frame.flags().readingActive);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));
    EXPECT_EQ(display().shownCount, 2) << "the sample that came after Stop Reading is dropped";
    EXPECT_FALSE(sim.IsOpen());
    int ticks = 0;
    for (const auto& w : sim.Writes()) {
        ticks += !w.empty() && w[0] == 0xF2 ? 1 : 0;
    }
    EXPECT_EQ(ticks, 2);
    CQMDoc stored;
    ASSERT_TRUE(LoadStored(stored));
    EXPECT_EQ(stored.record().samples.size(), 2u);
}

TEST_F(AcquisitionTest, OnePointReadingEndsAtStartWithoutATimer) {
    ScriptRun("1");
    Start(cmd::kRun);
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(acq().liveTimer().isActive());
    EXPECT_EQ(display().shownCount, 1);
    EXPECT_FALSE(sim.IsOpen());
    CQMDoc stored;
    EXPECT_TRUE(LoadStored(stored));
}

TEST_F(AcquisitionTest, FailedTickShowsTheMessageAndKeepsTheSamples) {
    sim.faults().liveTick = 2;
    ScriptRun("100");
    Start(cmd::kRun);
    Tick();
    Tick();
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(acq().liveTimer().isActive());
    EXPECT_EQ(display().shownCount, 2);
    EXPECT_EQ(prompts.Messages(), QStringList{"Failed reading data from the datalogger."});
    EXPECT_FALSE(sim.IsOpen());
}

TEST_F(AcquisitionTest, SpectralReadingRepeatsEveryCycleUntilStopped) {
    Start(cmd::kSpectralReading);
    ASSERT_TRUE(frame.flags().readingActive);
    ASSERT_TRUE(acq().IsLoading());
    CLoadingWindow* loading = acq().loadingWindow();
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->windowTitle(), "Loading...");
    EXPECT_EQ(loading->Maximum(), 20);
    EXPECT_TRUE(acq().spectralTimer().isActive());
    EXPECT_TRUE(acq().progressTimer().isActive());

    for (int step = 0; step < 3; ++step) {
        acq().OnProgressTimer();
    }
    EXPECT_EQ(loading->Position(), 2);

    Cycle();
    EXPECT_FALSE(acq().IsLoading());
    EXPECT_FALSE(acq().progressTimer().isActive());
    EXPECT_EQ(acq().progressCounter(), 0);
    EXPECT_EQ(frame.doc().record().samples.size(), 256u);
    EXPECT_EQ(frame.doc().record().header.rateCode, 0);
    EXPECT_TRUE(frame.flags().unsavedAcquisition);
    EXPECT_TRUE(acq().spectralTimer().isActive());
    EXPECT_TRUE(sim.IsOpen());

    Cycle(); // a second capture
    EXPECT_TRUE(acq().spectralTimer().isActive());

    frame.RunCommand(cmd::kStopReading);
    Cycle();
    EXPECT_FALSE(acq().spectralTimer().isActive());
    EXPECT_FALSE(sim.IsOpen());
    CQMDoc stored;
    ASSERT_TRUE(LoadStored(stored));
    EXPECT_EQ(stored.record().samples.size(), 256u);
}

// Every capture of the repeated reading goes to the document's capture history
// from the first one, with no Analysis window open, each with its start.
TEST_F(AcquisitionTest, SpectralCapturesGoToTheDocumentsHistory) {
    Start(cmd::kSpectralReading);
    for (int cycle = 0; cycle < 3; ++cycle) {
        clock.AdvanceMs(2000);
        Cycle();
    }
    const CaptureHistory& history = frame.doc().captureHistory();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.at(1).startMs - history.at(0).startMs, 2000);
    EXPECT_EQ(history.at(2).startMs - history.at(1).startMs, 2000);
    EXPECT_EQ(history.at(2).samples, frame.doc().record().samples);
    EXPECT_EQ(frame.doc().record().captureStartsMs,
              (std::vector<std::int64_t>{history.at(2).startMs}));
    frame.RunCommand(cmd::kStopReading);
    Cycle();
    EXPECT_EQ(frame.doc().captureHistory().size(), 3u) << "kept after the reading ended";

    // The next reading starts a history of its own.
    Start(cmd::kSpectralReading);
    Cycle();
    EXPECT_EQ(frame.doc().captureHistory().size(), 1u);
    frame.RunCommand(cmd::kStopReading);
    Cycle();
}

// The readout band under the plot describes the record shown. A new record
// (Open or a download, the start of a live reading, a spectral reading's first
// capture) and a switch of the graph type empty it; live samples keep it, and
// each later spectral capture recomputes it for the same point.
TEST_F(AcquisitionTest, ReadoutFollowsTheRecordShown) {
    CQMView& view = frame.view();
    auto readout = [&] { return view.model().state().readout.lines[0]; };
    auto pointNearTheLeft = [&] {
        (void)view.grab();
        const PlotRect p = view.layout().plot;
        QTest::mouseMove(&view, QPoint(p.left + 4, (p.top + p.bottom) / 2));
        QTest::mouseMove(&view, QPoint(p.left + 3, (p.top + p.bottom) / 2));
        return readout();
    };
    auto downloaded = [](int n) {
        std::vector<Sample> samples;
        for (int i = 0; i < n; ++i) {
            samples.push_back({(i % 5) / 10.0, 0.25, 1.0, 1.1});
        }
        return test::MakeRecord((1 << 2) | 1, {2026, 3, 5, 10, 11, 10}, std::move(samples));
    };
    frame.doc().ReplaceRecord(downloaded(500));
    ASSERT_FALSE(pointNearTheLeft().empty());
    frame.doc().ReplaceRecord(downloaded(300));
    EXPECT_EQ(readout(), "") << "Open or a download";

    ASSERT_FALSE(pointNearTheLeft().empty());
    ScriptRun("3");
    Start(cmd::kRun);
    ASSERT_TRUE(frame.flags().readingActive);
    EXPECT_EQ(readout(), "") << "the start of a live reading";
    const std::string live = pointNearTheLeft();
    ASSERT_FALSE(live.empty());
    Tick();
    EXPECT_EQ(readout(), live) << "a live sample";
    Tick();
    ASSERT_FALSE(frame.flags().readingActive);

    prompts.defaultYes = false; // no save before the spectral reading
    ASSERT_FALSE(pointNearTheLeft().empty());
    Start(cmd::kSpectralReading);
    Cycle();
    ASSERT_GT(display().shownCount, 0);
    EXPECT_EQ(readout(), "") << "the first spectral capture";
    const std::string first = pointNearTheLeft();
    ASSERT_FALSE(first.empty());
    Cycle();
    EXPECT_EQ(readout().substr(0, first.find(':', 16)), first.substr(0, first.find(':', 16)))
        << "a later capture, the same point";
    frame.RunCommand(cmd::kStopReading);
    Cycle();

    ASSERT_FALSE(pointNearTheLeft().empty());
    frame.RunCommand(display().frequencyView ? cmd::kTimeDomain : cmd::kFrequencyDomain);
    EXPECT_EQ(readout(), "") << "a graph-type switch";
}

TEST_F(AcquisitionTest, SpectralReadingStoppedInItsFirstTwoSecondsReadsNoCapture) {
    // Stop Reading, or the loading window's Cancel, which means the same then.
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Stop Reading");
        Start(cmd::kSpectralReading);
        ASSERT_TRUE(acq().IsLoading());
        const auto writesBefore = sim.Writes().size();
        if (cancel) {
            ASSERT_NE(acq().loadingWindow()->cancelButton(), nullptr);
            QTest::mouseClick(acq().loadingWindow()->cancelButton(), Qt::LeftButton);
            EXPECT_FALSE(frame.flags().readingActive);
        } else {
            frame.RunCommand(cmd::kStopReading);
        }
        Cycle();
        EXPECT_FALSE(acq().IsLoading());
        EXPECT_FALSE(acq().spectralTimer().isActive());
        EXPECT_FALSE(acq().progressTimer().isActive());
        EXPECT_FALSE(sim.IsOpen());
        EXPECT_EQ(sim.Writes().size(), writesBefore);
        EXPECT_EQ(display().shownCount, 0);
    }
}

TEST_F(AcquisitionTest, SpectralReadingWithoutALoggerSaysSo) {
    sim.faults().unplugged = true;
    Start(cmd::kSpectralReading);
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(acq().IsLoading());
    EXPECT_EQ(prompts.Messages(),
              QStringList{"Connecting failed. Ensure logger inserted and try again."});
}

TEST_F(AcquisitionTest, DownloadShowsTheLoadingWindowOnTheGraphAndFillsTheRecord) {
    // 300 records of 6 bytes are 8 blocks; 3 events one more.
    sim.samplesPerRecording = 300;
    sim.eventsPerRecording = 3;
    sim.SetSetup(sim.setup());
    ScriptDownload();
    int shownSteps = 0;
    int lastPosition = -1;
    int maximum = 0;
    bool placedOnView = true;
    acq().onLoadingProgress = [&](const CLoadingWindow& w) {
        shownSteps += w.isVisible() ? 1 : 0;
        lastPosition = w.Position();
        maximum = w.Maximum();
        const QWidget& view = frame.view();
        const QPoint expected = LoadingWindowDownloadPosition(
            QRect(view.mapToGlobal(QPoint(0, 0)), view.size()), w.frameGeometry().size());
        placedOnView = placedOnView && w.pos() == expected;
    };
    RunDownload();

    EXPECT_EQ(maximum, 9);
    EXPECT_EQ(lastPosition, 9);
    // Steps that arrive faster than the window takes them are shown once, at the
    // latest position.
    EXPECT_GE(shownSteps, 2) << "the bar is shown at the start and as the blocks arrive";
    EXPECT_TRUE(placedOnView);
    EXPECT_FALSE(acq().IsLoading());
    EXPECT_EQ(display().shownCount, 300);
    EXPECT_EQ(display().displayMode, DisplayMode::Graph);
    EXPECT_EQ(frame.doc().record().freeFallEvents.size(), 3u);
    EXPECT_TRUE(frame.flags().unsavedAcquisition);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_FALSE(acq().downloadDialog().isVisible());
    CQMDoc stored;
    ASSERT_TRUE(LoadStored(stored));
    EXPECT_EQ(stored.record().samples.size(), 300u);
}

// Regression: a download of free-fall events without samples left an open data
// list standing over no samples instead of closing it, and the list windows a
// new download refreshes stayed minimised.
TEST_F(AcquisitionTest, ListWindowsFollowTheDownloadedRecord) {
    ScriptDownload();
    RunDownload();
    ASSERT_EQ(display().shownCount, 600);
    frame.RunCommand(cmd::kImportList);
    frame.lists().OnListTimer();
    frame.RunCommand(cmd::kFreeFallEvents);
    QPointer<CDataListDlg> list = frame.lists().dataList();
    QPointer<CFreeFallDlg> events = frame.lists().freeFall();
    ASSERT_TRUE(list && events);

    list->showMinimized();
    events->showMinimized();
    RunDownload();
    ASSERT_EQ(display().shownCount, 600);
    ASSERT_TRUE(list && events);
    EXPECT_FALSE(list->isMinimized());
    EXPECT_FALSE(events->isMinimized());

    // Three events and no samples: the events stay listed, the data list closes.
    const std::vector<std::uint8_t> eventBytes = {11, 3, 31, 23, 59, 58, 11, 4,  1,
                                                  0,  0, 1,  11, 4,  2,  12, 30, 0};
    MeasurementHeader header;
    header.freeFallCount = 3;
    sim.SetMemory(header, {}, eventBytes);
    events->showMinimized();
    RunDownload();
    EXPECT_EQ(display().shownCount, 0);
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->isVisible());
    EXPECT_FALSE(events->isMinimized());
    EXPECT_EQ(frame.doc().record().freeFallEvents.size(), 3u);
    EXPECT_FALSE(frame.lists().listWindowOpened());
    EXPECT_TRUE(list.isNull() || !list->isVisible());
}

// Regression: a spectral cycle refreshed a minimised data list without bringing
// it back.
TEST_F(AcquisitionTest, SpectralCycleRestoresAMinimisedDataList) {
    Start(cmd::kSpectralReading);
    Cycle();
    ASSERT_EQ(frame.doc().record().samples.size(), 256u);
    frame.RunCommand(cmd::kImportList);
    frame.lists().OnListTimer();
    QPointer<CDataListDlg> list = frame.lists().dataList();
    ASSERT_TRUE(list);
    list->showMinimized();
    Cycle();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isMinimized());
    frame.RunCommand(cmd::kStopReading);
    Cycle();
}

TEST_F(AcquisitionTest, LoggerUnpluggedBetweenPollAndDownloadFailsWithoutAMessage) {
    script = [this] {
        CDownloadDlg& dlg = acq().downloadDialog();
        ASSERT_TRUE(PollAndWait(dlg));
        ASSERT_TRUE(dlg.connected());
        sim.faults().unplugged = true;
        QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
    };
    RunDownload();
    EXPECT_FALSE(acq().downloadDialog().isVisible());
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(display().shownCount, 0);
    EXPECT_FALSE(frame.flags().unsavedAcquisition);
    EXPECT_FALSE(acq().IsLoading());
}

TEST_F(AcquisitionTest, LoggerSetupArmsTheSavePromptsOnlyWhenWritten) {
    frame.flags().openPromptArmed = false;
    script = [this] {
        CLoggerSetupDlg& dlg = acq().setupDialog();
        ASSERT_TRUE(PollAndWait(dlg));
        QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    };
    sim.faults().write = true;
    frame.RunCommand(cmd::kLoggerSetup);
    EXPECT_FALSE(frame.flags().openPromptArmed);
    EXPECT_FALSE(frame.flags().downloadPromptArmed);

    sim.faults().write = false;
    prompts.Clear();
    frame.RunCommand(cmd::kLoggerSetup);
    EXPECT_TRUE(frame.flags().openPromptArmed);
    EXPECT_TRUE(frame.flags().downloadPromptArmed);
    EXPECT_EQ(prompts.Messages(),
              QStringList{"To start logging,you must press and hold until green LED flash."});
    EXPECT_EQ(sim.setup().rateCode, 200);
}

TEST_F(AcquisitionTest, TheFreeFallChoiceIsTheBitOfTheNextSetupWrite) {
    script = [this] {
        CLoggerSetupDlg& dlg = acq().setupDialog();
        ASSERT_TRUE(PollAndWait(dlg));
        QTest::mouseClick(dlg.setupButton(), Qt::LeftButton);
    };
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        frame.settings().freeFallDetection = on;
        frame.RunCommand(cmd::kLoggerSetup);
        EXPECT_EQ((sim.setup().recordFlags & 0x02) != 0, on);
        EXPECT_EQ((frame.settings().setupBytes[2] & 0x02) != 0, on) << "the stored setup follows";
    }
}

// A download as slow as on USB: the window handles what is posted to it while the
// blocks arrive, Open and Previous Measurement wait, and Cancel leaves the record
// and the store as they were.
TEST_F(AcquisitionTest, SlowDownloadKeepsTheWindowResponsiveAndCancelLeavesEverything) {
    frame.doc().ReplaceRecord(MeasurementRecord{});
    const MeasurementRecord before = frame.doc().record();
    sim.samplesPerRecording = 42 * 400; // 400 blocks
    sim.SetSetup(sim.setup());
    sim.SetRealLatency(true);
    ScriptDownload();
    frame.RunCommand(cmd::kDownload);
    ASSERT_TRUE(acq().IsDownloading());
    EXPECT_FALSE(frame.CommandEnabled(cmd::kOpen));
    EXPECT_FALSE(frame.CommandEnabled(cmd::kPreviousMeasurement));
    EXPECT_FALSE(frame.CommandEnabled(cmd::kDownload));

    int handled = 0;
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(0, &frame, [&handled] { ++handled; });
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CLoadingWindow* w = acq().loadingWindow();
            return handled == 5 && w != nullptr && w->Position() >= 3;
        },
        20000));
    EXPECT_TRUE(acq().IsDownloading()) << "the events were handled while the blocks arrived";
    frame.resize(1000, 700);
    frame.repaint();
    QPushButton* cancel = acq().loadingWindow()->cancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().IsDownloading(); }, 20000));

    EXPECT_EQ(frame.doc().record().samples, before.samples);
    EXPECT_EQ(frame.doc().record().header, before.header);
    EXPECT_FALSE(QFile::exists(PreviousMeasurementPath())) << "nothing stored";
    EXPECT_TRUE(prompts.log.empty()) << "a cancelled download shows nothing";
    EXPECT_FALSE(frame.flags().unsavedAcquisition);
    EXPECT_EQ(acq().loadingWindow(), nullptr);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(frame.CommandEnabled(cmd::kOpen));
}

// A full memory (what --sim-memory 2752470 gives) at a real logger's pace: the
// bar spans every block of it and Cancel ends the download early.
TEST_F(AcquisitionTest, FullSimulatedMemoryShowsItsBlocksAndCancels) {
    sim.samplesPerRecording = 2752470;
    sim.eventsPerRecording = 3;
    sim.SetSetup(sim.setup());
    sim.SetRealLatency(true);
    ScriptDownload();
    frame.RunCommand(cmd::kDownload);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CLoadingWindow* w = acq().loadingWindow();
            return w != nullptr && w->Position() >= 3;
        },
        20000));
    EXPECT_EQ(acq().loadingWindow()->Maximum(), 65535 + 1) << "every sample block and the events'";
    QTest::mouseClick(acq().loadingWindow()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().IsDownloading(); }, 20000));
    EXPECT_EQ(display().shownCount, 0);
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_FALSE(sim.IsOpen());
}

TEST_F(AcquisitionTest, ClosingDuringADownloadCancelsAndWaitsForIt) {
    sim.samplesPerRecording = 42 * 400;
    sim.SetSetup(sim.setup());
    sim.SetRealLatency(true);
    ScriptDownload();
    frame.RunCommand(cmd::kDownload);
    ASSERT_TRUE(QTest::qWaitFor([this] { return acq().loadingWindow() != nullptr; }, 20000));
    frame.RequestClose();
    EXPECT_FALSE(acq().IsDownloading());
    EXPECT_FALSE(sim.IsOpen()) << "the link is closed before the close sequence goes on";
    EXPECT_EQ(acq().loadingWindow(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(display().shownCount, 0);
    EXPECT_FALSE(QFile::exists(PreviousMeasurementPath()));
}

// A record on show before a reading is started.
MeasurementRecord ShownRecord() {
    std::vector<Sample> samples(50, Sample{0.5, 0.25, 1.0, 1.1});
    return test::MakeRecord((1 << 2) | 1, {2026, 3, 5, 10, 11, 10}, std::move(samples));
}

// A logger that is found but cannot be opened: a busy one says that connecting
// failed, one the system denies shows the access notice with the udev rule;
// Download and Run alike, and nothing else changes.
TEST_F(AcquisitionTest, LoggerFoundButNotOpenedIsToldForDownloadAndRun) {
    const QString connecting =
        QStringLiteral("Connecting failed. Ensure logger inserted and try again.");
    const QString denied =
        QStringLiteral("Logger found, but access is denied: install the udev rule "
                       "(see Help) or run from the desktop session.\nThe udev rule: ");
    struct Case {
        const char* name;
        bool busy;
        int command;
    } cases[] = {{"busy, Download", true, cmd::kDownload},
                 {"busy, Run", true, cmd::kRun},
                 {"denied, Download", false, cmd::kDownload},
                 {"denied, Run", false, cmd::kRun}};
    prompts.defaultYes = false; // no save before the reading
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        sim.faults().busy = c.busy;
        sim.faults().denied = !c.busy;
        bool connected = false;
        if (c.command == cmd::kDownload) {
            script = [&] {
                CDownloadDlg& dlg = acq().downloadDialog();
                ASSERT_TRUE(PollAndWait(dlg));
                connected = dlg.connected();
                QTest::mouseClick(dlg.downloadButton(), Qt::LeftButton);
            };
        } else {
            script = [&] {
                CRunDlg& dlg = acq().runDialog();
                ASSERT_TRUE(PollAndWait(dlg));
                connected = dlg.connected();
                dlg.pointsEdit()->setText(QStringLiteral("10"));
                QTest::mouseClick(dlg.runButton(), Qt::LeftButton);
            };
        }
        Start(c.command);
        EXPECT_TRUE(connected) << "the poll finds the logger";
        ASSERT_EQ(prompts.Messages().size(), 1);
        const QString message = prompts.Messages()[0];
        if (c.busy) {
            EXPECT_EQ(message, connecting);
        } else {
            EXPECT_TRUE(message.startsWith(denied)) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral("/70-quiverscope-logger.rules")))
                << message.toStdString();
        }
        EXPECT_EQ(display().shownCount, 0);
        EXPECT_FALSE(frame.flags().readingActive);
        EXPECT_FALSE(frame.flags().unsavedAcquisition);
        EXPECT_FALSE(acq().IsLoading());
        EXPECT_FALSE(sim.IsOpen());
    }
}

// Cancel while a block's read has stalled (its reply comes after the read gave
// up): the loading window goes at once, no failure is told afterwards, and the
// exchange in hand is dropped when it returns.
TEST_F(AcquisitionTest, CancelDuringAStalledReadIsAQuietCancel) {
    frame.doc().ReplaceRecord(ShownRecord());
    const MeasurementRecord before = frame.doc().record();
    sim.samplesPerRecording = 42 * 20; // 20 blocks
    sim.SetSetup(sim.setup());
    sim.SetRealLatency(true);
    sim.faults().late = 3; // block 2's reply
    ScriptDownload();
    frame.RunCommand(cmd::kDownload);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const CLoadingWindow* w = acq().loadingWindow();
            return w != nullptr && w->Position() >= 1;
        },
        20000));
    QTest::qWait(100); // block 2's read waits for its reply
    ASSERT_TRUE(acq().IsDownloading());
    QTest::mouseClick(acq().loadingWindow()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(acq().loadingWindow(), nullptr) << "the loading window closes at once";
    EXPECT_TRUE(acq().IsDownloading()) << "the read in hand is still on its way";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().IsDownloading(); }, 20000));
    QCoreApplication::processEvents();

    EXPECT_TRUE(prompts.log.empty()) << "no failure message after a cancel";
    EXPECT_EQ(frame.doc().record().samples, before.samples);
    EXPECT_EQ(frame.doc().record().header, before.header);
    EXPECT_FALSE(QFile::exists(PreviousMeasurementPath())) << "nothing stored";
    EXPECT_FALSE(frame.flags().unsavedAcquisition);
    EXPECT_EQ(acq().loadingWindow(), nullptr);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(frame.CommandEnabled(cmd::kDownload));
}

// A logger that does not answer the live start (its reply comes after the read
// gave up, 5 s on a real bus): the window handles what is posted to it while the
// start is on its way, only Stop Reading is offered among the acquisition
// commands, and Stop Reading then leaves the record, the store and the screen as
// they were, without the failure's message.
TEST_F(AcquisitionTest, SilentLoggerAtTheLiveStartKeepsTheWindowResponsive) {
    frame.doc().ReplaceRecord(ShownRecord());
    const MeasurementRecord before = frame.doc().record();
    frame.flags().openPromptArmed = false;
    sim.SetRealLatency(true);
    sim.faults().late = 1;
    prompts.defaultYes = false; // no save before the reading
    ScriptRun("100");
    frame.RunCommand(cmd::kRun);
    prompts.Clear();
    ASSERT_TRUE(acq().IsStarting());
    EXPECT_TRUE(frame.CommandEnabled(cmd::kStopReading));
    for (int id : {cmd::kOpen, cmd::kRun, cmd::kDownload, cmd::kSpectralReading, cmd::kLoggerSetup,
                   cmd::kPreviousMeasurement}) {
        EXPECT_FALSE(frame.CommandEnabled(id)) << id;
    }

    int handled = 0;
    for (int i = 0; i < 5; ++i) {
        QTimer::singleShot(0, &frame, [&handled] { ++handled; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled == 5; }, 3000));
    EXPECT_TRUE(acq().IsStarting()) << "the events were handled while the start was pending";
    frame.resize(1000, 700);
    frame.repaint();
    frame.RunCommand(cmd::kStopReading);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));

    EXPECT_EQ(frame.doc().record().samples, before.samples);
    EXPECT_EQ(frame.doc().record().header, before.header);
    EXPECT_EQ(display().shownCount, 50);
    EXPECT_FALSE(QFile::exists(PreviousMeasurementPath())) << "nothing stored";
    EXPECT_TRUE(prompts.log.empty()) << "a stopped start shows nothing";
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(frame.flags().openPromptArmed);
    EXPECT_FALSE(acq().liveTimer().isActive());
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(frame.CommandEnabled(cmd::kRun));
}

// Stop Reading, or closing the program, before a start is back: nothing of the
// reading happens, and the next start runs as usual.
TEST_F(AcquisitionTest, StopReadingBeforeTheStartIsBackLeavesEverything) {
    frame.doc().ReplaceRecord(ShownRecord());
    const MeasurementRecord before = frame.doc().record();
    prompts.defaultYes = false; // no save before the reading
    ScriptRun("100");
    for (int command : {cmd::kRun, cmd::kSpectralReading}) {
        SCOPED_TRACE(command);
        frame.RunCommand(command);
        prompts.Clear();
        ASSERT_TRUE(acq().IsStarting());
        frame.RunCommand(cmd::kStopReading);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !acq().LinkBusy(); }, 20000));
        EXPECT_EQ(frame.doc().record().samples, before.samples);
        EXPECT_EQ(frame.doc().record().header, before.header);
        EXPECT_FALSE(QFile::exists(PreviousMeasurementPath()));
        EXPECT_TRUE(prompts.log.empty());
        EXPECT_FALSE(frame.flags().readingActive);
        EXPECT_FALSE(acq().IsLoading());
        EXPECT_FALSE(acq().spectralTimer().isActive());
        EXPECT_FALSE(acq().liveTimer().isActive());
        EXPECT_FALSE(sim.IsOpen());

        Start(command);
        EXPECT_TRUE(frame.flags().readingActive) << "the next start runs";
        frame.RunCommand(cmd::kStopReading);
        Cycle();
        QFile::remove(PreviousMeasurementPath());
        frame.doc().ReplaceRecord(ShownRecord());
    }

    frame.RunCommand(cmd::kRun);
    ASSERT_TRUE(acq().IsStarting());
    frame.RequestClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.doc().record().samples, before.samples);
    EXPECT_FALSE(frame.flags().readingActive);
    EXPECT_FALSE(QFile::exists(PreviousMeasurementPath()));
    EXPECT_FALSE(sim.IsOpen());
}

TEST_F(AcquisitionTest, UserPathDownloadShowSaveAndOpenAgain) {
    EXPECT_EQ(display().displayMode, DisplayMode::StartScreen)
        << "the start screen until a measurement exists";
    ScriptDownload();
    RunDownload();
    ASSERT_EQ(display().shownCount, 600);
    EXPECT_EQ(display().displayMode, DisplayMode::Graph);
    EXPECT_TRUE(SummaryShows(display().summary.startTime));
    EXPECT_TRUE(SummaryShows("600"));

    // The graph shows the curves: the X curve is drawn in its colour (red).
    const QImage image = frame.view().RenderImage(frame.view().size(), false);
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            red += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50);

    const MeasurementRecord downloaded = frame.doc().record();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    prompts.fileAnswers.push_back(dir.filePath(QStringLiteral("run1")));
    frame.RunCommand(cmd::kSave);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("run1.Quiver"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("run1.xls"))));
    EXPECT_FALSE(frame.flags().unsavedAcquisition);

    // Something else is shown, then the saved document is opened again.
    Start(cmd::kSpectralReading);
    Cycle();
    frame.RunCommand(cmd::kStopReading);
    Cycle();
    ASSERT_EQ(frame.doc().record().samples.size(), 256u);

    prompts.fileAnswers.push_back(dir.filePath(QStringLiteral("run1.Quiver")));
    frame.RunCommand(cmd::kOpen);
    EXPECT_EQ(frame.doc().record().samples, downloaded.samples);
    EXPECT_EQ(frame.doc().record().freeFallEvents, downloaded.freeFallEvents);
    EXPECT_EQ(display().shownCount, 600);
    EXPECT_TRUE(SummaryShows("600"));
}

} // namespace
} // namespace quiver
