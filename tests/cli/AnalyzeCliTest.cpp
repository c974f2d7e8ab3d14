// quiverscope-cli analyze: the JSON object's keys and values, the text table,
// and the exit status of bad options and unusable documents. The figures
// themselves are compared with scipy by tests/analysis/compare_with_scipy.py.
#include "document/Readings.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quiver {
namespace {

using test::CliRun;

// Two captures of a 32 Hz X tone of 200 mg with their readings; Y constant.
MeasurementRecord TwoCaptures() {
    std::vector<Reading> readings;
    std::vector<Sample> samples;
    for (int i = 0; i < 512; ++i) {
        const double mg = 200 * std::sin(2 * std::numbers::pi * 32 * i / 256.0);
        readings.push_back({static_cast<std::int16_t>(std::lround(mg / 4) * 4), 500, 1000});
        samples.push_back(SampleOfReading(readings.back()));
    }
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, samples);
    r.readings = readings;
    return r;
}

// 1000 samples at 10 ms (100 Hz), without readings.
MeasurementRecord TimeRecord() {
    std::vector<Sample> samples;
    for (int i = 0; i < 1000; ++i) {
        const double x = std::round(50 * std::sin(2 * std::numbers::pi * 5 * i / 100.0)) / 100;
        samples.push_back({x, 0.0, 1.0, std::sqrt(x * x + 1)});
    }
    return test::MakeRecord((10 << 2) | 0, {2026, 1, 15, 9, 30, 0}, samples);
}

class AnalyzeCli : public test::CliDocumentTest {};

