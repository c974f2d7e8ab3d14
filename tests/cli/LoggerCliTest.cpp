// The logger commands of quiverscope-cli over the simulated logger: exit status,
// messages, and OUT written only after a complete acquisition.
#include "base/SettingsFile.h"
#include "document/DocumentFormat.h"
#include "support/CliRunner.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_EQ(r.out, "0\n") << "the index alone on standard output";
    EXPECT_EQ(r.err, "");
    r = Cli(Sim({"find"}, "unplugged"));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "not found\n");
    r = Cli(Sim({"find"}, "read-block"));
    EXPECT_EQ(r.status, 1) << "a fault needing a number without one is a usage error";
}

// The simulated memory's size: any count up to a full logger's, its events, the
// Motion Detection memory filled at its own limit, and counts it cannot take.
TEST_F(LoggerCliTest, SimulatedMemoryHoldsTheSamplesAndEventsAsked) {
    const QString out = dir.filePath("out.Quiver");
    const struct {
        QStringList options;
        const char* line;
        std::size_t samples;
    } cases[] = {
        {{"--sim-memory", "1000", "--sim-events", "0"},
         "1000 samples, 0 free-fall events\nfree-fall detection off\n",
         1000},
        {{"--sim-memory", "2752470", "--sim-events", "9"},
         "2752470 samples, 9 free-fall events\nfree-fall detection off\n",
         2752470},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QStringList args = Sim({"download", out});
        args << c.options;
        CliRun r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(Load(out).samples.size(), c.samples);
    }
    // Motion Detection's 9-byte records fill the memory at 1,834,980.
    ASSERT_EQ(Cli(Sim({"setup", "--mode", "motion", "--thresholds", "1,1,1"})).status, 0);
    CliRun r = Cli(Sim({"download", out, "--sim-memory", "2752470", "--sim-events", "0"}));
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "1834980 samples, 0 free-fall events\nfree-fall detection off\n");
    for (const QStringList& bad :
         {QStringList{"--sim-memory", "2752471"}, QStringList{"--sim-memory", "-1"},
          QStringList{"--sim-events", "65536"}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        QStringList args = Sim({"download", out});
        args << bad;
        EXPECT_EQ(Cli(args).status, 1);
    }
    EXPECT_EQ(Cli({"download", out, "--sim-memory", "10"}).status, 1) << "needs --simulate";
}

// Runs the tool with its standard error on a terminal (a pseudo-terminal here);
// what it wrote there, or nothing when it could not be run.
QByteArray StandardErrorOnATerminal(const QStringList& args) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return {};
    }
    const QByteArray slaveName = ptsname(master);
    const QByteArray program = QFile::encodeName(CliPath());
    std::vector<QByteArray> argBytes;
    for (const QString& a : args) {
        argBytes.push_back(a.toLocal8Bit());
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int slave = open(slaveName.constData(), O_RDWR | O_NOCTTY);
        const int null = open("/dev/null", O_WRONLY);
        if (slave < 0 || null < 0) {
            _exit(127);
        }
        dup2(slave, STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        close(master);
        std::vector<char*> argv{const_cast<char*>(program.constData())};
        for (QByteArray& a : argBytes) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(program.constData(), argv.data());
        _exit(127);
    }
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EIO once the child closed its side
        }
        text.append(buffer, static_cast<int>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return text;
}

