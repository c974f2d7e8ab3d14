#include "support/LinkFixture.h"

#include "base/NumberFormat.h"
#include "document/Summary.h"
#include "logger/Protocol.h"

#include <QStringList>

#include <cmath>

namespace quiver::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class LoggerLinkTest : public LinkFixture {};

TEST_F(LoggerLinkTest, FindLoggerMatchesTheExactStringOrThe40rPrefix) {
    const struct {
        const char* id;
        int index;
    } cases[] = {{"vxl_qm-540-r", 0}, {"40r-anything", 0}, {"logger-40r", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        sim.SetIdentification(c.id);
        EXPECT_EQ(link.FindLogger(), c.index) << c.id;
    }
    sim.SetIdentification("vxl_qm-540-r");
    sim.faults().unplugged = true;
    EXPECT_EQ(link.FindLogger(), -1);
}

TEST_F(LoggerLinkTest, ProbeOpensAndClosesAgain) {
    EXPECT_TRUE(link.ProbeLogger());
    EXPECT_EQ(sim.openCount(), 1);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_EQ(link.handle(), -1);
    sim.faults().openRefused = true;
    EXPECT_FALSE(link.ProbeLogger());
    EXPECT_EQ(link.handle(), -1);
}

struct DownloadShape {
    const char* name;
    std::uint32_t bytes;
    std::uint16_t events;
    bool motion;
    std::vector<std::uint32_t> reads; // every read's buffer after the header
    std::vector<Bytes> blockCommands; // every block command
    std::vector<int> progress;        // show(max) first, then every step
    std::size_t samples;
};

TEST_F(LoggerLinkTest, DownloadShapes) {
    const DownloadShape shapes[] = {
        {"504 bytes, no events",
         504,
         0,
         false,
         {256, 256},
         {{0, 0, 1}, {0, 0, 2}},
         {2, 1, 1, 2},
         84},
        {"events only", 0, 3, false, {64}, {{0, 0, 1}}, {1, 1, 1}, 0},
        {"900 bytes of 9-byte records, 2 events",
         900,
         2,
         true,
         {256, 256, 256, 192, 64},
         {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {0, 0, 1}},
         {5, 1, 1, 2, 3, 4, 5, 5},
         100},
    };
    for (const DownloadShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        sim.exchanges.clear();
        prompts.Clear();
        stores = 0;
        SetMemory(shape.bytes, shape.events, shape.motion);
        std::vector<int> progress;
        bool closed = false;
        BarCallbacks callbacks{[&](int max) { progress.push_back(max); },
                               [&](int pos) { progress.push_back(pos); }, [&] { closed = true; }};
        ASSERT_TRUE(Download(callbacks));
        EXPECT_TRUE(prompts.Messages().isEmpty());
        EXPECT_TRUE(closed);
        EXPECT_EQ(progress, shape.progress);

        const auto commands = Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front(), (Bytes{0, 0, 0}));
        EXPECT_EQ(std::vector<Bytes>(commands.begin() + 1, commands.end()), shape.blockCommands);
        auto reads = ReadCounts();
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.front(), 64u) << "the 22-byte header is read as a whole packet";
        EXPECT_EQ(std::vector<std::uint32_t>(reads.begin() + 1, reads.end()), shape.reads);

        const MeasurementRecord& r = doc.record();
        EXPECT_EQ(r.samples.size(), shape.samples);
        EXPECT_EQ(r.header.sampleCount, shape.samples);
        EXPECT_EQ(r.header.freeFallCount, shape.events);
        EXPECT_EQ(r.freeFallEvents.size(), shape.events);
        EXPECT_EQ(r.samplePositions.size(), shape.motion ? shape.samples : 0u);
        EXPECT_EQ(r.isRealTime, 0);
        EXPECT_EQ(doc.display().shownCount, static_cast<int>(shape.samples));
        EXPECT_EQ(stores, shape.samples > 0 ? 1 : 0);
        EXPECT_FALSE(link.IsOpen());
        EXPECT_FALSE(sim.IsOpen());
        EXPECT_FALSE(link.HasTransferBuffer());
    }
}