TEST_F(AnalyzeCli, JsonHoldsOneObjectWithTheKeysInTheirOrder) {
    const QString path = Document("two.Quiver", TwoCaptures());
    const CliRun run = test::RunCli({"analyze", path, "--format", "json", "--window", "flattop"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    ASSERT_TRUE(run.out.endsWith("}\n"));
    EXPECT_EQ(run.out.count('\n'), 1) << "one line";
    EXPECT_TRUE(run.out.startsWith(
        QStringLiteral(
            "{\"file\":\"%1\",\"sample_rate_hz\":256,\"samples\":512,\"full_resolution\":true,"
            "\"units\":\"g\",\"window\":\"flattop\",\"segment\":256,\"overlap\":0,\"overlap_"
            "points\":0,"
            "\"captures\":2,"
            "\"capture_times\":\"assumed_2s\",\"capture_spacing_s\":2,\"gap_free_run\":null,"
            "\"range\":null,\"high_pass_hz\":0,\"velocity_band_note\":null,\"aliasing_note\":null,"
            "\"axes\":{\"x\":{\"mean\":")
            .arg(path)))
        << run.out.left(400).toStdString();
    const QString axisKeys = "\"mean\":.*,\"rms\":.*,\"peak\":.*,\"ac_rms\":.*,\"ac_peak\":.*,"
                             "\"peak_to_peak\":.*,\"crest\":.*,\"velocity_rms_mm_s\":.*,"
                             "\"velocity_peak_sine_mm_s\":.*,\"displacement_rms_um\":.*,"
                             "\"displacement_peak_sine_um\":";
    EXPECT_TRUE(run.out.contains(QRegularExpression("\"y\":\\{" + axisKeys)));
    EXPECT_TRUE(run.out.contains(QRegularExpression(
        "\\},\"spectrum\":\\{\"frequency_hz\":\\[.*\\],\"psd\":\\{\"x\":\\[.*\\],\"y\":.*\"z\":.*"
        "\\},\"amplitude\":\\{\"x\":.*\\},\"peak_hold\":\\{\"psd\":\\{\"x\".*\\},\"amplitude\":"
        "\\{\"x\".*\\}\\}\\}\\}\n$")));

    const QJsonObject o = QJsonDocument::fromJson(run.stdoutBytes).object();
    const QJsonObject y = o["axes"].toObject()["y"].toObject();
    EXPECT_EQ(y["mean"].toDouble(), 0.5);
    EXPECT_TRUE(y["crest"].isNull()) << "a constant axis has no crest factor";
    EXPECT_TRUE(o["axes"].toObject()["vector_sum"].toObject()["velocity_rms_mm_s"].isNull());
    EXPECT_FALSE(o["axes"].toObject()["x"].toObject()["velocity_rms_mm_s"].isNull());
    const QJsonObject spectrum = o["spectrum"].toObject();
    const QJsonArray freq = spectrum["frequency_hz"].toArray();
    ASSERT_EQ(freq.size(), 129);
    EXPECT_EQ(freq[32].toDouble(), 32.0);
    EXPECT_NEAR(spectrum["amplitude"].toObject()["x"].toArray()[32].toDouble(), 0.2, 0.2 * 0.01);
    EXPECT_EQ(spectrum["peak_hold"].toObject()["psd"].toObject()["z"].toArray().size(), 129);
    // Shortest round trip: 0.1 prints as 0.1, not 0.10000000000000001.
    EXPECT_FALSE(run.out.contains("00000000001"));

    // Captures whose times the document keeps say so; the text says when they were assumed.
    MeasurementRecord timed = TwoCaptures();
    timed.captureStartsMs = {1'768'465'800'000, 1'768'465'802'500};
    const QString withTimes = Document("timed.Quiver", timed);
    const CliRun recorded = test::RunCli({"analyze", withTimes, "--format", "json"});
    EXPECT_EQ(QJsonDocument::fromJson(recorded.stdoutBytes).object()["capture_times"].toString(),
              "recorded");
    EXPECT_TRUE(test::RunCli({"analyze", withTimes}).out.contains("\nCapture times:   recorded\n"));
    EXPECT_TRUE(test::RunCli({"analyze", path})
                    .out.contains("\nCapture times:   not recorded: taken as 2 s apart\n"));
}

TEST_F(AnalyzeCli, TextIsAnAlignedTableAndTheLargestPeaks) {
    const QString path = Document("time.Quiver", TimeRecord());
    const CliRun run = test::RunCli({"analyze", path, "--units", "m/s2", "--segment", "200"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_TRUE(lines.contains("Sample rate:     100 Hz"));
    EXPECT_TRUE(lines.contains("Full resolution: no"));
    EXPECT_TRUE(
        lines.contains("Segment:         200 points (resolution 0.5 Hz), overlap 100, 9 averaged"));
    EXPECT_TRUE(lines.contains("Velocity band:   2 to 50 Hz"));
    const qsizetype header = lines.indexOf(QRegularExpression("^Axis +Mean \\(m/s2\\) .*"));
    ASSERT_GE(header, 0) << run.out.toStdString();
    // Every row ends where the header ends: the columns are right-aligned.
    for (qsizetype i = header + 1; i <= header + 4; ++i) {
        EXPECT_EQ(lines[i].size(), lines[header].size()) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[header + 2].startsWith("Y ")) << "a constant axis";
    EXPECT_TRUE(lines[header + 2].contains(" -  ")) << "no crest factor";
    EXPECT_TRUE(lines[header + 3].contains("9.80665"));
    const qsizetype peaks = lines.indexOf("Largest peaks of the amplitude spectrum:");
    ASSERT_GT(peaks, header);
    EXPECT_TRUE(lines[peaks + 1].startsWith("Axis  Frequency (Hz)  Amplitude (m/s2 peak)"));
    EXPECT_TRUE(lines[peaks + 2].contains(QRegularExpression("^X +5  ")))
        << "the 5 Hz tone first: " << lines[peaks + 2].toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^X  ")).size(), 1 + 5) << "table row and 5 peaks";
}

TEST_F(AnalyzeCli, BadOptionsExitOneAndUnusableDocumentsTwo) {
    const QString time = Document("time.Quiver", TimeRecord());
    const QString spectral = Document("two.Quiver", TwoCaptures());
    MeasurementRecord noInterval = TimeRecord();
    noInterval.header.rateCode = 1; // zero seconds
    const QString zero = Document("zero.Quiver", noInterval);
    ASSERT_TRUE(test::WriteAll(dir.filePath("empty.Quiver"), {}));
    ASSERT_TRUE(test::WriteAll(dir.filePath("foreign.Quiver"), "not a document"));
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{time, "--segment", "1001"}, 1}, // longer than the record
        {{time, "--segment", "1000", "--overlap", "0.999"}, 0},
        {{time, "--segment", "0"}, 1},
        {{time, "--segment", "65537"}, 1},
        {{time, "--overlap", "1"}, 1},
        {{time, "--overlap", "-0.25"}, 1},
        {{time, "--overlap", "half"}, 1},
        {{time, "--band", "0,10"}, 1},
        {{time, "--band", "1,50"}, 0},    // up to Nyquist
        {{time, "--band", "1,50.01"}, 1}, // past Nyquist
        {{time, "--band", "10,5"}, 1},
        {{time, "--band", "10"}, 1},
        {{time, "--units", "mg"}, 1},
        {{time, "--window", "hamming"}, 1},
        {{time, "--format", "xml"}, 1},
        {{}, 1},
        {{spectral, "--segment", "1000"}, 0}, // captures are always the segments
        {{time, "--highpass", "-1"}, 1},
        {{time, "--highpass", "51"}, 1}, // above Nyquist
        {{time, "--highpass", "1"}, 0},
        {{time, "--range", "0,999"}, 0},
        {{time, "--range", "0,1000"}, 1},
        {{time, "--range", "10,5"}, 1},
        {{time, "--range", "5"}, 1},
        {{time, "--reference", spectral}, 2}, // another sampling rate
        {{time, "--reference", dir.filePath("missing.Quiver")}, 2},
        {{zero}, 2},
        {{dir.filePath("missing.Quiver")}, 2},
        {{dir.filePath("empty.Quiver")}, 2},
        {{dir.filePath("foreign.Quiver")}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = test::RunCli(QStringList{"analyze"} + c.args);
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        if (c.status != 0) {
            EXPECT_TRUE(run.err.contains("quiverscope-cli")) << c.args.join(' ').toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << c.args.join(' ').toStdString();
        }
    }
    const CliRun help = test::RunCli({"analyze", "--help"});
    EXPECT_EQ(help.out.section("\n\n", 0, 0).simplified(),
              "Usage: quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop] "
              "[--segment N] [--overlap F] [--band LO,HI] [--highpass HZ] [--range FROM,TO] "
              "[--reference OTHER] [--format text|json]");
}

// A record of `n` samples at 100 Hz whose X axis is a 10 Hz tone of `g` g.
MeasurementRecord Tone(int n, double g) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        const double x = g * std::sin(2 * std::numbers::pi * 10 * i / 100.0);
        samples.push_back({x, 0.0, 1.0, std::sqrt(x * x + 1)});
    }
    return test::MakeRecord((10 << 2) | 0, {2026, 1, 15, 9, 30, 0}, samples);
}

TEST_F(AnalyzeCli, ARangeAnalysesThoseSamplesAlone) {
    MeasurementRecord record = Tone(2000, 0.5);
    // The second half is louder: a range over the first half sees 0.5 g alone.
    for (std::size_t i = 1000; i < 2000; ++i) {
        record.samples[i].x *= 2;
    }
    const QString whole = Document("whole.Quiver", record);
    record.samples.resize(1000);
    record.header.sampleCount = 1000;
    const QString half = Document("half.Quiver", record);
    const CliRun ranged = test::RunCli({"analyze", whole, "--range", "0,999", "--format", "json"});
    const CliRun alone = test::RunCli({"analyze", half, "--format", "json"});
    ASSERT_EQ(ranged.status, 0) << ranged.err.toStdString();
    QJsonObject a = QJsonDocument::fromJson(ranged.stdoutBytes).object();
    QJsonObject b = QJsonDocument::fromJson(alone.stdoutBytes).object();
    EXPECT_EQ(a["range"].toArray(), QJsonArray({0, 999}));
    for (const char* key : {"file", "range"}) {
        a.remove(key);
        b.remove(key);
    }
    EXPECT_EQ(a, b) << "the same figures as the samples alone";
}

TEST_F(AnalyzeCli, ARangedGapFreeRunIsNumberedAsTheDocumentNumbersItsSamples) {
    // Motion Detection with a gap after sample 99: the longest run is 100 to 299.
    MeasurementRecord record = Tone(300, 0.5);
    record.header.recordFlags = 1;
    for (int i = 0; i < 300; ++i) {
        record.samplePositions.push_back(i < 100 ? i : i + 100);
    }
    const QString path = Document("gaps.Quiver", record);
    const CliRun text = test::RunCli({"analyze", path, "--range", "50,299"});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Range:           samples 50 to 299\n"));
    EXPECT_TRUE(text.out.contains("Gap-free run:    100 to 299\n")) << text.out.toStdString();
    const CliRun json = test::RunCli({"analyze", path, "--range", "50,299", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(json.stdoutBytes).object();
    EXPECT_EQ(o["gap_free_run"].toArray(), QJsonArray({100, 299}));
    EXPECT_EQ(o["range"].toArray(), QJsonArray({50, 299}));
}

TEST_F(AnalyzeCli, AReferenceOfItselfDiffersByNothingAndADoubledToneBySixDecibels) {
    const QString quiet = Document("quiet.Quiver", Tone(1000, 0.5));
    const QString loud = Document("loud.Quiver", Tone(1000, 1.0));
    const auto axisX = [](const CliRun& run) {
        return QJsonDocument::fromJson(run.stdoutBytes)
            .object()["reference"]
            .toObject()["axes"]
            .toObject()["x"]
            .toObject();
    };
    // Segments of 100 points put the 10 Hz tone on a bin.
    const CliRun self = test::RunCli(
        {"analyze", quiet, "--reference", quiet, "--segment", "100", "--format", "json"});
    ASSERT_EQ(self.status, 0) << self.err.toStdString();
    EXPECT_EQ(axisX(self)["amplitude_at_peak_db"].toDouble(), 0.0);
    EXPECT_EQ(axisX(self)["ac_rms_db"].toDouble(), 0.0);
    const CliRun doubled = test::RunCli(
        {"analyze", loud, "--reference", quiet, "--segment", "100", "--format", "json"});
    ASSERT_EQ(doubled.status, 0) << doubled.err.toStdString();
    EXPECT_EQ(axisX(doubled)["peak_hz"].toDouble(), 10.0);
    EXPECT_NEAR(axisX(doubled)["amplitude_at_peak_db"].toDouble(), 6.02, 0.05);
    EXPECT_NEAR(axisX(doubled)["psd_at_peak_db"].toDouble(), 6.02, 0.05);
    const CliRun text = test::RunCli({"analyze", loud, "--reference", quiet, "--segment", "100"});
    EXPECT_TRUE(text.out.contains("Reference:       " + quiet)) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QRegularExpression("\\nX .* \\+6\\.02 +\\+6\\.02\\n")))
        << text.out.toStdString();
}

TEST_F(AnalyzeCli, TheWorkBoundRefusesWithTheLargestOverlapAllowed) {
    const QString path = Document("long.Quiver", Tone(100000, 0.5));
    const CliRun refused = test::RunCli(
        {"analyze", path, "--segment", "65536", "--overlap", "0.9999999", "--format", "json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("the largest overlap allowed is 0.9945"))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    const CliRun allowed = test::RunCli(
        {"analyze", path, "--segment", "65536", "--overlap", "0.9945", "--format", "json"});
    EXPECT_EQ(allowed.status, 0) << allowed.err.toStdString();
}

TEST_F(AnalyzeCli, CapturesSlowRecordsAndTheHighPassAreSaidInWords) {
    const CliRun captures = test::RunCli({"analyze", Document("two.Quiver", TwoCaptures())});
    EXPECT_TRUE(captures.out.contains("Captures:        2, 2 s apart\n"))
        << captures.out.toStdString();
    EXPECT_FALSE(captures.out.contains("Gap-free run"));

    // 2 samples a second: Nyquist 1 Hz, below the default band.
    MeasurementRecord slow = Tone(64, 0.5);
    slow.header.rateCode = static_cast<std::uint16_t>((500 << 2) | 0);
    const CliRun text = test::RunCli({"analyze", Document("slow.Quiver", slow)});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Velocity band:   no band: the record's Nyquist frequency (1 Hz) "
                                  "is below the band's low edge (2 Hz)\n"))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Aliasing:        tones above the Nyquist frequency (1 Hz) fold "
                                  "into the spectrum\n"));

    // The high-pass lowers the velocity of a tone near its corner: |H|² = 1/2 at it.
    const QString tone = Document("tone.Quiver", Tone(1000, 0.5));
    const auto velocity = [&](const QStringList& extra) {
        const CliRun run = test::RunCli(QStringList{"analyze", tone, "--format", "json"} + extra);
        return QJsonDocument::fromJson(run.stdoutBytes)
            .object()["axes"]
            .toObject()["x"]
            .toObject()["velocity_rms_mm_s"]
            .toDouble();
    };
    EXPECT_NEAR(velocity({"--highpass", "10"}) / velocity({}), std::sqrt(0.5), 0.02);
}

} // namespace
} // namespace quiver