// On a terminal, download shows its blocks and spectral --bursts the captures
// done of K, each as one line redrawn in place; without a terminal neither.
TEST_F(LoggerCliTest, ProgressOnATerminal) {
    const QString out = dir.filePath("out.Quiver");
    const QByteArray download = StandardErrorOnATerminal(Sim({"download", out}));
    EXPECT_TRUE(download.contains("\rDownloading [")) << download.toStdString();
    EXPECT_TRUE(download.contains("] 16/16")) << download.toStdString();
    const QByteArray bursts = StandardErrorOnATerminal(Sim({"spectral", out, "--bursts", "3"}));
    for (const char* step : {"] 0/3", "] 1/3", "] 2/3", "] 3/3"}) {
        EXPECT_TRUE(bursts.contains(QByteArray("\rCapturing [")) && bursts.contains(step))
            << step << ": " << bursts.toStdString();
    }
    EXPECT_TRUE(bursts.endsWith("3/3\r\n") || bursts.endsWith("3/3\n")) << bursts.toStdString();
    EXPECT_EQ(Load(out).samples.size(), 3u * 256u);
    EXPECT_FALSE(Cli(Sim({"spectral", out, "--bursts", "3"})).err.contains("Capturing"));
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
        {{"download", out},
         "read-block:1",
         4,
         "Failed reading data from the datalogger. (LIBUSB_ERROR_IO)\n"},
        {{"download", out},
         "short-block:2",
         4,
         "Failed reading data from the datalogger. (short read: 126 of 252 bytes)\n"},
        {{"download", out},
         "denied",
         4,
         "Logger found, but access is denied: install the udev rule (see Help) or run from the "
         "desktop session.\nThe udev rule: "},
        {{"spectral", out}, "denied", 4, "70-quiverscope-logger.rules\n"},
        {{"download", out},
         "busy",
         4,
         "Connecting failed. Ensure logger inserted and try again. (LIBUSB_ERROR_BUSY)\n"},
        {{"spectral", out}, "short-block:7", 4, "Failed reading data from the datalogger."},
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
        {{"download", "-"}, {}, 1, "cannot be - (standard output)"},
        {{"spectral", "-"}, {}, 1, "cannot be - (standard output)"},
        {{"live", "-", "--points", "5"}, {}, 1, "cannot be - (standard output)"},
        {{"setup", "--unit", "ms", "--rate", "10"},
         {},
         1,
         "The sampling rate must be larger than 50ms!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        const CliRun r = Cli(Sim(c.args, c.faults));
        const std::string what = (c.args.join(' ') + " / " + c.faults).toStdString();
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << what << "\n" << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << what;
    }
}

TEST_F(LoggerCliTest, AccessDeniedNamesTheUdevRuleByItsAbsolutePath) {
    const CliRun r = Cli(Sim({"download", dir.filePath("out.Quiver")}, "denied"));
    EXPECT_EQ(r.status, 4);
    const QString line = r.err.section("The udev rule: ", 1).section('\n', 0, 0);
    EXPECT_TRUE(line.startsWith('/')) << r.err.toStdString();
    EXPECT_TRUE(line.endsWith("/70-quiverscope-logger.rules")) << line.toStdString();
    EXPECT_TRUE(QFile::exists(line)) << "run from the build tree: the source tree's rule";
}

TEST_F(LoggerCliTest, UsbDebugLogsEveryTransferToStandardError) {
    const QString out = dir.filePath("out.Quiver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QUIVER_USB_DEBUG");
    CliRun quiet = RunCli(Sim({"download", out}), 60000, env);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_FALSE(quiet.err.contains("quiver-usb:"));
    env.insert("QUIVER_USB_DEBUG", "1");
    CliRun r = RunCli(Sim({"download", out}), 60000, env);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("quiver-usb: open device 0 LIBUSB_SUCCESS, IN packets of 64 bytes\n"));
    EXPECT_TRUE(r.err.contains(
        "quiver-usb: OUT 3 of 3 bytes, timeout 1000 ms, LIBUSB_SUCCESS: 00 00 00\n"));
    EXPECT_TRUE(r.err.contains("quiver-usb: IN 22 of 64 bytes, timeout 3000 ms, LIBUSB_SUCCESS: "));
    EXPECT_TRUE(r.err.contains("quiver-usb: close\n"));
}

