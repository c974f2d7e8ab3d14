// quiverscope-cli export: the CSV tables, the spectrum, the graph as SVG and
// PNG, the range and the writes that fail.
#include "analysis/Analysis.h"
#include "base/MachineText.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/ChildProcess.h"
#include "support/CliRunner.h"
#include "support/GraphTestSupport.h"
#include "support/RecordFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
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
        {"--range", "0,3"},
        {"--range", "-1,0"},
        {"--range", "2,1"},
        {"--range", "a,b"},
        {"--units", "mg"},
        {"--format", "svg", "--range", "0,1"},
        {"--scale", "2"},
        {"--format", "png", "--scale", "4"},
        {"--format", "xls"},
        {"--frequency"},
        {"--kind", "psd"},
        {"--white-band"},
        {"--format", "spectrum-csv", "--kind", "power"},
        {"--format", "spectrum-csv", "--window", "kaiser"},
        {"--format", "spectrum-csv", "--segment", "4"},
        {"--format", "spectrum-csv", "--overlap", "1"},
        {"--format", "spectrum-csv", "--capture", "0"},
        {"--format", "png", "--size", "8192x8192", "--scale", "3"},
        {"--format", "png", "--size", "6000x6000", "--scale", "2"},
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
    // Only a spectral capture has a frequency graph; every record has an analysis spectrum.
    EXPECT_EQ(RunTool({"export", doc, out, "--format", "spectrum-csv"}).status, 0);
    EXPECT_EQ(
        RunTool({"export", doc, dir.filePath("f.png"), "--format", "png", "--frequency"}).status,
        2);
}

// Captures of a 256-per-second record with their starts `gapsMs` apart.
MeasurementRecord Captures(int captures, std::vector<std::int64_t> gapsMs) {
    std::vector<Sample> samples;
    for (int i = 0; i < captures * 256; ++i) {
        samples.push_back({(i % 50) / 100.0, -(i % 7) / 100.0, 1.0, 1.0 + (i % 3) / 100.0});
    }
    MeasurementRecord r = test::MakeRecord(0, {2026, 3, 29, 1, 59, 58}, std::move(samples));
    std::int64_t at = 1'774'745'998'000; // the header's start in Berlin
    for (int k = 0; k < captures; ++k) {
        r.captureStartsMs.push_back(at);
        at += gapsMs[static_cast<std::size_t>(k) % gapsMs.size()];
    }
    return r;
}

