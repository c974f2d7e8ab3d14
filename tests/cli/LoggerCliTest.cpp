// The logger commands of quiverscope-cli over the simulated logger: exit status,
// messages, and OUT written only after a complete acquisition.
#include "base/SettingsFile.h"
#include "document/DocumentFormat.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

class LoggerCliTest : public ::testing::Test {
protected:
    CliRun Cli(QStringList args) {
        CliRun run = RunCli(args);
        EXPECT_TRUE(run.finished);
        return run;
    }
    QStringList Sim(QStringList args, const QString& faults = {}) {
        args << "--simulate"
             << "--sim-state" << dir.filePath("sim.state");
        if (!faults.isEmpty()) {
            args << "--sim-fault" << faults;
        }
        return args;
    }
    MeasurementRecord Load(const QString& path) {
        MeasurementRecord r;
        EXPECT_EQ(ReadDocument(ReadAll(path), r), DocumentReadStatus::Ok) << path.toStdString();
        return r;
    }

    QTemporaryDir dir;
};

TEST_F(LoggerCliTest, FindPrintsTheIndexOrNotFound) {
    CliRun r = Cli(Sim({"find"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "0\n");
    r = Cli(Sim({"find"}, "unplugged"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "not found\n");
    r = Cli(Sim({"find"}, "read-block"));
    EXPECT_EQ(r.status, 1) << "a fault needing a number without one is a usage error";
}

TEST_F(LoggerCliTest, FailuresExitWithTheirStatusAndWriteNoOutput) {
    const QString out = dir.filePath("out.Quiver");
    const struct {
        QStringList args;
        QString faults;
        int status;
        const char* message;
    } cases[] = {
        {{"download", out}, "unplugged", 3, "not found"},
        {{"download", out}, "read-block:2", 4, "Failed reading data from the datalogger."},
        {{"download", out}, "read-header", 4, "Failed reading data from the datalogger."},
        {{"download", out}, "empty", 4, "Datalogger internal memory is currently empty."},
        {{"download", out},
         "open-refused",
         4,
         "Connecting failed. Ensure logger inserted and try again."},
        {{"live", out, "--points", "5"},
         "live-tick:2",
         4,
         "Failed reading data from the datalogger."},
        {{"spectral", out}, "read-block:7", 4, "Failed reading data from the datalogger."},
        {{"spectral", out}, "write", 4, "Connecting failed. Ensure logger inserted and try again."},
        {{"setup"}, "write", 4, "Failed writing data to the datalogger."},
        {{"live", out, "--points", "0"}, {}, 1, "--points"},
        {{"live", out, "--points", "100001"}, {}, 1, "--points"},
        {{"live", out, "--points", "5", "--rate-index", "6"}, {}, 1, "--rate-index"},
        {{"setup", "--unit", "ms", "--rate", "10"},
         {},
         1,
         "The sampling rate must be larger than 50ms!"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(Sim(c.args, c.faults));
        const std::string what = (c.args.join(' ') + " / " + c.faults).toStdString();
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << what << "\n" << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << what;
    }
}

TEST_F(LoggerCliTest, SetupIsStoredAndIsWhatTheNextDownloadHolds) {
    CliRun r = Cli(Sim({"setup", "--unit", "min", "--rate", "75", "--mode", "motion",
                        "--thresholds", "2,3,18", "--led", "30", "--start", "auto"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "The DATA LOGGER is running... \n");
    const Settings settings = LoadSettings();
    // 75 minutes is clamped to 59 as the dialog does: rateCode 2 + 4 * 59.
    EXPECT_EQ(settings.setupBytes[0], (2 + 4 * 59) & 0xFF);
    EXPECT_EQ(settings.setupBytes[2], 1);
    EXPECT_EQ(settings.setupBytes[5], 18);
    EXPECT_EQ(settings.setupBytes[13], 30);
    EXPECT_EQ(settings.setupBytes[14], 1);

    const QString out = dir.filePath("memory.Quiver");
    r = Cli(Sim({"download", out}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const MeasurementRecord record = Load(out);
    EXPECT_EQ(record.header.rateCode, 2 + 4 * 59);
    EXPECT_EQ(record.header.thresholdZ, 18);
    EXPECT_FALSE(record.samplePositions.empty());

    // Options left out keep the stored setup.
    r = Cli(Sim({"setup", "--start", "manual"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "To start logging,you must press and hold until green LED flash.\n");
    EXPECT_EQ(LoadSettings().setupBytes[0], (2 + 4 * 59) & 0xFF);
    EXPECT_EQ(LoadSettings().setupBytes[5], 18);
}

TEST_F(LoggerCliTest, LiveAndSpectralSaveTheirAcquisition) {
    const QString live = dir.filePath("live.Quiver");
    CliRun r = Cli(Sim({"live", live, "--points", "7", "--rate-index", "0"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    MeasurementRecord record = Load(live);
    EXPECT_EQ(record.samples.size(), 7u);
    EXPECT_EQ(record.isRealTime, 1);
    EXPECT_EQ(record.header.rateCode, 500);

    const QString spectral = dir.filePath("spectral.Quiver");
    r = Cli(Sim({"spectral", spectral}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    record = Load(spectral);
    EXPECT_EQ(record.samples.size(), 256u);
    EXPECT_EQ(record.header.rateCode, 0);
}

TEST_F(LoggerCliTest, TheCommandsThatSaveADocumentTakeClassic) {
    // Each writes a document that a reader stopping after the free-fall texts
    // reads whole: the classic form.
    const QStringList commands[] = {
        {"download", dir.filePath("d.Quiver"), "--classic"},
        {"live", dir.filePath("l.Quiver"), "--points", "3", "--classic"},
        {"spectral", dir.filePath("s.Quiver"), "--classic"},
    };
    for (const QStringList& args : commands) {
        const CliRun r = Cli(Sim(args));
        ASSERT_EQ(r.status, 0) << args.join(' ').toStdString() << r.err.toStdString();
        const MeasurementRecord record = Load(args[1]);
        EXPECT_TRUE(record.readings.empty());
        EXPECT_EQ(ReadAll(args[1]), WriteDocument(record, 1)) << "nothing after the texts";
    }
    const CliRun setup = Cli(Sim({"setup", "--classic"}));
    EXPECT_EQ(setup.status, 1) << "setup writes no document";
}

} // namespace
} // namespace quiver::test
