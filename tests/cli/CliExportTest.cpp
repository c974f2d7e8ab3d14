// quiverscope-cli export: the CSV tables, the spectrum, the graph as SVG and
// PNG, the range and the writes that fail.
#include "base/MachineText.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "support/CliRunner.h"
#include "support/GraphTestSupport.h"
#include "support/RecordFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quiver {
namespace {

using test::CliRun;

// The tool in a zone with a daylight-saving change and a decimal-comma locale.
CliRun RunTool(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "Europe/Berlin");
    env.insert("LC_ALL",
               QLocale("de_DE").decimalPoint() == QLatin1Char(',') ? "de_DE.UTF-8" : "C.UTF-8");
    return test::RunCli(args, 60000, env);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Motion Detection at 2 s per step over the spring clock change.
MeasurementRecord Motion() {
    MeasurementRecord r =
        test::MakeRecord((2u << 2) | 1u, {2026, 3, 29, 1, 59, 50},
                         {{0.5, 0.1, 1.0, 1.12}, {0.2, -0.3, 0.98, 1.04}, {0.5, 0.0, 1.01, 1.13}});
    r.header.recordFlags = 1;
    r.samplePositions = {0, 4, 9};
    return r;
}

MeasurementRecord Spectral() {
    std::vector<Sample> samples(512);
    for (int i = 0; i < 512; ++i) {
        samples[i] = {(i % 50) / 100.0, -(i % 7) / 100.0, 1.0, 1.0 + (i % 3) / 100.0};
    }
    return test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, std::move(samples));
}

class Export : public test::CliDocumentTest {};

TEST_F(Export, CsvInIsoTimesAndDotsWhateverTheLocaleToAFileOrStandardOutput) {
    const QString doc = Document("motion.Quiver", Motion());
    const QString out = dir.filePath("motion.csv");
    const CliRun file = RunTool({"export", doc, out});
    ASSERT_EQ(file.status, 0) << file.err.toStdString();
    EXPECT_TRUE(file.err.isEmpty()) << file.err.toStdString();
    EXPECT_EQ(Read(out).toStdString(), "# units=g source=hundredths\n"
                                       "index,time,elapsed_s,x,y,z,vector_sum,position\n"
                                       "0,2026-03-29T01:59:50.000+01:00,0,0.5,0.1,1,1.12,0\n"
                                       "1,2026-03-29T01:59:58.000+01:00,8,0.2,-0.3,0.98,1.04,4\n"
                                       "2,2026-03-29T03:00:08.000+02:00,18,0.5,0,1.01,1.13,9\n");
    const CliRun part =
        RunTool({"export", doc, "-", "--format=csv", "--range", "1,1", "--units", "m/s2"});
    ASSERT_EQ(part.status, 0) << part.err.toStdString();
    EXPECT_EQ(part.stdoutBytes.toStdString(),
              "# units=m/s2 source=hundredths\n"
              "index,time,elapsed_s,x,y,z,vector_sum,position\n"
              "1,2026-03-29T01:59:58.000+01:00,8," +
                  FormatShortest(0.2 * 9.80665) + "," + FormatShortest(-0.3 * 9.80665) + "," +
                  FormatShortest(0.98 * 9.80665) + "," + FormatShortest(1.04 * 9.80665) + ",4\n");
}

TEST_F(Export, RangesOutsideTheSamplesAndMisplacedOptionsAreUsageErrors) {
    const QString doc = Document("motion.Quiver", Motion());
    const QString out = dir.filePath("never.csv");
    const QStringList cases[] = {
        {"--range", "0,3"},  {"--range", "-1,0"},
        {"--range", "2,1"},  {"--range", "a,b"},
        {"--units", "mg"},   {"--format", "svg", "--range", "0,1"},
        {"--scale", "2"},    {"--format", "png", "--scale", "4"},
        {"--format", "xls"}, {"--frequency"},
    };
    for (const QStringList& extra : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&extra - std::data(cases)));
        const CliRun r = RunTool(QStringList{"export", doc, out} + extra);
        EXPECT_EQ(r.status, 1) << extra.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << extra.join(' ').toStdString();
    }
    EXPECT_EQ(RunTool({"export", doc, "-", "--format", "png"}).status, 1);
    const QByteArray before = Read(doc);
    EXPECT_EQ(RunTool({"export", doc, dir.path() + "/./motion.Quiver"}).status, 1)
        << "OUT is the input document";
    EXPECT_EQ(Read(doc), before);
    EXPECT_FALSE(QFile::exists(out));
    // Only a spectral capture has a spectrum or a frequency graph.
    EXPECT_EQ(RunTool({"export", doc, out, "--format", "spectrum-csv"}).status, 2);
    EXPECT_EQ(
        RunTool({"export", doc, dir.filePath("f.png"), "--format", "png", "--frequency"}).status,
        2);
}

