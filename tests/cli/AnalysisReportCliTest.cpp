// quiverscope-cli analysis-report: the PDF holds the figures analyze, events and
// assess print (read back with pdftotext), embeds its fonts, has no picture but the
// waterfall (lossless), follows --pages, and refuses bad options.
#include "document/Readings.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quiver {
namespace {

using test::CliRun;

// Eight captures of a 25 Hz X tone of 50 mg peak and a 10 Hz Z tone of 20 mg,
// with their readings (whole 4 mg steps).
MeasurementRecord Bursts() {
    std::vector<Reading> readings;
    std::vector<Sample> samples;
    for (int i = 0; i < 8 * 256; ++i) {
        const double t = i / 256.0;
        const double x = 50 * std::sin(2 * std::numbers::pi * 25 * t);
        const double z = 1000 + 20 * std::sin(2 * std::numbers::pi * 10 * t + 0.3);
        readings.push_back({static_cast<std::int16_t>(std::lround(x / 4) * 4), 8,
                            static_cast<std::int16_t>(std::lround(z / 4) * 4)});
        samples.push_back(SampleOfReading(readings.back()));
    }
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, samples);
    r.readings = readings;
    return r;
}

// Twenty seconds at 256 Hz at rest on Z with two shocks on X: 0.3 g at 5 s and
// 1.2 g at 12 s, each 20 ms long, the second after a free fall of 82 samples
// (captures are taken as 2 s apart: the fall ends at 09:30:24).
MeasurementRecord Shocks() {
    std::vector<Reading> readings;
    std::vector<Sample> samples;
    for (int i = 0; i < 20 * 256; ++i) {
        const std::int16_t x = (i >= 5 * 256 && i < 5 * 256 + 5)     ? 300
                               : (i >= 12 * 256 && i < 12 * 256 + 5) ? 1200
                                                                     : 0;
        const bool falling = i >= 12 * 256 - 82 && i < 12 * 256;
        readings.push_back({x, 0, static_cast<std::int16_t>(falling ? 0 : 1000)});
        samples.push_back(SampleOfReading(readings.back()));
    }
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, samples);
    r.readings = readings;
    return r;
}

// A program's standard output, or nothing when it is not installed.
QString Tool(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return {};
    }
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Lines with their runs of blanks made one.
QStringList Simplified(const QString& text) {
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        out << line.simplified();
    }
    return out;
}

class AnalysisReportCli : public test::CliDocumentTest {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        }
    }
    QString Report(const QString& doc, QStringList options) {
        const QString out = dir.filePath(QStringLiteral("report.pdf"));
        const CliRun run = test::RunCli(QStringList{"analysis-report", doc, out} + options);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return out;
    }
};

TEST_F(AnalysisReportCli, HoldsTheFiguresOfAnalyzeAndAssess) {
    const QString doc = Document("bursts.Quiver", Bursts());
    const QString pdf = Report(
        doc, {"--assess", "machine", "--class", "II", "--assess", "wbv", "--title", "Pump 3"});
    const QStringList text =
        Simplified(Tool(QStringLiteral("pdftotext"), {"-layout", pdf, QStringLiteral("-")}));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Pump 3")));

    // analyze: every quantity of the per-axis table is a row of the report
    // with the four axes' figures, and every peak row is there.
    const CliRun analyze = test::RunCli({"analyze", doc});
    ASSERT_EQ(analyze.status, 0);
    const QStringList lines = analyze.out.split(QLatin1Char('\n'));
    const int header = lines.indexOf(QRegularExpression(QStringLiteral("Axis +Mean.*")));
    ASSERT_GE(header, 0);
    const QStringList names = lines[header].split(QRegularExpression(QStringLiteral("  +")));
    std::vector<QStringList> axes;
    for (int a = 1; a <= 4; ++a) {
        axes.push_back(lines[header + a].split(QRegularExpression(QStringLiteral("  +"))));
        ASSERT_EQ(axes.back().size(), names.size()) << lines[header + a].toStdString();
    }
    for (int c = 1; c < names.size(); ++c) {
        SCOPED_TRACE(names[c].toStdString());
        QStringList row{names[c]};
        for (const QStringList& axis : axes) {
            row << axis[c];
        }
        EXPECT_TRUE(text.contains(row.join(QLatin1Char(' ')))) << row.join(' ').toStdString();
    }
    const int peaks = lines.indexOf(QStringLiteral("Largest peaks of the amplitude spectrum:"));
    ASSERT_GE(peaks, 0);
    int peakRows = 0;
    for (int i = peaks + 2; i < lines.size() && !lines[i].isEmpty(); ++i, ++peakRows) {
        EXPECT_TRUE(text.contains(lines[i].simplified())) << lines[i].toStdString();
    }
    EXPECT_GT(peakRows, 0);

    // assess: each standard's figures and verdict line, as the text prints them.
    for (const QStringList& args : {QStringList{"--standard", "machine", "--class", "II"},
                                    QStringList{"--standard", "wbv"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun assess = test::RunCli(QStringList{"assess", doc} + args);
        ASSERT_FALSE(assess.out.isEmpty());
        bool inFigures = false;
        int figures = 0;
        for (const QString& line : assess.out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("Verdict:"))) {
                inFigures = true;
                continue;
            }
            if (!inFigures || line.isEmpty()) {
                if (inFigures && figures > 0) {
                    break;
                }
                continue;
            }
            const int colon = line.indexOf(QStringLiteral(":  "));
            ASSERT_GT(colon, 0) << line.toStdString();
            const QString figure =
                (line.left(colon) + QLatin1Char(' ') + line.mid(colon + 1).trimmed()).simplified();
            // pdftotext may join a short number to its unit ("5s").
            const auto bare = [](QString t) {
                return t.remove(QRegularExpression(QStringLiteral("\\s")));
            };
            bool found = false;
            for (const QString& l : text) {
                found = found || bare(l) == bare(figure);
            }
            EXPECT_TRUE(found) << figure.toStdString();
            ++figures;
        }
        EXPECT_GT(figures, 3);
    }
}