// Every sample of each kind of record against the dump: the values, the
// positions, the capture and its time, the elapsed seconds.
TEST_F(Export, TheSamplesTableHoldsEverySampleOfTheDumpWithItsTime) {
    std::vector<Sample> normalSamples;
    std::vector<Reading> readings;
    for (int i = 0; i < 700; ++i) {
        const Reading reading{static_cast<std::int16_t>(4 * (i % 300 - 150)), -8, 996};
        readings.push_back(reading);
        normalSamples.push_back(SampleOfReading(reading));
    }
    MeasurementRecord normal = test::MakeRecord(3u << 2, {2026, 1, 15, 9, 30, 0}, normalSamples);
    MeasurementRecord full = normal;
    full.readings = readings;
    MeasurementRecord live = test::MakeRecord(2, {2026, 1, 15, 9, 30, 0}, normalSamples);
    live.isRealTime = 1;
    const struct {
        const char* name;
        MeasurementRecord record;
        DocumentForm form;
        bool timesRecorded;
    } cases[] = {
        {"normal", normal, DocumentForm::WithReadings, false},
        {"motion", Motion(), DocumentForm::WithReadings, false},
        {"one capture", Captures(1, {0}), DocumentForm::WithReadings, true},
        {"five captures", Captures(5, {2000, 2137, 1999, 60000}), DocumentForm::WithReadings, true},
        {"live", live, DocumentForm::WithReadings, false},
        {"classic", Captures(5, {2137}), DocumentForm::Classic, false},
        {"full resolution", full, DocumentForm::WithReadings, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".Quiver");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            WriteDocument(c.record, static_cast<std::int32_t>(c.record.samples.size()), c.form));
        file.close();
        const CliRun csv = RunTool({"export", path, "-"});
        ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
        const CliRun dump = RunTool({"dump", path, "--format", "json"});
        ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(dump.stdoutBytes).object();
        const QJsonArray samples = o["samples"].toArray();
        const QJsonArray positions = o["positions"].toArray();
        const QJsonArray mg = o["readings"].toArray();
        const bool captures = o["rate_code"].toInt() == 0;
        const QJsonArray starts = o["capture_starts_ms"].toArray();
        EXPECT_EQ(starts.isEmpty(), !c.timesRecorded);

        CQMDoc doc;
        doc.ReplaceRecord(MeasurementRecord(c.record));
        const double interval = doc.display().sampleInterval;
        const QStringList lines = csv.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2 + samples.size()) << "every sample, the head and the comment";
        EXPECT_EQ(lines[0].contains("capture_times=recorded"), captures && c.timesRecorded);
        EXPECT_EQ(lines[0].contains("capture_times=assumed_2s"), captures && !c.timesRecorded);
        EXPECT_EQ(lines[0].contains("source=readings"), !mg.isEmpty());
        EXPECT_EQ(lines[1].startsWith("index,capture,time,"), captures);
        const qint64 first =
            captures ? (c.timesRecorded ? starts[0].toInteger() : c.record.captureStartsMs.front())
                     : 0;
        for (int i = 0; i < samples.size(); ++i) {
            const QStringList f = lines[2 + i].split(',');
            const QJsonArray want = samples[i].toArray();
            ASSERT_EQ(f[0].toInt(), i);
            const int at = captures ? 4 : 3; // the first axis
            if (mg.isEmpty()) {
                for (int axis = 0; axis < 4; ++axis) {
                    ASSERT_EQ(f[at + axis].toDouble(), want[axis].toDouble()) << i;
                }
            } else {
                for (int axis = 0; axis < 3; ++axis) {
                    ASSERT_EQ(f[at + axis].toDouble(), mg[i].toArray()[axis].toInt() / 1000.0) << i;
                }
            }
            QDateTime time = QDateTime::fromString(f[captures ? 2 : 1], Qt::ISODateWithMs);
            ASSERT_TRUE(time.isValid()) << i;
            if (captures) {
                const int k = i / 256;
                ASSERT_EQ(f[1].toInt(), k);
                const qint64 start =
                    c.timesRecorded ? starts[k].toInteger() : first + 2000 * qint64{k};
                ASSERT_EQ(time.toMSecsSinceEpoch(), start + (i % 256) * 1000 / 256) << i;
                ASSERT_DOUBLE_EQ(f[3].toDouble(), (start - first) / 1000.0 + (i % 256) / 256.0)
                    << i;
            } else {
                const double position = positions.isEmpty() ? i : positions[i].toDouble();
                ASSERT_DOUBLE_EQ(f[2].toDouble(), position * interval) << i;
                if (!positions.isEmpty()) {
                    ASSERT_EQ(f[7].toInt(), positions[i].toInt());
                }
            }
        }
    }
}