TEST_F(LoggerLinkTest, DownloadDecodesSamplesPositionsAndEventsFromTheirOffsets) {
    SetMemory(900, 2, true);
    const MeasurementHeader memory = sim.memoryHeader();
    ASSERT_TRUE(Download());
    const MeasurementRecord& r = doc.record();
    ASSERT_EQ(r.samples.size(), 100u);
    // The fixture's byte i is i * 7 + 3: check a record in the last, short block.
    std::uint8_t expect[9];
    for (int k = 0; k < 9; ++k) {
        expect[k] = static_cast<std::uint8_t>((99 * 9 + k) * 7 + 3);
    }
    EXPECT_EQ(r.samples[99], ToSample(DecodeMemoryRecord(expect)));
    EXPECT_EQ(r.samplePositions[99], DecodePosition(expect));
    EXPECT_EQ(r.freeFallEvents,
              (std::vector<std::string>{"31/03/11 23:59:50", "31/03/11 23:59:51"}));
    EXPECT_EQ(r.header.rateCode, memory.rateCode);
    EXPECT_EQ(r.header.startYear, 2011);
}

TEST_F(LoggerLinkTest, CancelStopsAfterTheBlockInHandAndLeavesEverythingAsItWas) {
    // 504 bytes are 2 sample blocks, 2 events 1 event block.
    for (std::uint32_t after : {0u, 1u, 2u}) {
        SCOPED_TRACE(after);
        ShowPreviousRecord();
        prompts.Clear();
        stores = 0;
        SetMemory(504, 2, false);
        sim.exchanges.clear();
        bool closed = false;
        BarCallbacks progress{{}, {}, [&] { closed = true; }};
        // Cancel comes once `after` blocks were asked for (the header first).
        session.cancelRequested = [&] { return Commands().size() >= 1u + after; };
        EXPECT_FALSE(Download(progress));
        session.cancelRequested = nullptr;
        EXPECT_EQ(Commands().size(), 1u + after) << "the header, then the blocks before Cancel";
        EXPECT_TRUE(prompts.log.empty());
        EXPECT_TRUE(SameRecord(doc.record(), previous));
        EXPECT_EQ(stores, 0);
        EXPECT_FALSE(sim.IsOpen());
        EXPECT_TRUE(closed);
    }
}

TEST_F(LoggerLinkTest, EventsOnlyDownloadLeavesAConsistentRecordAndTheGraphOff) {
    // Regression: a download with events but no samples left the old shown count
    // standing over the freed samples.
    ShowPreviousRecord();
    doc.SetDisplayMode(DisplayMode::StartScreen);
    SetMemory(0, 3, false);
    ASSERT_TRUE(Download());
    EXPECT_EQ(doc.display().shownCount, 0);
    EXPECT_TRUE(doc.record().samples.empty());
    EXPECT_EQ(doc.record().freeFallEvents.size(), 3u);
    EXPECT_EQ(doc.display().header.freeFallCount, 3);
    EXPECT_EQ(doc.display().displayMode, DisplayMode::StartScreen);
    EXPECT_EQ(stores, 0);
}

TEST_F(LoggerLinkTest, EmptyMemoryShowsOnlyItsMessage) {
    ShowPreviousRecord();
    sim.faults().empty = true;
    bool shown = false;
    BarCallbacks callbacks{[&](int) { shown = true; }, {}, {}};
    EXPECT_FALSE(Download(callbacks));
    EXPECT_FALSE(shown);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].text, "Datalogger internal memory is currently empty.");
    EXPECT_EQ(prompts.log[0].icon, PromptIcon::Information);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(SameRecord(doc.record(), previous));
}

