// The machine-readable outputs of quiverscope-cli: summary --format json|csv,
// dump --format json, report to standard output, and quiet standard error.
#include "base/NumberFormat.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Summary.h"
#include "reports/TextReport.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace quiver {
namespace {

using test::CliRun;

const char* const kHeader =
    "file,error,start,interval_s,samples,unit,mode,x_max,x_max_index,x_max_time,x_min,"
    "x_min_index,x_min_time,x_avg,y_max,y_max_index,y_max_time,y_min,y_min_index,y_min_time,"
    "y_avg,z_max,z_max_index,z_max_time,z_min,z_min_index,z_min_time,z_avg,vector_sum_max,"
    "vector_sum_max_index,vector_sum_max_time,vector_sum_min,vector_sum_min_index,"
    "vector_sum_min_time,vector_sum_avg,threshold_x,threshold_y,threshold_z";
constexpr int kColumns = 38;

// A zone with a daylight-saving change, in this process and the tool's, and
// a locale with a decimal comma for the tool when there is one.
class ZoneGuard {
public:
    ZoneGuard() {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

QProcessEnvironment ToolEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", "Europe/Berlin");
    env.insert("LC_ALL",
               QLocale("de_DE").decimalPoint() == QLatin1Char(',') ? "de_DE.UTF-8" : "C.UTF-8");
    return env;
}

CliRun RunTool(const QStringList& args) {
    return test::RunCli(args, 60000, ToolEnvironment());
}

// Motion Detection, thresholds 4, 0 and 19, two equal maxima on X, positions
// with a gap; 2 s per step.
MeasurementRecord Motion() {
    MeasurementRecord r =
        test::MakeRecord((2u << 2) | 1u, {2026, 3, 29, 1, 59, 50},
                         {{0.5, 0.1, 1.0, 1.12}, {0.2, -0.3, 0.98, 1.04}, {0.5, 0.0, 1.01, 1.13}});
    r.header.recordFlags = 1;
    r.header.thresholdX = 4;
    r.header.thresholdY = 0;
    r.header.thresholdZ = 19;
    r.samplePositions = {0, 4, 9};
    return r;
}

MeasurementRecord SpectralCapture() {
    std::vector<Sample> samples(256);
    for (int i = 0; i < 256; ++i) {
        samples[i] = {(i % 50) / 100.0, -(i % 7) / 100.0, 1.0, 1.0 + (i % 3) / 100.0};
    }
    return test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, std::move(samples));
}

QStringList Lines(const QString& out) {
    return out.split('\n', Qt::SkipEmptyParts);
}

class SummaryFormats : public test::CliDocumentTest {};

TEST_F(SummaryFormats, CsvRowsFollowTheSummaryBarsRulesInIsoTimesAndShortestNumbers) {
    const ZoneGuard zone;
    const QString motion = Document("motion.Quiver", Motion());
    const QString spectral = Document("spectral.Quiver", SpectralCapture());
    const QString example = test::DataPath("example75.Quiver");
    const CliRun r = RunTool({"summary", example, motion, spectral, "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_FALSE(r.stdoutBytes.contains('\r'));
    const QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], kHeader);
    const QString at = "2011-05-23T14:07:09.000+02:00";
    EXPECT_EQ(lines[1], example + ",," + at + ",1,1,g,normal,0.01,0," + at + ",0.01,0," + at +
                            ",0.01,-0.02,0," + at + ",-0.02,0," + at + ",-0.02,1,0," + at +
                            ",1,0," + at + ",1,1,0," + at + ",1,0," + at + ",1,,,");

    const QStringList m = lines[2].split(',');
    ASSERT_EQ(m.size(), kColumns);
    EXPECT_EQ(m.mid(2, 5).join(',').toStdString(),
              "2026-03-29T01:59:50.000+01:00,2,3,g,motion_detection");
    // The later of the two equal maxima, at position 9: 18 s on, after the clock change.
    EXPECT_EQ(m.mid(7, 7).join(',').toStdString(), "0.5,2,2026-03-29T03:00:08.000+02:00,0.2,1,2026-"
                                                   "03-29T01:59:58.000+01:00,0.39999999999999997");
    EXPECT_EQ(m.mid(35).join(',').toStdString(), "4,,");

    const QStringList s = lines[3].split(',');
    ASSERT_EQ(s.size(), kColumns);
    EXPECT_EQ(s.mid(3, 4).join(',').toStdString(), "0.00390625,128,g,normal")
        << "the first N/2 samples";
    EXPECT_EQ(s.mid(7, 3).join(',').toStdString(), "0.49,99,2026-01-15T09:30:00.386+01:00")
        << "index 99 is 99/256 s on";

    // Every extreme and average is the one the summary bar shows.
    const QString paths[] = {example, motion, spectral};
    for (int k = 0; k < 3; ++k) {
        CQMDoc doc;
        ScriptedPrompts prompts;
        ASSERT_EQ(LoadDocumentFile(paths[k], doc, prompts), DocumentReadStatus::Ok);
        const SummaryFields& bar = doc.display().summary;
        const QStringList row = lines[k + 1].split(',');
        for (int ch = 0; ch < 4; ++ch) {
            const int c = 7 + 7 * ch;
            const auto text = [&](int column, int index) {
                return FormatFixed2(row[c + column].toDouble()) + " @" +
                       SampleTimeLabel(doc.record(), doc.display(), row[c + index].toLongLong());
            };
            EXPECT_EQ(text(0, 1), bar.max[ch]) << k << " channel " << ch;
            EXPECT_EQ(text(3, 4), bar.min[ch]) << k << " channel " << ch;
            EXPECT_EQ(FormatFixed2(row[c + 6].toDouble()), bar.avg[ch]) << k << " channel " << ch;
        }
    }
}

TEST_F(SummaryFormats, JsonIsAnArrayOfObjectsWithTheCsvColumnsInOrder) {
    const QString motion = Document("motion.Quiver", Motion());
    const QString odd = Document("odd, \"name\".Quiver", SpectralCapture());
    const CliRun csv = RunTool({"summary", "--format=csv", motion, odd});
    const CliRun json = RunTool({"summary", "--format", "json", motion, odd});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    EXPECT_TRUE(json.err.isEmpty());
    EXPECT_TRUE(csv.out.contains("\n\"" + dir.path() + "/odd, \"\"name\"\".Quiver\","))
        << "RFC 4180 quoting";

    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json.stdoutBytes, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(parsed.isArray());
    const QJsonArray rows = parsed.array();
    ASSERT_EQ(rows.size(), 2);
    const QStringList names = QString(kHeader).split(',');
    const QJsonObject first = rows[0].toObject();
    // Keys in the columns' order: each one after the one before in the text.
    qsizetype from = 0;
    for (const QString& name : names) {
        const qsizetype at = json.out.indexOf("\"" + name + "\":", from);
        ASSERT_GT(at, from - 1) << name.toStdString();
        from = at;
        EXPECT_TRUE(first.contains(name)) << name.toStdString();
    }
    EXPECT_EQ(first.size(), kColumns);
    EXPECT_EQ(rows[1].toObject()["file"].toString(), odd);
    // The same values as the CSV: numbers as numbers, empty fields as null.
    const QStringList csvRow = Lines(csv.out)[1].split(',');
    for (int i = 0; i < kColumns; ++i) {
        const QJsonValue v = first[names[i]];
        if (csvRow[i].isEmpty() && i != 0) {
            EXPECT_TRUE(v.isNull()) << names[i].toStdString();
        } else if (v.isDouble()) {
            EXPECT_EQ(v.toDouble(), csvRow[i].toDouble()) << names[i].toStdString();
        } else {
            EXPECT_EQ(v.toString(), csvRow[i]) << names[i].toStdString();
        }
    }
    EXPECT_TRUE(first["x_max"].isDouble() && first["x_max_index"].isDouble() &&
                first["threshold_x"].isDouble() && first["x_max_time"].isString());
}

TEST_F(SummaryFormats, AFileThatCannotBeReadIsARowWithItsErrorAndExitTwo) {
    const QString good = Document("good.Quiver", Motion());
    const QString foreign = dir.filePath("foreign.Quiver");
    ASSERT_TRUE(test::WriteAll(foreign, "\x14Some Other Program!!"));
    const QString missing = dir.filePath("missing.Quiver");
    const QString empty = dir.filePath("empty.Quiver");
    ASSERT_TRUE(test::WriteAll(empty, {}));
    const QString blanks(kColumns - 2, QLatin1Char(','));

    const CliRun csv = RunTool({"summary", "--format", "csv", good, missing, foreign, empty, good});
    EXPECT_EQ(csv.status, 2);
    const QStringList lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[2],
              missing + ",Cannot open " + missing + ": No such file or directory." + blanks);
    EXPECT_EQ(lines[3], foreign + ",Invalid Format!" + blanks);
    EXPECT_EQ(lines[4],
              empty + ",The file " + empty + " is empty: it holds no measurement." + blanks);
    EXPECT_EQ(lines[1], lines[5]) << "the rows after an error are still printed";

