#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "reports/TextReport.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace quiver {
namespace {

using test::CliRun;

CliRun RunCli(const QStringList& args, bool withPlatform = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withPlatform) {
        env.remove("QT_QPA_PLATFORM");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }
    return test::RunCli(args, 60000, env);
}

QString Example() {
    return test::DataPath("example75.Quiver");
}

TEST(Cli, HelpListsEveryCommandAndUsageErrorsExitOne) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* name : {"summary", "report", "spectrum", "dump"}) {
        EXPECT_TRUE(help.out.contains(QStringLiteral("  %1 ").arg(name))) << name;
    }
    const QStringList usageErrors[] = {
        {},
        {"nosuchcommand"},
        {"summary"},
        {"summary", Example(), "--nosuchoption"},
        {"report", Example()},
        {"dump", Example(), "extra"},
    };
    for (const QStringList& args : usageErrors) {
        const CliRun r = RunCli(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST(Cli, EveryCommandsHelpListsEachOptionOnItsOwnWrappedLine) {
    const CliRun help = RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    QStringList commands;
    const QStringList lines = help.out.section("Commands:\n", 1).split('\n');
    for (const QString& line : lines) {
        if (line.startsWith("  ") && line.size() > 2 && line[2].isLetter()) {
            commands << line.mid(2).section(' ', 0, 0);
        }
    }
    EXPECT_GE(commands.size(), 14);
    const QRegularExpression option("\\[?(--[a-z-]+)");
    for (const QString& command : commands) {
        SCOPED_TRACE(command.toStdString());
        for (const char* flag : {"--help", "-h"}) {
            const CliRun r = RunCli({command, flag});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            const QStringList text = r.out.split('\n');
            for (const QString& line : text) {
                EXPECT_LE(line.size(), 79) << line.toStdString();
            }
            // Every option of the usage paragraph has an entry line of its own.
            const QString usage = r.out.section("\n\n", 0, 0);
            for (auto it = option.globalMatch(usage); it.hasNext();) {
                const QString name = it.next().captured(1);
                EXPECT_TRUE(text.filter(QRegularExpression("^  " + name + "( |$)")).size() == 1)
                    << name.toStdString();
            }
            EXPECT_TRUE(text.contains("  -h, --help            Prints this help."));
        }
    }
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("quiverscope-cli "));
    EXPECT_EQ(RunCli({"-v"}).out, version.out);
}

TEST(Cli, UnusableInputExitsTwoWithTheReasonOnStandardError) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath("foreign.Quiver");
    const QString shortFile = dir.filePath("short.Quiver");
    const QString missing = dir.filePath("missing.Quiver");
    ASSERT_TRUE(test::WriteAll(foreign, "\x14"
                                        "Some Other Program!!"));
    ASSERT_TRUE(test::WriteAll(shortFile, test::ReadAll(Example()).left(60)));
    struct Case {
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {{"summary", foreign}, "Invalid Format!"},
        {{"dump", shortFile}, shortFile},
        {{"spectrum", missing}, missing},
        {{"spectrum", Example()}, "spectrum"},
        {{"summary", Example(), "--frequency"}, "frequency"},
        {{"report", Example(), dir.filePath("no/folder/out.xls")}, dir.filePath("no/folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
    }
}

TEST(Cli, SummaryAndDumpOfTheExampleDocument) {
    const CliRun summary = RunCli({"summary", Example()}, false); // no platform set: offscreen
    ASSERT_EQ(summary.status, 0) << summary.err.toStdString();
    const QString at = " @ 23/05/11 14:07:09";
    EXPECT_EQ(summary.out, "Start Time\t23/05/11 14:07:09\n"
                           "Sampling rate\t1\n"
                           "Samples\t1\n"
                           "Unit\tg\n"
                           "Mode\tNormal\n"
                           "X Max\t0.01" +
                               at + "\nX Min\t0.01" + at +
                               "\nX Avg\t0.01\n"
                               "X Threshold\tNONE\n"
                               "Y Max\t-0.02" +
                               at + "\nY Min\t-0.02" + at +
                               "\nY Avg\t-0.02\n"
                               "Y Threshold\tNONE\n"
                               "Z Max\t1.00" +
                               at + "\nZ Min\t1.00" + at +
                               "\nZ Avg\t1.00\n"
                               "Z Threshold\tNONE\n"
                               "Vector Sum Max\t1.00" +
                               at + "\nVector Sum Min\t1.00" + at + "\nVector Sum Avg\t1.00\n");

    const CliRun dump = RunCli({"dump", Example()});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    EXPECT_EQ(dump.out, "sampleCount\t1\nfreeFallCount\t0\nrateCode\t5\nrecordFlags\t0\n"
                        "thresholdX\t0\nthresholdY\t0\nthresholdZ\t0\nstartYear\t2011\n"
                        "startMonth\t5\nstartDay\t23\nstartHour\t14\nstartMinute\t7\n"
                        "startSecond\t9\nledCycle\t10\nstartMode\t0\nisRealTime\t0\n"
                        "0\t0.01\t-0.02\t1.00\t1.00\n");
}

MeasurementRecord Spectral() {
    std::vector<Sample> samples(256);
    for (int i = 0; i < 256; ++i) {
        samples[i] = {std::round(100 * std::cos(2 * M_PI * 7 * i / 256.0)) / 100, 0.5, -1.0, 1.0};
    }
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 2}, std::move(samples));
    r.header.recordFlags = 1; // positions and events are dumped too
    r.header.freeFallCount = 1;
    r.samplePositions.resize(256);
    for (int i = 0; i < 256; ++i) {
        r.samplePositions[i] = i;
    }
    r.freeFallEvents = {"02/01/26 00:00:01"};
    return r;
}