TEST_F(Export, SpectrumCsvHoldsTheMagnitudesTheFrequencyGraphShows) {
    const MeasurementRecord record = Spectral();
    const QString doc = Document("spectral.Quiver", record);
    const CliRun r = RunTool({"export", doc, "-", "--format", "spectrum-csv"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    CQMDoc loaded;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadDocumentFile(doc, loaded, prompts), DocumentReadStatus::Ok);
    std::string expected = "# units=g source=hundredths\nfrequency_hz,x,y,z\n";
    const auto& spectrum = loaded.display().spectrum;
    ASSERT_EQ(spectrum.size(), 256u);
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        expected += std::to_string(k) + "," + FormatShortest(spectrum[k][0]) + "," +
                    FormatShortest(spectrum[k][1]) + "," + FormatShortest(spectrum[k][2]) + "\n";
    }
    EXPECT_EQ(r.stdoutBytes.toStdString(), expected);
    // The sample table of a capture has the half the time graph shows.
    const CliRun samples = RunTool({"export", doc, "-"});
    EXPECT_EQ(samples.stdoutBytes.count('\n'), 2 + 256);
}

// The share of pixels of `a` that no pixel of `b` at most one pixel away
// matches within `by` on every colour channel: a line drawn with smoothing
// may straddle the pixel an aliased line covers.
double UnmatchedShare(const QImage& a, const QImage& b, int by) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) {
        return 1.0;
    }
    const auto close = [by](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= by && std::abs(qGreen(p) - qGreen(q)) <= by &&
               std::abs(qBlue(p) - qBlue(q)) <= by;
    };
    qint64 unmatched = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    found = y.valid(col + dx, row + dy) &&
                            close(x.pixel(col, row), y.pixel(col + dx, row + dy));
                }
            }
            unmatched += found ? 0 : 1;
        }
    }
    return static_cast<double>(unmatched) / (static_cast<double>(x.width()) * x.height());
}

TEST_F(Export, TheSvgRendersBackAsThePngAndThePngScales) {
    const QString doc = Document("smooth.Quiver", test::MakeRecord(3000, test::Smooth));
    const QString svg = dir.filePath("graph.svg");
    const QString png = dir.filePath("graph.png");
    const QString big = dir.filePath("graph@2.png");
    for (const QStringList& args :
         {QStringList{"export", doc, svg, "--format", "svg", "--size", "700x500"},
          QStringList{"export", doc, png, "--format", "png", "--size", "700x500"},
          QStringList{"export", doc, big, "--format", "png", "--size=700x500", "--scale", "2"}}) {
        const CliRun r = RunTool(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
    }
    const QImage picture(png);
    ASSERT_EQ(picture.size(), QSize(700, 500));
    EXPECT_EQ(QImage(big).size(), QSize(1400, 1000));

    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 700, 500));
    QImage back(700, 500, QImage::Format_RGB32);
    back.fill(Qt::black);
    QPainter p(&back);
    renderer.render(&p, QRectF(0, 0, 700, 500));
    p.end();
    // The vectors land on the PNG's pixels; text and line ends may differ by
    // their smoothing.
    EXPECT_LT(UnmatchedShare(back, picture, 64), 0.03);
    EXPECT_LT(UnmatchedShare(picture, back, 64), 0.03);
    // A picture of a different graph is far off: the comparison sees the plot.
    const QString other = dir.filePath("other.png");
    ASSERT_EQ(RunTool({"export", Document("noisy.Quiver", test::MakeRecord(3000, test::Noisy)),
                       other, "--format", "png", "--size", "700x500"})
                  .status,
              0);
    EXPECT_GT(UnmatchedShare(QImage(other), picture, 64), 0.1);
}

TEST_F(Export, AWriteThatFailsLeavesNoFileAndKeepsTheOldOne) {
    std::vector<Sample> many(20000, Sample{0.01, 0.02, 0.03, 0.04});
    const QString doc =
        Document("long.Quiver", test::MakeRecord(1u << 2, {2026, 1, 15, 9, 30, 0}, many));
    const QString folder = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString old = folder + "/old.csv";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\n");
    }
    // Files may grow to 64 KiB only: the table (about 1 MB) cannot be written.
    for (const QString& out : {QString(folder + "/new.csv"), old}) {
        QProcess shell;
        shell.start("/bin/bash",
                    {"-c", "trap '' XFSZ; ulimit -f 64; exec \"$0\" export \"$1\" \"$2\"",
                     QStringLiteral(QUIVER_CLI_PATH), doc, out});
        ASSERT_TRUE(shell.waitForFinished(60000));
        EXPECT_EQ(shell.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(shell.readAllStandardError());
        EXPECT_TRUE(err.contains("Cannot write " + out)) << err.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});
    EXPECT_EQ(Read(old), "old\n");
    const CliRun missing = RunTool({"export", doc, dir.filePath("no/such/folder.csv")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains("Cannot write")) << missing.err.toStdString();
}

} // namespace
} // namespace quiver
