#include "support/LinkFixture.h"

#include "logger/BackendFactory.h"

#include <QTemporaryDir>

namespace quiver::test {
namespace {

TEST(SimFaultsTest, ParsesTheFaultList) {
    SimFaults f;
    QString error;
    ASSERT_TRUE(ParseSimFaults("unplugged, open-refused,empty,read-header,write,"
                               "read-block:3,short-block:2,live-tick:5",
                               f, error))
        << error.toStdString();
    EXPECT_TRUE(f.unplugged && f.openRefused && f.empty && f.readHeader && f.write);
    EXPECT_EQ(f.readBlock, 3);
    EXPECT_EQ(f.shortBlock, 2);
    EXPECT_EQ(f.liveTick, 5);
    ASSERT_TRUE(ParseSimFaults("", f, error));
    EXPECT_FALSE(f.unplugged);
}

TEST(SimFaultsTest, RefusesUnknownNamesAndBadNumbers) {
    const char* bad[] = {"unpluged",     "read-block", "read-block:0", "read-block:x",
                         "live-tick:-1", "empty:2",    "short-block:"};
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
}

TEST(BackendFactoryTest, StandInBackendGivesEveryCommandItsConnectionFailure) {
    auto usb = MakeStandInBackend();
    ScriptedPrompts prompts;
    FixedClock clock;
    CQMDoc doc;
    CLoggerLink link(*usb, prompts, clock);
    EXPECT_EQ(link.FindLogger(), -1);
    std::int32_t handle = 0;
    EXPECT_NE(usb->Open(0, handle), 0);
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(link.DownloadMemory(doc));
    EXPECT_EQ(link.StartLiveReading(doc, 10), LiveStatus::Failed);
    EXPECT_TRUE(prompts.log.empty()) << "not found gives no message";
    EXPECT_FALSE(link.WriteSetup());
    EXPECT_FALSE(link.BeginSpectralReading());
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
        BackendOptions options{true, state, QString()};
        auto usb = MakeUsbBackend(options);
        ASSERT_NE(usb, nullptr);
        ScriptedPrompts prompts;
        FixedClock clock;
        CLoggerLink link(*usb, prompts, clock);
        link.record() = setup;
        ASSERT_TRUE(link.WriteSetup());
    }
    CSimulatedLogger later(state);
    EXPECT_EQ(later.setup(), setup);
    EXPECT_EQ(later.memoryHeader().rateCode, setup.rateCode);
    EXPECT_EQ(later.memoryHeader().startYear, 2025);
    EXPECT_EQ(later.memoryHeader().sampleCount, 600u * 6u);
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