    const CliRun json = RunTool({"summary", "--format", "json", missing, good});
    EXPECT_EQ(json.status, 2);
    const QJsonArray rows = QJsonDocument::fromJson(json.stdoutBytes).array();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject row = rows[0].toObject();
    EXPECT_TRUE(row["error"].toString().startsWith("Cannot open "));
    EXPECT_TRUE(row["start"].isNull() && row["samples"].isNull() && row["x_max"].isNull());
    EXPECT_TRUE(rows[1].toObject()["error"].isNull());
}

TEST_F(SummaryFormats, FreeFallsIsTheLastColumnAndEmptyOnAnErrorRow) {
    MeasurementRecord record = Motion();
    record.freeFallEvents = {"15/01/26 09:31:02", "15/01/26 09:31:03"};
    record.header.freeFallCount = 2;
    const QString good = Document("falls.Quiver", record);
    const QString missing = dir.filePath("missing.Quiver");
    const CliRun plain = RunTool({"summary", "--format", "csv", good});
    const CliRun csv = RunTool({"summary", "--format", "csv", "--free-falls", good, missing});
    EXPECT_EQ(csv.status, 2);
    const QStringList lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], Lines(plain.out)[0] + ",free_falls");
    EXPECT_EQ(lines[1], Lines(plain.out)[1] + ",2");
    EXPECT_TRUE(lines[2].endsWith(",,")) << lines[2].toStdString();

    const CliRun json = RunTool({"summary", "--format", "json", "--free-falls", good, missing});
    const QJsonArray rows = QJsonDocument::fromJson(json.stdoutBytes).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject()["free_falls"].toInt(-1), 2);
    EXPECT_TRUE(rows[1].toObject()["free_falls"].isNull());
}

