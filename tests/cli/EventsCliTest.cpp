// quiverscope-cli events: the facts block, the JSON object and the CSV table of
// a record with a shock and a logger free fall, and the exit status of bad
// options and unusable documents.
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace quiver {
namespace {

using test::CliRun;

// 20 s at 50 ms resting on Z, a 1.5 g shock up at 2 s, a fall of 6 samples at
// 5 s with its 6.12 g impact at 6 s and the logger's event at 14:00:05.
MeasurementRecord Dropped() {
    std::vector<Sample> samples(400, Sample{0.0, 0.0, 1.0, 1.0});
    samples[40] = {0.0, 0.0, 2.5, 2.5};
    for (std::size_t i = 100; i < 106; ++i) {
        samples[i] = {0.0, 0.0, 0.05, 0.05};
    }
    samples[120] = {0.0, 0.0, 6.12, 6.12};
    MeasurementRecord r = test::MakeRecord((50 << 2) | 0, {2026, 3, 10, 14, 0, 0}, samples);
    r.freeFallEvents = {"10/03/26 14:00:05"};
    r.header.freeFallCount = 1;
    return r;
}

class EventsCli : public test::CliDocumentTest {};

TEST_F(EventsCli, TextStatesTheFactsAndWhatTheDataCannotGive) {
    const QString path = Document("dropped.Quiver", Dropped());
    const CliRun run = test::RunCli({"events", path});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    for (const char* line :
         {"Threshold\t0.5 g of dynamic acceleration, runs joined closer than 1 s\n",
          "Shock events\t2\n", "Largest shock\t5.120 g at 2026-03-10T14:00:06.000",
          "pitch 0.0 deg (held longest in the first 10 minutes)", "Clipped samples\t0\n",
          "Fall 1\t10/03/26 14:00:05: impact 6.12 g (sampled) at 2026-03-10T14:00:06.000",
          "height 0.306 to 0.601 m (coarse) from 6 samples, 0.250 to 0.350 s",
          "Note\tAt a sampling interval of 0.050 s a shock of 2 to 20 ms cannot be timed",
          "\nEvents\nkind\tstart\tduration\tpeak_g\tclipped\tfirst\tlast\nshock\t2026-03-10T14:00:"
          "02.000",
          "\t0.000 to 0.100 s\t1.500\tno\t40\t40\n"}) {
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(line))) << line << "\n"
                                                               << run.out.toStdString();
    }
}

TEST_F(EventsCli, JsonAndCsvHoldTheTables) {
    const QString path = Document("dropped.Quiver", Dropped());
    const CliRun json = test::RunCli({"events", path, "--format", "json", "--slot", "10s"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.stdoutBytes, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.left(300).toStdString();
    EXPECT_EQ(o["options"].toObject()["slot_s"].toDouble(), 10.0);
    EXPECT_EQ(o["slots"].toArray().size(), 2);
    const QJsonObject fall = o["free_falls"].toArray()[0].toObject();
    EXPECT_EQ(fall["impact_g"].toDouble(), 6.12);
    EXPECT_EQ(fall["impact_offset_s"].toDouble(), 1.0);
    EXPECT_EQ(fall["height"].toString(), "coarse");
    EXPECT_EQ(fall["fall_samples"].toInt(), 6);
    const QJsonObject shock = o["shocks"].toArray()[0].toObject();
    EXPECT_EQ(shock["peak_g"].toDouble(), 1.5);
    EXPECT_EQ(shock["z_g"].toDouble(), 1.5);
    EXPECT_TRUE(shock["delta_v_mps"].isNull());
    EXPECT_FALSE(o["limits"].toArray().isEmpty());

    const CliRun csv = test::RunCli({"events", path, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    const QStringList rows = csv.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith("kind,start,start_s,first,last,"));
    EXPECT_TRUE(rows[1].startsWith("shock,2026-03-10T14:00:02.000")) << rows[1].toStdString();
    EXPECT_TRUE(csv.out.contains(",coarse\n")) << "the logger's fall";
}

TEST_F(EventsCli, BadOptionsAndUnusableDocuments) {
    const QString path = Document("dropped.Quiver", Dropped());
    const char* bad[][2] = {
        {"--threshold", "0"},    {"--threshold", "x"},    {"--bins", "1,1"},
        {"--slot", "30weeks"},   {"--slot", "0min"},      {"--fall-window", "1"},
        {"--tilt-limit", "200"}, {"--reference", "0,95"}, {"--format", "xml"},
        {"--slot", "0.00001s"},
    };
    for (const auto& option : bad) {
        SCOPED_TRACE(option[0] + std::string(" ") + option[1]);
        EXPECT_EQ(test::RunCli({"events", path, option[0], option[1]}).status, 1);
    }
    EXPECT_EQ(test::RunCli({"events"}).status, 1);
    const QString foreign = dir.filePath("foreign.Quiver");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a document");
    file.close();
    EXPECT_EQ(test::RunCli({"events", foreign}).status, 2);
}

} // namespace
} // namespace quiver
