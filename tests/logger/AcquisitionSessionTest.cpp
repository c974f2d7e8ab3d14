// The acquisition session: its transition table read as a table, and what the
// session does with it against the simulated logger (the capture history, a
// quiet cancel during a stalled read, reports that never nest).
#include "support/LinkFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>

namespace quiver::test {
namespace {

using S = SessionState;
using E = SessionEvent;
using F = SessionEffect;

struct Row {
    S state;
    E event;
    S next;
    F effect;
};

TEST(SessionTransitionTest, EveryStateAnswersItsEventsAsTheTableSays) {
    const Row rows[] = {
        {S::Idle, E::Download, S::Downloading, F::PostDownload},
        {S::Idle, E::StartLive, S::ConnectingLive, F::PostLiveStart},
        {S::Idle, E::StartSpectral, S::ConnectingSpectral, F::PostSpectralStart},
        {S::Idle, E::Stop, S::Idle, F::StopReading},
        {S::Idle, E::Timer, S::Idle, F::None},
        {S::Idle, E::Cancel, S::Idle, F::None},
        {S::Idle, E::Close, S::Closing, F::Release},

        {S::Downloading, E::Cancel, S::Cancelling, F::RaiseCancel},
        {S::Downloading, E::Back, S::Idle, F::TakeDownload},
        {S::Downloading, E::Stop, S::Downloading, F::None},
        {S::Downloading, E::Download, S::Downloading, F::None},
        {S::Downloading, E::Close, S::Closing, F::Release},
        {S::Cancelling, E::Back, S::Idle, F::Drop},
        {S::Cancelling, E::Cancel, S::Cancelling, F::None},
        {S::Cancelling, E::Download, S::Cancelling, F::None},

        {S::ConnectingLive, E::Back, S::Live, F::TakeLiveStart},
        {S::ConnectingLive, E::Stop, S::Dropping, F::None},
        {S::ConnectingLive, E::Timer, S::ConnectingLive, F::None},
        {S::ConnectingSpectral, E::Back, S::SpectralFirst, F::TakeSpectralStart},
        {S::ConnectingSpectral, E::Stop, S::Dropping, F::None},
        {S::ConnectingSpectral, E::Cancel, S::ConnectingSpectral, F::None},
        {S::Dropping, E::Back, S::Idle, F::Drop},
        {S::Dropping, E::Stop, S::Dropping, F::None},
        {S::Dropping, E::Close, S::Closing, F::Release},

        {S::Live, E::Timer, S::LiveExchange, F::PostTick},
        {S::Live, E::Stop, S::Idle, F::StopReading},
        {S::Live, E::Ended, S::Idle, F::None},
        {S::Live, E::Cancel, S::Live, F::None},
        {S::Live, E::StartLive, S::Live, F::None},
        {S::LiveExchange, E::Back, S::Live, F::TakeTick},
        {S::LiveExchange, E::Timer, S::LiveExchange, F::None},
        {S::LiveExchange, E::Stop, S::Dropping, F::StopReading},
        {S::LiveExchange, E::Close, S::Closing, F::Release},

        {S::SpectralFirst, E::Timer, S::SpectralExchange, F::PostCapture},
        {S::SpectralFirst, E::Stop, S::SpectralStopping, F::StopReading},
        {S::SpectralFirst, E::Cancel, S::SpectralStopping, F::StopReading},
        {S::SpectralFirst, E::Ended, S::Idle, F::None},
        {S::SpectralRepeating, E::Timer, S::SpectralExchange, F::PostCapture},
        {S::SpectralRepeating, E::Stop, S::SpectralStopping, F::StopReading},
        {S::SpectralRepeating, E::Cancel, S::SpectralRepeating, F::None},
        {S::SpectralRepeating, E::Ended, S::Idle, F::None},
        {S::SpectralExchange, E::Back, S::SpectralRepeating, F::TakeCapture},
        {S::SpectralExchange, E::Timer, S::SpectralExchange, F::None},
        {S::SpectralExchange, E::Stop, S::SpectralStoppingExchange, F::StopReading},
        {S::SpectralStoppingExchange, E::Back, S::SpectralStopping, F::TakeCapture},
        {S::SpectralStoppingExchange, E::Stop, S::SpectralStoppingExchange, F::None},
        {S::SpectralStopping, E::Timer, S::Idle, F::EndSpectral},
        {S::SpectralStopping, E::Ended, S::Idle, F::None},
        {S::SpectralStopping, E::Stop, S::SpectralStopping, F::None},

        {S::Closing, E::Back, S::Closing, F::None},
        {S::Closing, E::Close, S::Closing, F::None},
        {S::Closing, E::Download, S::Closing, F::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(SessionStateName(row.state)) + " x " +
                     SessionEventName(row.event));
        const SessionStep step = SessionTransition(row.state, row.event);
        EXPECT_STREQ(SessionStateName(step.next), SessionStateName(row.next));
        EXPECT_EQ(static_cast<int>(step.effect), static_cast<int>(row.effect));
    }
}

// What holds across the whole table: an acquisition starts only from Idle,
// Close always ends in Closing and nothing leaves it, and an exchange that comes
// back is always taken in or dropped, never ignored, where one can be on its way.
TEST(SessionTransitionTest, TableWideRules) {
    constexpr int kStates = static_cast<int>(S::Closing) + 1;
    constexpr int kEvents = static_cast<int>(E::Close) + 1;
    for (int s = 0; s < kStates; ++s) {
        const auto state = static_cast<S>(s);
        for (int e = 0; e < kEvents; ++e) {
            const auto event = static_cast<E>(e);
            SCOPED_TRACE(std::string(SessionStateName(state)) + " x " + SessionEventName(event));
            const SessionStep step = SessionTransition(state, event);
            const bool starts = step.effect == F::PostDownload || step.effect == F::PostLiveStart ||
                                step.effect == F::PostSpectralStart;
            EXPECT_EQ(starts, state == S::Idle && (event == E::Download || event == E::StartLive ||
                                                   event == E::StartSpectral));
            if (event == E::Close || state == S::Closing) {
                EXPECT_EQ(step.next, S::Closing);
            }
            const bool inFlight = state == S::Downloading || state == S::Cancelling ||
                                  state == S::ConnectingLive || state == S::ConnectingSpectral ||
                                  state == S::Dropping || state == S::LiveExchange ||
                                  state == S::SpectralExchange ||
                                  state == S::SpectralStoppingExchange;
            if (event == E::Back && inFlight) {
                EXPECT_NE(step.effect, F::None);
            }
        }
    }
}

class AcquisitionSessionTest : public LinkFixture {};

// Every capture of a repeated reading joins the document's capture history, the
// first one starting a new history, each with the time it was asked for.
TEST_F(AcquisitionSessionTest, EveryCaptureGoesToTheCaptureHistory) {
    doc.AppendCapture(Capture{}); // a previous reading's
    QSignalSpy cleared(&doc, &CQMDoc::captureHistoryCleared);
    QSignalSpy appended(&doc, &CQMDoc::captureAppended);
    ASSERT_TRUE(BeginSpectral());
    const std::int64_t start = clock.NowMs();
    for (int i = 0; i < 3; ++i) {
        clock.AdvanceMs(2000);
        ASSERT_TRUE(Cycle());
    }
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(appended.count(), 3);
    const CaptureHistory& history = doc.captureHistory();
    ASSERT_EQ(history.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history.at(i).startMs, start + 2000 * static_cast<std::int64_t>(i));
        EXPECT_EQ(history.at(i).samples.size(), 256u);
        EXPECT_EQ(history.at(i).readings.size(), 256u);
    }
    EXPECT_EQ(history.at(2).samples, doc.record().samples);
    EXPECT_EQ(doc.record().captureStartsMs, (std::vector<std::int64_t>{start + 4000}));
    EXPECT_EQ(history.AsRecord().captureStartsMs,
              (std::vector<std::int64_t>{start, start + 2000, start + 4000}));