TEST_F(LoggerLinkTest, HeaderBeyondTheBlockNumbersFailsAsAFailedRead) {
    // Regression: a sample length needing more than 65535 blocks wrapped the block
    // number and sized the receive area after whatever the header claimed.
    ShowPreviousRecord();
    MeasurementHeader huge;
    huge.sampleCount = 0xFFFFFFF0u;
    huge.freeFallCount = 2;
    sim.SetMemory(huge, {}, {});
    bool shown = false;
    BarCallbacks callbacks{[&](int) { shown = true; }, {}, {}};
    EXPECT_FALSE(Download(callbacks));
    EXPECT_FALSE(shown);
    EXPECT_EQ(prompts.Messages(), QStringList{"Failed reading data from the datalogger."});
    EXPECT_EQ(Commands(), (std::vector<Bytes>{{0, 0, 0}})) << "no block is asked for";
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(SameRecord(doc.record(), previous));
}

TEST_F(LoggerLinkTest, ShortBlockIsAFailedReadNotZeroSamples) {
    // A block that arrives shorter than asked once became samples of 0 g that
    // the logger never measured; it is a failed read like any other now.
    for (int block : {1, 2}) {
        SCOPED_TRACE(block);
        ShowPreviousRecord();
        prompts.Clear();
        stores = 0;
        SetMemory(504, 2, false);
        sim.faults().shortBlock = block;
        EXPECT_FALSE(Download());
        EXPECT_EQ(prompts.Messages(), QStringList{"Failed reading data from the datalogger."});
        EXPECT_EQ(link.lastError(), "short read: 126 of 252 bytes");
        EXPECT_TRUE(SameRecord(doc.record(), previous));
        EXPECT_EQ(stores, 0);
        EXPECT_FALSE(sim.IsOpen());
    }
}

TEST_F(LoggerLinkTest, TransfersUseTheirTimeouts) {
    SetMemory(6, 0, false);
    ASSERT_TRUE(Download());
    ASSERT_FALSE(ProtocolExchanges().empty());
    for (const auto& e : ProtocolExchanges()) {
        EXPECT_EQ(e.timeoutMs, e.write ? 1000u : 3000u);
    }
}