TEST(Cli, SpectrumDumpAndFrequencySummaryOfASpectralDocument) {
    QTemporaryDir dir;
    const QString path = dir.filePath("spectral.Quiver");
    ASSERT_TRUE(test::WriteDocumentFile(path, Spectral(), 128));
    CQMDoc doc;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadDocumentFile(path, doc, prompts), DocumentReadStatus::Ok);

    const CliRun spectrum = RunCli({"spectrum", path});
    ASSERT_EQ(spectrum.status, 0) << spectrum.err.toStdString();
    const QStringList lines = spectrum.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 256);
    for (int k : {0, 7, 255}) {
        const QStringList f = lines[k].split('\t');
        ASSERT_EQ(f.size(), 4);
        EXPECT_EQ(f[0].toInt(), k);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(f[ch + 1].toDouble(), doc.display().spectrum[k][ch]) << "exact round trip";
        }
    }
    EXPECT_EQ(lines[0].split('\t')[2], "128");

    const CliRun dump = RunCli({"dump", path});
    ASSERT_EQ(dump.status, 0);
    EXPECT_TRUE(dump.out.contains("\t0.50\t-1.00\t1.00\t255\nevent\t02/01/26 00:00:01\n"))
        << dump.out.right(80).toStdString();
    EXPECT_TRUE(dump.out.contains("\n255\t0.99\t"));

    const CliRun time = RunCli({"summary", path});
    const CliRun freq = RunCli({"summary", path, "--frequency"});
    ASSERT_EQ(freq.status, 0) << freq.err.toStdString();
    const QStringList t = time.out.split('\n');
    const QStringList f = freq.out.split('\n');
    ASSERT_EQ(f.size(), 21);
    EXPECT_EQ(t[2], "Samples\t128");
    EXPECT_EQ(f[2], "Samples\t256");
    EXPECT_EQ(f[5], t[5]) << "the maxima keep the time-domain texts";
    EXPECT_EQ(f[6], t[6]);
    EXPECT_EQ(f[19], "Vector Sum Avg\t0.00");
}

TEST(Cli, ReportIsWhatSaveWritesBesideTheDocument) {
    QTemporaryDir dir;
    const QString doc = dir.filePath("in.Quiver");
    const QString out = dir.filePath("out.xls");
    ASSERT_TRUE(test::WriteDocumentFile(doc, Spectral(), 128));
    const CliRun r = RunCli({"report", doc, out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    CQMDoc loaded;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadDocumentFile(doc, loaded, prompts), DocumentReadStatus::Ok);
    EXPECT_EQ(test::ReadAll(out).toStdString(), TextReportBytes(loaded.record(), loaded.display()));
}

} // namespace
} // namespace quiver
