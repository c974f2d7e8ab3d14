#include "support/LinkFixture.h"

#include "logger/BackendFactory.h"

#include <QTemporaryDir>

#include <algorithm>
#include <utility>

namespace quiver::test {
namespace {

TEST(SimFaultsTest, ParsesTheFaultList) {
    SimFaults f;
    QString error;
    ASSERT_TRUE(ParseSimFaults("unplugged, open-refused,empty,read-header,write,"
                               "read-block:3,short-block:2,live-tick:5,busy,denied,late:4,"
                               "overflow:6",
                               f, error))
        << error.toStdString();
    EXPECT_TRUE(f.unplugged && f.openRefused && f.empty && f.readHeader && f.write);
    EXPECT_EQ(f.readBlock, 3);
    EXPECT_EQ(f.shortBlock, 2);
    EXPECT_EQ(f.liveTick, 5);
    EXPECT_TRUE(f.busy && f.denied && !f.overflowAll);
    EXPECT_EQ(f.late, 4);
    EXPECT_EQ(f.overflow, 6);
    ASSERT_TRUE(ParseSimFaults("overflow", f, error));
    EXPECT_TRUE(f.overflowAll);
    ASSERT_TRUE(ParseSimFaults("", f, error));
    EXPECT_FALSE(f.unplugged);
}

TEST(SimFaultsTest, RefusesUnknownNamesAndBadNumbers) {
    const char* bad[] = {"unpluged", "read-block",   "read-block:0", "read-block:x", "live-tick:-1",
                         "empty:2",  "short-block:", "late",         "busy:1"};
    for (const char* faultList : bad) {
        SimFaults f;
        f.liveTick = 9;
        QString error;
        EXPECT_FALSE(ParseSimFaults(faultList, f, error)) << faultList;
        EXPECT_FALSE(error.isEmpty()) << faultList;
        EXPECT_EQ(f.liveTick, 9) << "faults untouched on an error";
    }
    QString error;
    BackendOptions options;
    options.simulate = true;
    options.simFaults = "nonsense";
    EXPECT_EQ(MakeUsbBackend(options, &error), nullptr);
    EXPECT_TRUE(error.contains("nonsense"));
    for (auto [latency, seed] : {std::pair{"slow", ""}, std::pair{"", "-1"},
                                 std::pair{"", "4294967296"}, std::pair{"", "x"}}) {
        BackendOptions sim;
        sim.simulate = true;
        sim.simLatency = latency;
        sim.simSeed = seed;
        QString why;
        EXPECT_EQ(MakeUsbBackend(sim, &why), nullptr) << latency << seed;
        EXPECT_TRUE(why.startsWith("--sim-")) << why.toStdString();
    }
}

TEST(BackendFactoryTest, StandInBackendGivesEveryCommandItsConnectionFailure) {
    auto usb = MakeStandInBackend();
    ScriptedPrompts prompts;
    FixedClock clock;
    CQMDoc doc;
    struct Reports : IAcquisitionListener {
        explicit Reports(IPrompts& p) : prompts(p) {}
        void Failed(SessionFailure failure) override {
            prompts.ShowMessage(QString::fromLatin1(SessionFailureText(failure)));
        }
        IPrompts& prompts;
    } reports(prompts);
    CAcquisitionSession session(*usb, clock, doc, reports);
    EXPECT_EQ(session.link().FindLogger(), -1);
    std::int32_t handle = 0;
    EXPECT_NE(usb->Open(0, handle), 0);
    EXPECT_EQ(handle, -1);
    ASSERT_TRUE(session.Download());
    session.Settle();
    ASSERT_TRUE(session.StartLive(10, 1000));
    session.Settle();
    EXPECT_EQ(session.state(), SessionState::Idle);
    EXPECT_TRUE(prompts.log.empty()) << "not found gives no message";
    EXPECT_FALSE(session.WriteSetup(MeasurementHeader{}));
    ASSERT_TRUE(session.StartSpectral());
    session.Settle();
    EXPECT_EQ(session.state(), SessionState::Idle);
    EXPECT_EQ(prompts.Messages(),
              (QStringList{"Failed writing data to the datalogger.",
                           "Connecting failed. Ensure logger inserted and try again."}));
    EXPECT_TRUE(doc.record().Empty());
}

TEST(SimulatedLoggerTest, StateFileCarriesTheSetupToALaterRun) {
    QTemporaryDir dir;
    const QString state = dir.filePath("sim.state");
    MeasurementHeader setup;
    setup.rateCode = (3 << 2) | 2; // 3 minutes
    setup.ledCycle = 0;
    setup.startMode = 1;
    setup.startYear = 2025;
    setup.startMonth = 2;
    setup.startDay = 3;
    {
        BackendOptions options;
        options.simulate = true;
        options.simStateFile = state;
        auto usb = MakeUsbBackend(options);
        ASSERT_NE(usb, nullptr);
        CLoggerLink link(*usb);
        link.record() = setup;
        ASSERT_TRUE(link.WriteSetup());
    }
    CSimulatedLogger later(state);
    EXPECT_EQ(later.setup(), setup);
    EXPECT_EQ(later.memoryHeader().rateCode, setup.rateCode);
    EXPECT_EQ(later.memoryHeader().startYear, 2025);
    EXPECT_EQ(later.memoryHeader().sampleCount, 600u * 6u);
}

TEST(SimulatedLoggerTest, StateFileCountsTheCapturesSoTwoRunsDiffer) {
    QTemporaryDir dir;
    const QString state = dir.filePath("sim.state");
    auto capture = [&] {
        CSimulatedLogger sim(state);
        FixedClock clock;
        CQMDoc doc;
        IAcquisitionListener quiet;
        CAcquisitionSession session(sim, clock, doc, quiet);
        EXPECT_TRUE(session.StartSpectral());
        session.Settle();
        session.OnSpectralTimer();
        session.Settle();
        EXPECT_EQ(session.state(), SessionState::SpectralRepeating);
        return std::pair{doc.record().samples, sim.captureCount()};
    };
    const auto [first, afterFirst] = capture();
    const auto [second, afterSecond] = capture();
    EXPECT_EQ(afterFirst, 1u);
    EXPECT_EQ(afterSecond, 2u);
    EXPECT_NE(first, second);
}

TEST(SimulatedLoggerTest, RecordingEndsByTheDownloadAndIsNeverFlat) {
    // A start in the future, as a fresh setup has: the recording is moved back so
    // that its last sample and every event come no later than the download.
    const std::time_t now = *MakeLocalTime(2026, 3, 1, 12, 0, 0);
    MeasurementHeader setup;
    setup.rateCode = (20 << 2) | 1; // 20 s
    setup.recordFlags = 1;          // Motion Detection
    setup.startYear = 2026;
    setup.startMonth = 3;
    setup.startDay = 2;
    CSimSignal signal;
    const SimRecording r = MakeRecording(setup, signal, 200, 3, now);
    const auto start =
        MakeLocalTime(r.header.startYear, r.header.startMonth, r.header.startDay,
                      r.header.startHour, r.header.startMinute, r.header.startSecond);
    ASSERT_TRUE(start);
    ASSERT_EQ(r.sampleBytes.size(), 200u * 9u);
    const std::uint8_t* last = r.sampleBytes.data() + 199 * 9;
    EXPECT_LE(*start + static_cast<std::time_t>(DecodePosition(last)) * 20, now);
    ASSERT_EQ(r.eventBytes.size(), 18u);
    for (int j = 0; j < 3; ++j) {
        const std::uint8_t* e = r.eventBytes.data() + 6 * j;
        const auto at = MakeLocalTime(2000 + e[0], e[1], e[2], e[3], e[4], e[5]);
        ASSERT_TRUE(at);
        EXPECT_GE(*at, *start);
        EXPECT_LE(*at, now);
    }
    // Sampled every 20 s, X and Y still move.
    double range[2] = {0, 0};
    double low[2] = {1e9, 1e9};
    double high[2] = {-1e9, -1e9};
    for (int i = 0; i < 6; ++i) {
        const Sample s = ToSample(DecodeMemoryRecord(r.sampleBytes.data() + 9 * i));
        low[0] = std::min(low[0], s.x);
        high[0] = std::max(high[0], s.x);
        low[1] = std::min(low[1], s.y);
        high[1] = std::max(high[1], s.y);
    }
    for (int a = 0; a < 2; ++a) {
        range[a] = high[a] - low[a];
        EXPECT_GT(range[a], 0.05) << "axis " << a;
    }
}

TEST(SimulatedLoggerTest, ReadsBehaveAsAFullSpeedDevice) {
    CSimulatedLogger sim;
    std::int32_t handle = -1;
    ASSERT_EQ(sim.Open(0, handle), 0);
    std::uint32_t done = 0;
    const std::uint8_t header[3] = {0, 0, 0};
    ASSERT_EQ(sim.Write(handle, header, 3, done, 1000), 0);
    // A buffer shorter than the packet on its way overflows, keeping what fitted.
    std::uint8_t small[10] = {};
    EXPECT_EQ(sim.Read(handle, small, 10, done, 3000), kUsbErrorOverflow);
    EXPECT_EQ(done, 10u);
    // A reply nobody read survives a timeout and a closed handle.
    ASSERT_EQ(sim.Write(handle, header, 3, done, 1000), 0);
    sim.Close(handle);
    EXPECT_EQ(sim.pendingBytes(), MeasurementHeader::kSize);
    ASSERT_EQ(sim.Open(0, handle), 0);
    std::uint8_t buffer[64] = {};
    EXPECT_EQ(sim.Read(handle, buffer, 64, done, 3000), 0);
    EXPECT_EQ(done, MeasurementHeader::kSize);
    EXPECT_EQ(sim.Read(handle, buffer, 64, done, 3000), kUsbErrorTimeout);
}

TEST(SimulatedLoggerTest, AnswersAtOnceOrFailsAtOnce) {
    CSimulatedLogger sim;
    std::int32_t handle = -1;
    ASSERT_EQ(sim.Open(0, handle), 0);
    std::uint8_t buffer[22];
    std::uint32_t done = 0;
    // A read with no command before it fails instead of waiting.
    EXPECT_NE(sim.Read(handle, buffer, 22, done, 3000), 0);
    // A second open of a held device is refused.
    std::int32_t other = -1;
    EXPECT_NE(sim.Open(0, other), 0);
    sim.Close(handle);
    EXPECT_NE(sim.Read(handle, buffer, 22, done, 3000), 0);
}

} // namespace
} // namespace quiver::test