TEST_F(LoggerLinkTest, WriteSetupSendsTheCommandThenTheRecord) {
    MeasurementHeader setup;
    setup.rateCode = 200;
    setup.recordFlags = 1;
    setup.thresholdX = 2;
    setup.thresholdY = 3;
    setup.thresholdZ = 4;
    setup.startYear = 2026;
    setup.startMonth = 12;
    setup.ledCycle = 20;
    setup.startMode = 1;
    link.record() = setup;
    ASSERT_TRUE(WriteSetup());
    const auto writes = sim.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], (Bytes{0x01, 0x00, 0x16}));
    const auto bytes = setup.ToBytes();
    EXPECT_EQ(writes[1], Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(writes[1][6], 0xC8);
    EXPECT_EQ(sim.setup(), setup);
    EXPECT_FALSE(sim.IsOpen());
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(LoggerLinkTest, SetupWrittenIsWhatTheNextDownloadHolds) {
    MeasurementHeader setup;
    setup.rateCode = (2 << 2) | 1; // 2 s
    setup.recordFlags = 1;
    setup.thresholdX = setup.thresholdY = setup.thresholdZ = 3;
    setup.startYear = 2026;
    setup.startMonth = 6;
    setup.startDay = 1;
    setup.ledCycle = 30;
    link.record() = setup;
    ASSERT_TRUE(WriteSetup());
    ASSERT_TRUE(Download());
    const MeasurementRecord& r = doc.record();
    EXPECT_EQ(r.header.rateCode, setup.rateCode);
    EXPECT_EQ(r.header.thresholdX, 3);
    EXPECT_EQ(r.header.ledCycle, 30);
    EXPECT_EQ(r.header.startDay, 1);
    ASSERT_EQ(r.samples.size(), static_cast<std::size_t>(sim.samplesPerRecording));
    ASSERT_EQ(r.samplePositions.size(), r.samples.size());
    bool gap = false;
    for (std::size_t i = 1; i < r.samplePositions.size(); ++i) {
        EXPECT_GT(r.samplePositions[i], r.samplePositions[i - 1]);
        gap = gap || r.samplePositions[i] - r.samplePositions[i - 1] > 1;
    }
    EXPECT_TRUE(gap) << "Motion Detection recordings have gaps";
    EXPECT_EQ(r.freeFallEvents.size(), static_cast<std::size_t>(sim.eventsPerRecording));
    // Gravity sits on Z.
    EXPECT_NEAR(r.samples[10].z, 1.0, 0.15);
}

// Every record the logger gives keeps the readings it was converted from, one per
// sample, and each converts exactly to its sample.
TEST_F(LoggerLinkTest, RecordsFromTheLoggerKeepTheirReadings) {
    auto expectConverts = [](const MeasurementRecord& r, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(r.samples.empty());
        ASSERT_EQ(r.readings.size(), r.samples.size());
        bool fine = false; // some reading is not a whole hundredth of a g
        for (std::size_t i = 0; i < r.samples.size(); ++i) {
            const Reading& mg = r.readings[i];
            ASSERT_EQ(ToSample({mg.x, mg.y, mg.z}), r.samples[i]) << i;
            fine = fine || mg.x % 10 != 0 || mg.y % 10 != 0;
        }
        EXPECT_TRUE(fine) << "the readings are finer than the samples";
    };
    for (bool motion : {false, true}) {
        MeasurementHeader setup;
        setup.rateCode = (2 << 2) | 1;
        setup.recordFlags = motion ? 1 : 0;
        setup.startYear = 2026;
        sim.SetSetup(setup);
        ASSERT_TRUE(Download());
        expectConverts(doc.record(), motion ? "Motion Detection download" : "download");
    }
    ASSERT_TRUE(BeginSpectral());
    ASSERT_TRUE(Cycle());
    expectConverts(doc.record(), "spectral capture");
    EndSpectral();
    link.record().rateCode = 1000;
    ASSERT_EQ(StartLive(3), LiveStatus::Running);
    ASSERT_EQ(Tick(), LiveStatus::Running);
    ASSERT_EQ(Tick(), LiveStatus::Finished);
    expectConverts(doc.record(), "live reading");

    // A record that did not come from the logger has none.
    ShowPreviousRecord();
    EXPECT_TRUE(doc.record().readings.empty());
}

// --- live reading ---

class LiveTest : public LinkFixture {
protected:
    void Script(std::vector<ReadingMg> readings) { sim.liveScript = std::move(readings); }
};

TEST_F(LiveTest, StartSendsTheIntervalLowByteFirstAndSetsTheDisplayState) {
    ShowPreviousRecord();
    doc.mutableDisplay().frequencyView = true;
    Script({{100, 200, 1000}});
    link.record().rateCode = 60000;
    ASSERT_EQ(StartLive(10), LiveStatus::Running);
    EXPECT_EQ(Commands(), (std::vector<Bytes>{{0xF1, 0x60, 0xEA}}));
    const auto exchanges = ProtocolExchanges();
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[0].timeoutMs, 5000u);
    EXPECT_EQ(exchanges[1].timeoutMs, 5000u);
    EXPECT_TRUE(link.IsOpen());

    const MeasurementRecord& r = doc.record();
    ASSERT_EQ(r.samples.size(), 1u);
    EXPECT_EQ(r.samples[0], ToSample({100, 200, 1000}));
    EXPECT_EQ(r.isRealTime, 1);
    EXPECT_EQ(r.header.sampleCount, 1u);
    EXPECT_EQ(r.header.rateCode, 60000);
    EXPECT_EQ(r.header.startYear, 2026);
    EXPECT_EQ(r.header.startSecond, 30);
    const DisplayState& d = doc.display();
    EXPECT_EQ(d.shownCount, 1);
    EXPECT_EQ(d.sampleInterval, 60.0);
    EXPECT_EQ(d.startTime, clock.Now());
    EXPECT_FALSE(d.frequencyView);
    EXPECT_EQ(d.firstIndex, 1);
    EXPECT_EQ(d.lastIndex, 1);
    // The 0.1 g margin at the start.
    EXPECT_DOUBLE_EQ(d.autoHigh, 1.02 + 0.1);
    EXPECT_DOUBLE_EQ(d.autoLow, 0.1 - 0.1);
    EXPECT_EQ(d.yHigh, d.autoHigh);
    EXPECT_EQ(d.yLow, d.autoLow);
    const SummaryFields& s = d.summary;
    EXPECT_EQ(s.startTime, "24/12/26 10:20:30");
    EXPECT_EQ(s.samplingRate, "60.00");
    EXPECT_EQ(s.samples, "1");
    EXPECT_EQ(s.mode, "Normal");
    EXPECT_EQ(s.unit, "g");
    // The first extremes name the start time right after the "@".
    EXPECT_EQ(s.max[2], "1.00 @24/12/26 10:20:30");
    EXPECT_EQ(s.min[0], "0.10 @24/12/26 10:20:30");
    EXPECT_EQ(s.avg[1], "0.20");
    EXPECT_EQ(s.threshold[0], "NONE");
    EXPECT_EQ(stores, 0);
}