TEST_F(LoggerCliTest, CtrlCStopsADownloadWritingNothing) {
    // With real latency the second block's reply comes late: its read waits out
    // its timeout, and Ctrl+C arrives meanwhile.
    const QString out = dir.filePath("out.Quiver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUIVER_USB_DEBUG", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = Sim({"download", out}, "late:3");
    args << "--sim-latency"
         << "real";
    cli.start(QStringLiteral(QUIVER_CLI_PATH), args);
    ASSERT_TRUE(cli.waitForStarted());
    QByteArray err;
    while (!err.contains("LIBUSB_SUCCESS: 00 00 02") && cli.waitForReadyRead(10000)) {
        err += cli.readAll();
    }
    ASSERT_TRUE(err.contains("LIBUSB_SUCCESS: 00 00 02")) << err.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    err += cli.readAll();
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_TRUE(err.endsWith("Download cancelled.\n")) << err.toStdString();
    EXPECT_FALSE(err.contains("Failed reading"));
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(LoggerCliTest, SpectralBurstsAreOneDocumentOfEveryCapture) {
    const QString one = dir.filePath("one.Quiver");
    const QString three = dir.filePath("three.Quiver");
    // The same seed and no state file: the first capture of both runs is the same.
    CliRun r = Cli({"spectral", one, "--simulate", "--sim-seed", "5"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = Cli({"spectral", three, "--bursts", "3", "--simulate", "--sim-seed", "5"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const MeasurementRecord first = Load(one);
    const MeasurementRecord all = Load(three);
    ASSERT_EQ(first.samples.size(), 256u);
    ASSERT_EQ(all.samples.size(), 768u);
    EXPECT_EQ(all.header.sampleCount, 768u);
    EXPECT_EQ(all.readings.size(), 768u) << "the readings of every capture are kept";
    EXPECT_EQ(all.header.rateCode, 0);
    EXPECT_EQ(std::vector<Sample>(all.samples.begin(), all.samples.begin() + 256), first.samples);
    EXPECT_NE(std::vector<Sample>(all.samples.begin() + 256, all.samples.begin() + 512),
              first.samples)
        << "every burst is a new capture";
    EXPECT_EQ(all.header.startHour, first.header.startHour);
    for (const char* bad : {"0", "1001", "x", "-1"}) {
        r = Cli({"spectral", three, "--bursts", bad, "--simulate"});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(r.err.contains("--bursts")) << bad;
    }
}

TEST_F(LoggerCliTest, CtrlCDuringBurstsSavesTheCapturesSoFar) {
    const QString out = dir.filePath("bursts.Quiver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUIVER_USB_DEBUG", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = Sim({"spectral", out, "--bursts", "1000"});
    args << "--sim-latency"
         << "real";
    cli.start(QStringLiteral(QUIVER_CLI_PATH), args);
    ASSERT_TRUE(cli.waitForStarted());
    // The last block of the first capture has come: the wait for the second runs.
    QByteArray output;
    while (!output.contains("IN 24 of 64 bytes") && cli.waitForReadyRead(10000)) {
        output += cli.readAll();
    }
    ASSERT_TRUE(output.contains("IN 24 of 64 bytes")) << output.toStdString();
    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(Load(out).samples.size(), 256u);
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

TEST_F(LoggerCliTest, TheFreeFallBitIsWrittenAndReadBack) {
    CliRun r = Cli(Sim({"setup", "--free-fall", "on"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(LoadSettings().setupBytes[2] & 0x02, 0x02);
    const QString out = dir.filePath("memory.Quiver");
    r = Cli(Sim({"download", out}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(" free-fall events\nfree-fall detection on\n"))
        << r.out.toStdString();

    r = Cli(Sim({"setup", "--free-fall", "off"}));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(LoadSettings().setupBytes[2] & 0x02, 0);
    r = Cli(Sim({"download", out}));
    EXPECT_TRUE(r.out.endsWith("free-fall detection off\n")) << r.out.toStdString();
    EXPECT_EQ(Cli(Sim({"setup", "--free-fall", "yes"})).status, 1);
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