TEST_F(SummaryFormats, UsageErrors) {
    const QString good = Document("good.Quiver", Motion());
    const QStringList cases[] = {
        {"summary", good, good}, // several files need json or csv
        {"summary", good, "--format", "xml"},
        {"summary", good, "--format", "csv", "--frequency"},
        {"summary", "--format", "json"},
        {"summary", good, "--free-falls"}, // a column of the machine formats only
        {"dump", good, "--format", "csv"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&args - std::data(cases)));
        const CliRun r = RunTool(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
    }
}

TEST_F(SummaryFormats, DumpJsonHoldsEveryFieldSampleAndEvent) {
    MeasurementRecord r = Motion();
    // Enough samples to cross the tool's output buffer, and values whose
    // shortest forms differ from their %.2f texts.
    for (int i = 0; i < 40000; ++i) {
        r.samples.push_back({-0.0, i / 100.0, -(i % 1638) / 100.0, i / 1e7});
        r.samplePositions.push_back(10 + i);
    }
    r.header.sampleCount = static_cast<std::uint32_t>(r.samples.size());
    r.freeFallEvents = {"29/03/26 02:00:01", "say \"\xe9\""};
    r.header.freeFallCount = 2;
    r.isRealTime = 0;
    const QString path = Document("dump.Quiver", r);
    const CliRun dump = RunTool({"dump", path, "--format", "json"});
    ASSERT_EQ(dump.status, 0) << dump.err.toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(dump.stdoutBytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(o["sample_count"].toInt(), 40003);
    EXPECT_EQ(o["rate_code"].toInt(), 9);
    EXPECT_EQ(o["record_flags"].toInt(), 1);
    EXPECT_EQ(o["threshold_z"].toInt(), 19);
    EXPECT_EQ(o["start_year"].toInt(), 2026);
    EXPECT_EQ(o["start_second"].toInt(), 50);
    EXPECT_EQ(o["is_real_time"].toInt(), 0);
    EXPECT_EQ(o.size(), 21);
    EXPECT_TRUE(o["capture_starts_ms"].isNull()) << "a record of another rate has no captures";
    const QJsonArray samples = o["samples"].toArray();
    ASSERT_EQ(samples.size(), 40003);
    for (int i = 0; i < samples.size(); ++i) {
        const QJsonArray s = samples[i].toArray();
        ASSERT_EQ(s.size(), 4);
        const Sample& want = r.samples[i];
        ASSERT_TRUE(s[0].toDouble() == want.x && s[1].toDouble() == want.y &&
                    s[2].toDouble() == want.z && s[3].toDouble() == want.vectorSum)
            << "sample " << i << " reads back exactly";
    }
    const QJsonArray positions = o["positions"].toArray();
    ASSERT_EQ(positions.size(), 40003);
    EXPECT_EQ(positions[2].toInt(), 9);
    EXPECT_EQ(positions[40002].toInt(), 40009);
    const QJsonArray events = o["events"].toArray();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].toString(), QString::fromUtf8("say \"\xc3\xa9\""))
        << "each byte is the character of that code";
    EXPECT_TRUE(o["readings"].isNull());
    EXPECT_TRUE(dump.out.contains("\n[-0,3.99,-3.99,0.0000399]"));

    const CliRun plain = RunTool({"dump", path});
    EXPECT_TRUE(plain.out.startsWith("sampleCount\t40003\n")) << "the plain dump is unchanged";
}