TEST_F(LiveTest, TicksFollowStrictExtremesAndTheOneGMargin) {
    Script({{100, 200, 1000}, {100, 200, 1000}, {150, 200, 2200}, {-20, 200, 1000}});
    link.record().rateCode = 1000;
    ASSERT_EQ(StartLive(10), LiveStatus::Running);
    const double startHigh = doc.display().autoHigh;

    // A tie keeps the extreme naming the first sample; the range only widens by
    // the 1.0 g margin once a value leaves the current one.
    ASSERT_EQ(Tick(), LiveStatus::Running);
    const DisplayState& d = doc.display();
    EXPECT_EQ(d.summary.max[0], "0.10 @24/12/26 10:20:30");
    EXPECT_EQ(d.summary.samples, "2");
    EXPECT_EQ(d.shownCount, 2);
    EXPECT_EQ(d.lastIndex, 2);
    EXPECT_EQ(doc.record().header.sampleCount, 2u);
    EXPECT_EQ(d.header.sampleCount, 1u) << "the view's header copy keeps 1";
    EXPECT_DOUBLE_EQ(d.autoHigh, 1.02 + 1.0) << "first tick: 1.0 g margin over the vector sum";
    EXPECT_NE(d.autoHigh, startHigh);

    ASSERT_EQ(Tick(), LiveStatus::Running);
    EXPECT_DOUBLE_EQ(d.autoHigh, 2.21 + 1.0);
    EXPECT_EQ(d.yHigh, d.autoHigh);
    // Later extremes use the sample's time label, which starts with a blank.
    EXPECT_EQ(d.summary.max[2], "2.20 @" + SampleTimeLabel(doc.record(), d, 2));
    EXPECT_EQ(d.summary.max[2].substr(0, 7), "2.20 @ ");

    ASSERT_EQ(Tick(), LiveStatus::Running);
    EXPECT_EQ(d.summary.min[0].substr(0, 8), "-0.02 @ ");
    EXPECT_DOUBLE_EQ(d.autoLow, -0.02 - 1.0);
    EXPECT_EQ(d.summary.avg[0], FormatFixed2((0.1 + 0.1 + 0.15 - 0.02) / 4));
    EXPECT_EQ(doc.record().samples.size(), 4u);
    const auto commands = Commands();
    EXPECT_EQ(commands.back(), (Bytes{0xF2, 0x00, 0x00}));
    EXPECT_EQ(sim.exchanges.back().timeoutMs, 20000u);
    EXPECT_EQ(stores, 0);
}