TEST_F(AnalysisReportCli, FontsEmbeddedOneLosslessPictureAndThePagesChosen) {
    const QString doc = Document("bursts.Quiver", Bursts());
    const QString pdf = Report(doc, {"--assess", "structure", "--paper", "letter"});
    const QStringList fonts =
        Tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (int i = 2; i < fonts.size(); ++i) {
        const QStringList cols = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 5) << fonts[i].toStdString();
        EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    const QStringList images = Tool(QStringLiteral("pdfimages"), {"-list", pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(images.size(), 3) << "one picture, the waterfall";
    EXPECT_FALSE(images[2].contains(QStringLiteral("jpeg"))) << images[2].toStdString();
    EXPECT_TRUE(Tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("612 x 792")));

    const auto pagesOf = [&](const QString& list) {
        const QString info = Tool(QStringLiteral("pdfinfo"), {Report(doc, {"--pages", list})});
        const auto m = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    EXPECT_EQ(pagesOf(QStringLiteral("cover")), 1);
    EXPECT_EQ(pagesOf(QStringLiteral("cover,method")), 2);
    EXPECT_EQ(pagesOf(QStringLiteral("graph")), 1);
    const QString graphOnly =
        Tool(QStringLiteral("pdfimages"), {"-list", Report(doc, {"--pages", "cover,graph"})});
    EXPECT_EQ(graphOnly.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << "no picture";
}

// The events page reads the events options as events does: each fact events
// prints with a lower --threshold is on the page, and differs from the default.
TEST_F(AnalysisReportCli, EventsOptionsChangeTheEventsPageAsEventsPrintsThem) {
    const QString doc = Document("shocks.Quiver", Shocks());
    const auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const auto facts = [&](const QStringList& options) {
        const CliRun run = test::RunCli(QStringList{"events", doc} + options);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        QStringList out;
        for (const QString& line : run.out.split(QLatin1Char('\n'))) {
            if (line.isEmpty()) {
                break;
            }
            if (!line.startsWith(QStringLiteral("File\t"))) {
                out << bare(line);
            }
        }
        return out;
    };
    const QStringList lower = facts({"--threshold", "0.2", "--tilt-limit", "30"});
    ASSERT_GT(lower.size(), 3);
    EXPECT_NE(lower, facts({})) << "the threshold changes the facts";
    const QString pdf =
        Report(doc, {"--threshold", "0.2", "--tilt-limit", "30", "--pages", "events"});
    // A long fact wraps onto the next line: the page is read as one text, its
    // ligatures ("fi") as their letters.
    const QString page = bare(Tool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"})
                                  .normalized(QString::NormalizationForm_KC));
    for (const QString& fact : lower) {
        EXPECT_TRUE(page.contains(fact)) << fact.toStdString();
    }
    // The free-fall table's row (time, source, impact, fall seen, height) and
    // the tilt curve's title.
    const QRegularExpression fall(
        QStringLiteral("2026-01-15T09:30:22\\.679\\+00:00samples\\d+\\.\\d\\d82samples,"
                       "[0-9.]+to[0-9.]+s0\\.491to0\\.515fine"));
    EXPECT_TRUE(page.contains(fall)) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Tiltagainsttime(limit30°")));
    EXPECT_EQ(
        test::RunCli({"analysis-report", doc, dir.filePath("bad.pdf"), "--threshold", "0"}).status,
        1);
}

// A logger's free fall in a burst record: its time (whole seconds) is found
// on the captures' time axis and its window holds the fall of the samples,
// which is then not counted again as seen in samples only. The document keeps
// as many texts as its header counts.
TEST_F(AnalysisReportCli, ALoggerFreeFallInABurstRecordIsMatchedToTheFallInItsWindow) {
    MeasurementRecord record = Shocks();
    record.freeFallEvents = {"15/01/26 09:30:23"};
    record.header.freeFallCount = 1;
    const QString doc = Document("dropped.Quiver", record);
    const auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString page =
        bare(Tool(QStringLiteral("pdftotext"), {"-layout", Report(doc, {"--pages", "events"}), "-"})
                 .normalized(QString::NormalizationForm_KC));
    EXPECT_TRUE(page.contains(QStringLiteral("1ofthelogger,0seeninsamplesonly")))
        << page.toStdString();
    const QRegularExpression row(QStringLiteral(
        "15/01/2609:30:23logger\\d+\\.\\d\\d82samples,[0-9.]+to[0-9.]+s0\\.491to0\\.515fine"));
    EXPECT_TRUE(page.contains(row)) << page.toStdString();
}

// The method page states every events option used: the histogram's edges,
// the slot and the tilt reference, found or given, beside the thresholds.
TEST_F(AnalysisReportCli, TheMethodPageStatesTheBinsTheSlotAndTheReference) {
    const QString doc = Document("shocks.Quiver", Shocks());
    const auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const struct {
        QStringList options;
        QStringList said;
    } cases[] = {
        {{},
         {"edges0.5,1,2,3,4,6,8,12,16g", "perslotof3600s",
          "roll0.0°,pitch0.0°,theorientationheldlongestinthefirst10minutes"}},
        {{"--bins", "1,2,4", "--slot", "30min", "--reference", "10,-20", "--threshold", "0.2"},
         {"atorabove0.2g", "edges1,2,4g", "perslotof1800s", "roll10.0°,pitch-20.0°,given"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString pdf = Report(doc, c.options + QStringList{"--pages", "events,method"});
        const QString text = Tool(QStringLiteral("pdftotext"), {"-layout", pdf, "-"})
                                 .normalized(QString::NormalizationForm_KC);
        const QString method = bare(text.mid(text.lastIndexOf(QStringLiteral("Method"))));
        for (const QString& said : c.said) {
            EXPECT_TRUE(method.contains(said)) << said.toStdString() << "\n"
                                               << method.toStdString();
        }
    }
}

TEST_F(AnalysisReportCli, StandardOutputAndBadOptions) {
    const QString doc = Document("bursts.Quiver", Bursts());
    const CliRun out = test::RunCli({"analysis-report", doc, "-", "--pages", "cover"});
    ASSERT_EQ(out.status, 0) << out.err.toStdString();
    EXPECT_TRUE(out.stdoutBytes.startsWith("%PDF-"));
    const QString pdf = dir.filePath(QStringLiteral("bad.pdf"));
    for (const QStringList& bad :
         {QStringList{"--pages", "cover,nope"}, QStringList{"--paper", "a5"},
          QStringList{"--class", "II"}, QStringList{"--assess", "noise"},
          QStringList{"--assess", "machine"}, QStringList{"--window", "square"}}) {
        SCOPED_TRACE(bad.join(' ').toStdString());
        const CliRun run = test::RunCli(QStringList{"analysis-report", doc, pdf} + bad);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
    EXPECT_EQ(test::RunCli({"analysis-report", dir.filePath("missing.Quiver"), pdf}).status, 2);
    const CliRun folder = test::RunCli({"analysis-report", doc, pdf, "--notes", dir.path()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_TRUE(folder.err.contains(QStringLiteral("not a regular file")))
        << folder.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
} // namespace quiver