// Every key, at any depth, of a JSON value.
void CollectKeys(const QJsonValue& v, QStringList& keys) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            keys << it.key();
            CollectKeys(it.value(), keys);
        }
    } else if (v.isArray()) {
        for (const QJsonValue& e : v.toArray()) {
            CollectKeys(e, keys);
        }
    }
}

TEST_F(SummaryFormats, EveryJsonOutputHasSnakeCaseKeysAndShortestNumbers) {
    MeasurementRecord spectral = SpectralCapture();
    spectral.samples[3].x = 1e-7; // laid out "1e-7", never "1e-07"
    const QString path = Document("spectral.Quiver", spectral);
    const QList<QStringList> commands = {
        {"summary", "--format", "json", path},
        {"dump", path, "--format", "json"},
        {"analyze", path, "--format", "json"},
        {"events", path, "--format", "json"},
        {"assess", path, "--standard", "machine", "--class", "II", "--format", "json"},
        {"summary", "--format", "json", "--free-falls", "--assess", "wbv", path},
    };
    const QRegularExpression snake("^[a-z][a-z0-9]*(_[a-z0-9]+)*$");
    const QRegularExpression exponent("[0-9]e[-+]0[0-9]");
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = RunTool(args);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(run.stdoutBytes, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        QStringList keys;
        CollectKeys(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), keys);
        EXPECT_GT(keys.size(), 10);
        for (const QString& key : keys) {
            EXPECT_TRUE(snake.match(key).hasMatch()) << key.toStdString();
        }
        EXPECT_FALSE(exponent.match(run.out).hasMatch()) << "a padded exponent";
    }
    EXPECT_TRUE(RunTool({"dump", path, "--format", "json"}).out.contains("[1e-7,"));
}

TEST_F(SummaryFormats, ReportDashGoesToStandardOutput) {
    const ZoneGuard zone;
    const QString path = Document("in.Quiver", Motion());
    const QString dash = QDir::current().filePath("-");
    ASSERT_FALSE(QFileInfo::exists(dash));
    const CliRun r = RunTool({"report", path, "-"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    CQMDoc doc;
    ScriptedPrompts prompts;
    ASSERT_EQ(LoadDocumentFile(path, doc, prompts), DocumentReadStatus::Ok);
    EXPECT_EQ(r.stdoutBytes.toStdString(), TextReportBytes(doc.record(), doc.display()));
    EXPECT_FALSE(QFileInfo::exists(dash));
}

// Under cron and CI XDG_RUNTIME_DIR is often unset; Qt warned about it on
// every run.
TEST_F(SummaryFormats, NothingOnStandardErrorWithoutARuntimeFolder) {
    const QString path = Document("in.Quiver", SpectralCapture());
    QProcessEnvironment env = ToolEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    const QStringList runs[] = {
        {"summary", path},
        {"summary", "--format", "csv", path},
        {"dump", path, "--format", "json"},
        {"report", path, "-"},
        {"render", path, dir.filePath("graph.png")},
        {"download", dir.filePath("download.Quiver"), "--simulate"},
    };
    for (const QStringList& args : runs) {
        const CliRun r = test::RunCli(args, 60000, env);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.err, "") << args.join(' ').toStdString();
    }
}

} // namespace
} // namespace quiver