TEST_F(LiveTest, RangeKeepsItsPlaceWhileValuesStayInside) {
    Script({{0, 0, 1000}, {0, 0, 1500}, {0, 0, 1400}, {0, 0, 1900}});
    link.record().rateCode = 500;
    ASSERT_EQ(StartLive(10), LiveStatus::Running);
    ASSERT_EQ(Tick(), LiveStatus::Running);
    EXPECT_DOUBLE_EQ(doc.display().autoHigh, 2.5);
    EXPECT_DOUBLE_EQ(doc.display().autoLow, -1.0);
    int changes = 0;
    QObject::connect(&doc, &CQMDoc::displayChanged, [&] { ++changes; });
    ASSERT_EQ(Tick(), LiveStatus::Running);
    EXPECT_DOUBLE_EQ(doc.display().autoHigh, 2.5);
    EXPECT_EQ(changes, 0) << "no full redraw while the values stay inside";
    ASSERT_EQ(Tick(), LiveStatus::Running);
    EXPECT_DOUBLE_EQ(doc.display().autoHigh, 2.9);
    EXPECT_EQ(changes, 1);
}

TEST_F(LiveTest, OnePointEndsAtStartAndIsStored) {
    for (int points : {1, 0}) {
        stores = 0;
        EXPECT_EQ(StartLive(points), LiveStatus::Finished) << points;
        EXPECT_EQ(doc.record().samples.size(), 1u);
        EXPECT_EQ(stores, 1);
        EXPECT_EQ(storedCount, 1);
        EXPECT_FALSE(sim.IsOpen());
        EXPECT_TRUE(prompts.log.empty());
    }
}

TEST_F(LiveTest, ReadingEndsAtTheRequestedPointsOrWhenStopped) {
    link.record().rateCode = 500;
    int appended = 0;
    QObject::connect(&doc, &CQMDoc::liveSampleAppended, [&](int) { ++appended; });
    ASSERT_EQ(StartLive(3), LiveStatus::Running);
    EXPECT_EQ(Tick(), LiveStatus::Running);
    EXPECT_EQ(Tick(), LiveStatus::Finished);
    EXPECT_EQ(appended, 3);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(storedCount, 3);
    EXPECT_FALSE(sim.IsOpen());

    // Stop Reading while a tick is on its way: the samples so far are kept and
    // stored, the late one is dropped and the link let go when it is back.
    stores = 0;
    ASSERT_EQ(StartLive(100), LiveStatus::Running);
    session.OnLiveTimer();
    session.Stop();
    session.Settle();
    EXPECT_EQ(doc.display().shownCount, 1);
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(storedCount, 1);
    EXPECT_EQ(session.state(), SessionState::Idle);
    EXPECT_FALSE(sim.IsOpen());

    // Stop Reading.
    stores = 0;
    ASSERT_EQ(StartLive(100), LiveStatus::Running);
    EXPECT_EQ(Tick(), LiveStatus::Running);
    StopLive();
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(storedCount, 2);
    EXPECT_FALSE(sim.IsOpen());
}

// --- spectral reading ---