    // A new reading starts a new history.
    EndSpectral();
    ASSERT_TRUE(BeginSpectral());
    ASSERT_TRUE(Cycle());
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_EQ(doc.captureHistory().size(), 1u);
    EndSpectral();
}

// Cancel while a block's read has stalled: the bar closes at once, nothing is
// told, and the exchange is dropped when it comes back, leaving the record and
// the store as they were.
TEST_F(AcquisitionSessionTest, CancelDuringAStalledReadIsQuiet) {
    ShowPreviousRecord();
    SetMemory(252 * 4, 0, false);
    sim.SetRealLatency(true);
    sim.faults().late = 3; // block 2's reply comes after its read gave up
    int closes = 0;
    int steps = 0;
    // The second step comes after block 1: block 2's read is on its way.
    bar.step = [&](int) {
        if (++steps == 2) {
            session.Cancel();
        }
    };
    bar.close = [&] { ++closes; };
    ASSERT_TRUE(session.Download());
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            session.Drain();
            return session.state() == S::Cancelling;
        },
        20000));
    EXPECT_EQ(closes, 1) << "the bar closes when Cancel is pressed";
    EXPECT_TRUE(session.IsDownloading()) << "the exchange in hand is still on its way";
    session.Settle();
    EXPECT_EQ(session.state(), S::Idle);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(prompts.log.empty()) << "no failure message after a cancel";
    EXPECT_FALSE(replaced);
    EXPECT_EQ(stores, 0);
    EXPECT_TRUE(SameRecord(doc.record(), previous));
    EXPECT_FALSE(sim.IsOpen());
}