TEST_F(Export, AnEmptyDocumentHasNoRangeToExport) {
    MeasurementRecord events = test::MakeRecord(1u << 2, {2026, 1, 15}, {});
    events.freeFallEvents = {"15/01/26 09:31:02"};
    events.header.freeFallCount = 1;
    const QString doc = dir.filePath("events.Quiver");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteDocument(events, 1));
    file.close();
    const CliRun r = RunTool({"export", doc, "-", "--range", "0,0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("has no samples")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("-1")) << r.err.toStdString();
    const CliRun all = RunTool({"export", doc, "-"});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(all.out.count('\n'), 2) << "the comment and the head";
}

// Three captures of full-resolution readings: X a bin-centred 16 Hz tone of
// 0.5 g peak, Y 0.25 g at 40 Hz, Z 1 g.
MeasurementRecord Tones() {
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, {});
    for (int i = 0; i < 3 * 256; ++i) {
        const double t = (i % 256) / 256.0;
        const auto mg = [](double g) {
            return static_cast<std::int16_t>(4 * std::lround(g * 1000 / 4));
        };
        const Reading reading{mg(0.5 * std::sin(2 * M_PI * 16 * t)),
                              mg(0.25 * std::sin(2 * M_PI * 40 * t + 0.3)), 1000};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = 3 * 256;
    r.captureStartsMs = {1'768'465'800'000, 1'768'465'802'137, 1'768'465'804'200};
    return r;
}

// The table the analysis of `record` gives, as the export writes it.
std::string AnalysisTable(const MeasurementRecord& record, const AnalysisOptions& o, bool psd,
                          const std::string& comment) {
    CQMDoc doc;
    doc.ReplaceRecord(MeasurementRecord(record));
    AnalysisResult r;
    EXPECT_EQ(AnalyzeRecord(doc.record(), doc.display().sampleInterval, o, r), AnalysisStatus::Ok);
    std::string out = "# " + comment + "\nfrequency_hz,x,y,z\n";
    const auto& axes = psd ? r.psd : r.amplitude;
    for (std::size_t k = 0; k < r.frequencyHz.size(); ++k) {
        out += FormatShortest(r.frequencyHz[k]);
        for (const auto& axis : axes) {
            out += "," + FormatShortest(axis[k]);
        }
        out += "\n";
    }
    return out;
}

TEST_F(Export, SpectrumCsvIsTheAnalysisSpectrumInStatedUnits) {
    const MeasurementRecord record = Tones();
    const QString doc = Document("tones.Quiver", record);
    const CliRun r = RunTool({"export", doc, "-", "--format", "spectrum-csv"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const std::string text = r.stdoutBytes.toStdString();
    EXPECT_EQ(text, AnalysisTable(record, {}, false,
                                  "units=g kind=amplitude window=hann segment=256 overlap=0 "
                                  "averaged=3 source=readings"));
    // 0 Hz to Nyquist, and the tone's peak within 0.5 %.
    const QStringList lines = QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2 + 129);
    EXPECT_TRUE(lines.last().startsWith("128,"));
    const QStringList at16 = lines[2 + 16].split(',');
    ASSERT_EQ(at16[0], "16");
    EXPECT_NEAR(at16[1].toDouble(), 0.5, 0.0025);
    EXPECT_NEAR(lines[2 + 40].split(',')[2].toDouble(), 0.25, 0.00125);

    AnalysisOptions flat;
    flat.units = AccelerationUnit::MetersPerSecondSquared;
    flat.window = WindowKind::FlatTop;
    const CliRun psd = RunTool({"export", doc, "-", "--format=spectrum-csv", "--kind", "psd",
                                "--units", "m/s2", "--window", "flattop"});
    ASSERT_EQ(psd.status, 0) << psd.err.toStdString();
    EXPECT_EQ(psd.stdoutBytes.toStdString(),
              AnalysisTable(record, flat, true,
                            "units=(m/s2)^2/Hz kind=psd window=flattop segment=256 overlap=0 "
                            "averaged=3 source=readings"));

    // One capture alone: its own samples, the same spectrum as a record of it.
    MeasurementRecord second = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, {});
    second.samples.assign(record.samples.begin() + 256, record.samples.begin() + 512);
    second.readings.assign(record.readings.begin() + 256, record.readings.begin() + 512);
    second.header.sampleCount = 256;
    const CliRun one = RunTool({"export", doc, "-", "--format", "spectrum-csv", "--capture", "1"});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_EQ(one.stdoutBytes.toStdString(),
              AnalysisTable(second, {}, false,
                            "units=g kind=amplitude window=hann segment=256 overlap=0 "
                            "averaged=1 capture=1 source=readings"));
    EXPECT_EQ(RunTool({"export", doc, "-", "--format", "spectrum-csv", "--capture", "3"}).status,
              1);

    // A record of another rate: analyze's segment and overlap, its samples.
    std::vector<Sample> many;
    for (int i = 0; i < 1000; ++i) {
        many.push_back({std::round(50 * std::sin(i * 0.7)) / 100, 0.01 * (i % 5), 1.0, 1.0});
    }
    const MeasurementRecord normal =
        test::MakeRecord(3u << 2, {2026, 1, 15, 9, 30, 0}, std::move(many));
    AnalysisOptions options;
    options.segment = 128;
    options.overlap = 0.25;
    const CliRun other = RunTool({"export", Document("normal.Quiver", normal), "-", "--format",
                                  "spectrum-csv", "--segment", "128", "--overlap", "0.25"});
    ASSERT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_EQ(other.stdoutBytes.toStdString(),
              AnalysisTable(normal, options, false,
                            "units=g kind=amplitude window=hann segment=128 overlap=0.25 "
                            "averaged=10 source=hundredths"));

    // One sample is one segment of one point: nothing is overlapped.
    const MeasurementRecord single =
        test::MakeRecord(3u << 2, {2026, 1, 15, 9, 30, 0}, {Sample{0.5, 0.0, 1.0, 1.0}});
    const CliRun lone =
        RunTool({"export", Document("single.Quiver", single), "-", "--format", "spectrum-csv"});
    ASSERT_EQ(lone.status, 0) << lone.err.toStdString();
    EXPECT_TRUE(lone.stdoutBytes.startsWith("# units=g kind=amplitude window=hann segment=1 "
                                            "overlap=0 averaged=1 "))
        << lone.stdoutBytes.left(100).toStdString();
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

TEST_F(Export, PicturesHaveTextALegendOneGridPathAndTheWhiteBandOnlyWhenAsked) {
    const QString doc = Document("noisy.Quiver", test::MakeRecord(20000, test::Noisy));
    const QString svg = dir.filePath("noisy.svg");
    ASSERT_EQ(RunTool({"export", doc, svg, "--format", "svg"}).status, 0);
    const QByteArray text = Read(svg);
    EXPECT_LT(text.size(), 300 * 1024) << "20,000 samples";
    EXPECT_FALSE(text.contains("<image")) << "no bitmap: the caption is text";
    EXPECT_TRUE(text.contains(">XYZ Acceleration (g)</text>"));
    for (const char* name : {">X</text>", ">Y</text>", ">Z</text>", ">Vector Sum</text>"}) {
        EXPECT_TRUE(text.contains(name)) << name << ": the legend";
    }
    EXPECT_EQ(text.count("stroke-dasharray"), 2) << "the grid one path, the ticks another";

    const QString plain = dir.filePath("plain.png");
    const QString banded = dir.filePath("banded.png");
    ASSERT_EQ(RunTool({"export", doc, plain, "--format", "png"}).status, 0);
    ASSERT_EQ(RunTool({"export", doc, banded, "--format", "png", "--white-band"}).status, 0);
    const QImage a(plain);
    const QImage b(banded);
    // Left of the legend, above the frame: the band.
    EXPECT_EQ(a.pixelColor(100, 30), QColor(Qt::black));
    EXPECT_EQ(b.pixelColor(100, 30), QColor(Qt::white));
    EXPECT_EQ(a.copy(0, 70, 800, 530), b.copy(0, 70, 800, 530)) << "the graph is the same";
}

TEST_F(Export, APictureTheMemoryCannotHoldIsToldInOneSentence) {
    if (test::kAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
    }
    const QString doc = Document("smooth.Quiver", test::MakeRecord(300, test::Smooth));
    const QString out = dir.filePath("huge.png");
    QProcess tool;
    test::ChildLimits limits;
    limits.addressSpace = rlim_t{400} << 20; // the tool runs; 10,000 x 10,000 pixels do not
    test::ApplyLimits(tool, limits);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(QUIVER_CLI_PATH),
               {"export", doc, out, "--format", "png", "--size", "5000x5000", "--scale", "2"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_EQ(tool.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("Not enough memory for a 10000x10000 picture.")) << err.toStdString();
    EXPECT_FALSE(err.contains("QPainter")) << err.toStdString();
    EXPECT_FALSE(err.contains("QImage")) << err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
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