TEST_F(LinkFixture, SpectralCycleReadsSevenBlocksIntoA256SampleRecord) {
    clock.Set(*MakeLocalTime(2026, 12, 24, 8, 0, 0));
    ASSERT_TRUE(BeginSpectral());
    EXPECT_TRUE(link.IsOpen());
    clock.Advance(2);
    sim.captureScript = {{1000, -2000, 500}};
    sim.exchanges.clear();
    ASSERT_TRUE(Cycle());
    std::vector<Bytes> expected;
    for (std::uint8_t n = 1; n <= 7; ++n) {
        expected.push_back({0xF3, 0x00, n});
    }
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(ReadCounts(), (std::vector<std::uint32_t>{256, 256, 256, 256, 256, 256, 64}));

    const MeasurementRecord& r = doc.record();
    ASSERT_EQ(r.samples.size(), 256u);
    EXPECT_EQ(r.samples[0].x, 1.0);
    EXPECT_EQ(r.samples[0].y, -2.0);
    EXPECT_EQ(r.samples[0].z, 0.5);
    EXPECT_EQ(r.header.rateCode, 0);
    EXPECT_EQ(r.header.sampleCount, 256u);
    EXPECT_EQ(r.header.startHour, 8);
    EXPECT_EQ(r.header.startSecond, 0) << "the capture starts at the time taken before it";
    EXPECT_EQ(doc.display().sampleInterval, 1.0 / 256);
    EXPECT_EQ(doc.display().spectrum.size(), 256u);
    EXPECT_EQ(session.spectralTime(), clock.Now());
    EXPECT_EQ(r.captureStartsMs, (std::vector<std::int64_t>{clock.NowMs() - 2000}));
    EXPECT_EQ(stores, 1);
    EXPECT_TRUE(link.IsOpen()) << "the handle stays open between cycles";
    EndSpectral();
    EXPECT_FALSE(sim.IsOpen());
}

TEST_F(LinkFixture, ShortSpectralBlockIsAFailedRead) {
    for (int block : {1, 7}) {
        SCOPED_TRACE(block);
        ShowPreviousRecord();
        prompts.Clear();
        stores = 0;
        ASSERT_TRUE(BeginSpectral());
        sim.faults().shortBlock = block;
        EXPECT_FALSE(Cycle());
        EXPECT_EQ(prompts.Messages(), QStringList{"Failed reading data from the datalogger."});
        EXPECT_TRUE(SameRecord(doc.record(), previous));
        EXPECT_EQ(stores, 0);
        EXPECT_FALSE(link.IsOpen());
        sim.faults().shortBlock = 0;
    }
}

TEST_F(LinkFixture, EveryCycleReadsANewCaptureRepeatableFromTheSeed) {
    auto captures = [](std::uint32_t seed, int cycles) {
        CSimulatedLogger logger;
        logger.SetSeed(seed);
        FixedClock fixed;
        CQMDoc capturing;
        IAcquisitionListener quiet;
        CAcquisitionSession spectral(logger, fixed, capturing, quiet);
        std::vector<std::vector<Sample>> out;
        EXPECT_TRUE(spectral.StartSpectral());
        spectral.Settle();
        for (int i = 0; i < cycles; ++i) {
            spectral.OnSpectralTimer();
            spectral.Settle();
            EXPECT_EQ(spectral.state(), SessionState::SpectralRepeating);
            out.push_back(capturing.record().samples);
        }
        return out;
    };
    const auto first = captures(1, 3);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_EQ(captures(1, 3), first);
    EXPECT_NE(captures(2, 1)[0], first[0]);
}

TEST_F(LinkFixture, SpectralCaptureCarriesTheSimulatedTones) {
    ASSERT_TRUE(BeginSpectral());
    ASSERT_TRUE(Cycle());
    const auto& spectrum = doc.display().spectrum;
    ASSERT_EQ(spectrum.size(), 256u);
    auto peak = [&](int axis) {
        int best = 1;
        for (int k = 1; k < 128; ++k) {
            if (spectrum[k][axis] > spectrum[best][axis]) {
                best = k;
            }
        }
        return best;
    };
    EXPECT_EQ(peak(0), 16);
    EXPECT_EQ(peak(1), 40);
    EXPECT_EQ(peak(2), 100);
}

TEST_F(LinkFixture, SpectralStartWithoutLoggerShowsTheConnectingMessage) {
    sim.faults().unplugged = true;
    EXPECT_FALSE(BeginSpectral());
    EXPECT_EQ(prompts.Messages(),
              QStringList{"Connecting failed. Ensure logger inserted and try again."});
}

} // namespace
} // namespace quiver::test