// Stop Reading while a capture is on its way: the reading is stored at once,
// the capture is still taken in when it comes back, and the next cycle ends
// the reading and lets the link go.
TEST_F(AcquisitionSessionTest, StopWhileACaptureIsOnItsWayKeepsTheCapture) {
    ASSERT_TRUE(BeginSpectral());
    ASSERT_TRUE(Cycle());
    stores = 0;
    session.OnSpectralTimer();
    session.Stop();
    EXPECT_EQ(session.state(), S::SpectralStoppingExchange);
    EXPECT_EQ(stores, 1) << "Stop Reading stores what is shown";
    session.Settle();
    EXPECT_EQ(session.state(), S::SpectralStopping);
    EXPECT_EQ(doc.captureHistory().size(), 2u);
    EXPECT_EQ(doc.record().samples, doc.captureHistory().at(1).samples);
    EXPECT_EQ(stores, 2);
    EXPECT_TRUE(sim.IsOpen());
    session.OnSpectralTimer();
    EXPECT_EQ(session.state(), S::Idle);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_FALSE(session.spectralTimer().isActive());
}

// The first live start of a session probes the logger before it; later starts
// go straight to the start. The live timer runs at the asked interval.
TEST_F(AcquisitionSessionTest, FirstLiveStartProbesTheLoggerAndTheTimerRunsAtTheInterval) {
    EXPECT_FALSE(session.liveLinkCreated());
    link.record().rateCode = 500;
    ASSERT_EQ(StartLive(10), LiveStatus::Running);
    EXPECT_TRUE(session.liveLinkCreated());
    EXPECT_EQ(sim.openCount(), 2) << "the probe, then the start";
    EXPECT_TRUE(session.liveTimer().isActive());
    EXPECT_EQ(session.liveTimer().interval(), 500);
    StopLive();
    EXPECT_FALSE(session.liveTimer().isActive());
    ASSERT_EQ(StartLive(10), LiveStatus::Running);
    EXPECT_EQ(sim.openCount(), 3);
    StopLive();
}

// A report that lets events in (a loading window being shown) never sees the
// next report inside it.
TEST_F(AcquisitionSessionTest, ReportsNeverNest) {
    SetMemory(252 * 3, 0, false);
    int depth = 0;
    int deepest = 0;
    auto enter = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        // What showing a window does: the queued calls come in.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        session.Drain();
        QCoreApplication::processEvents();
        --depth;
    };
    BarCallbacks callbacks{[&](int) { enter(); }, [&](int) { enter(); }, [&] { enter(); }};
    ASSERT_TRUE(Download(callbacks));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(doc.record().samples.size(), 126u);
}

} // namespace
} // namespace quiver::test
