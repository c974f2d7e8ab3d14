// The Analysis window follows the document off the user-interface thread: a
// live reading refreshes it, a result that a newer request overtook is
// dropped, the repeated spectral reading builds its average, peak hold and
// waterfall and saves its captures, and the window returns to its place.
#include "ui/analysis/AnalysisWindow.h"
#include "base/ScriptedPrompts.h"
#include "base/Settings.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"
#include "ui/analysis/SpectrumPlot.h"
#include "ui/analysis/WaterfallPlot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quiver {
namespace {

// Runs the event loop until `done` holds (at most 10 s).
template <typename Done> bool WaitFor(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

MeasurementHeader LiveHeader() {
    MeasurementHeader h;
    h.rateCode = 500;
    h.startYear = 2026;
    h.startMonth = 12;
    h.startDay = 24;
    h.sampleCount = 1;
    return h;
}

// A spectral capture whose X axis is a 32 Hz tone of `mg` milli-g.
MeasurementRecord Burst(double mg) {
    std::vector<Sample> samples;
    MeasurementRecord r = test::MakeRecord(0, {2026, 12, 24, 10, 0, 0}, {});
    for (int i = 0; i < 256; ++i) {
        const double v = mg * std::sin(2 * std::numbers::pi * 32 * i / 256.0);
        const Reading reading{static_cast<std::int16_t>(4 * std::lround(v / 4)), 0, 1000};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = 256;
    return r;
}

class AnalysisWindowTest : public ::testing::Test {
protected:
    bool Settled() { return !window.refreshing() && window.runner().outcome() != nullptr; }
    std::size_t AnalysedSamples() { return window.runner().outcome()->result.samples; }

    CQMDoc doc;
    Settings settings;
    ScriptedPrompts prompts;
    CAnalysisWindow window{doc, settings, prompts};
};

TEST_F(AnalysisWindowTest, FollowsALiveReadingSampleBySample) {
    window.show();
    doc.BeginLiveReading(LiveHeader(), 1000, {0.5, 0.0, 1.0, 1.12}, 100);
    ASSERT_TRUE(WaitFor([&] { return Settled(); }));
    EXPECT_EQ(AnalysedSamples(), 1u);
    for (int i = 1; i < 40; ++i) {
        ASSERT_TRUE(doc.AppendLiveSample({0.5 + (i % 2) * 0.02, 0.0, 1.0, 1.12}));
    }
    ASSERT_TRUE(WaitFor([&] { return Settled() && AnalysedSamples() == 40; }));
    const AnalysisResult& r = window.runner().outcome()->result;
    EXPECT_DOUBLE_EQ(r.sampleRateHz, 2.0);
    EXPECT_EQ(window.axisTable().item(0, 0)->text(), QStringLiteral("0.51"));
    EXPECT_EQ(window.axisTable().item(2, 3)->text(), QStringLiteral("1"));
    // A band above Nyquist (1 Hz) has no bins: no velocity.
    EXPECT_EQ(window.axisTable().item(0, 6)->text(), QStringLiteral("-"));
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("(no bins)")));
    EXPECT_FALSE(window.progressBar().isVisible());
    EXPECT_EQ(window.plot().curves().size(), 3u);

    // A change of units refreshes too.
    window.unitsBox().setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] {
        return Settled() &&
               window.runner().outcome()->result.units == AccelerationUnit::MetersPerSecondSquared;
    }));
    EXPECT_EQ(window.axisTable().item(2, 3)->text(), QStringLiteral("9.8066"));
}

TEST_F(AnalysisWindowTest, AResultThatANewerRequestOvertookIsDropped) {
    CAnalysisRunner runner;
    QSignalSpy ready(&runner, &CAnalysisRunner::resultReady);
    auto request = [](std::size_t n) {
        auto record = std::make_shared<MeasurementRecord>();
        record->header.rateCode = 10;
        record->samples.assign(n, Sample{0.01, 0.02, 1.0, 1.0});
        return AnalysisRequest{record, 0.01, AnalysisOptions{}};
    };
    const std::uint64_t first = runner.Request(request(1000));
    runner.Request(request(2000));                             // waits while the first runs
    const std::uint64_t third = runner.Request(request(3000)); // replaces the waiting one
    ASSERT_TRUE(WaitFor([&] { return !runner.busy(); }));
    EXPECT_EQ(ready.count(), 1) << "only the latest request's result is announced";
    EXPECT_EQ(runner.outcome()->generation, third);
    EXPECT_EQ(runner.outcome()->result.samples, 3000u);

    // A late result of an earlier request changes nothing.
    auto stale = std::make_shared<AnalysisOutcome>();
    stale->generation = first;
    EXPECT_FALSE(runner.Deliver(stale));
    EXPECT_EQ(runner.outcome()->result.samples, 3000u);
    EXPECT_EQ(ready.count(), 1);
}

TEST_F(AnalysisWindowTest, BurstsAverageHoldTheirPeaksFillTheWaterfallAndSaveAsOneDocument) {
    bool reading = true;
    window.SetBurstReadingQuery([&] { return reading; });
    window.show();
    window.BeginBurstSession();
    const double levels[] = {400, 1200, 800};
    for (const double mg : levels) {
        doc.ReplaceRecord(Burst(mg));
    }
    ASSERT_TRUE(WaitFor([&] { return Settled(); }));
    EXPECT_TRUE(window.findChild<QGroupBox*>()->isVisible());
    EXPECT_EQ(window.countLabel().text(), QStringLiteral("3 bursts"));
    EXPECT_EQ(window.waterfall().rowCount(), 3);

    // Amplitude, averaged: the root mean square of the three tones at 32 Hz;
    // the peak hold the largest.
    window.averageBox().setChecked(true);
    window.peakHoldBox().setChecked(true);
    const std::vector<PlotCurve>& curves = window.plot().curves();
    ASSERT_EQ(curves.size(), 6u);
    const double mean = std::sqrt((0.16 + 1.44 + 0.64) / 3);
    EXPECT_NEAR(curves[0].values[32], mean, mean * 0.01);
    EXPECT_NEAR(curves[3].values[32], 1.2, 1.2 * 0.01);
    EXPECT_TRUE(curves[3].dashed);
    EXPECT_EQ(window.peakTable().item(0, 0)->text(), QStringLiteral("32"));

    // Save captures: one document of 3 x 256 samples with the readings.
    QTemporaryDir dir;
    prompts.fileAnswers = {dir.filePath(QStringLiteral("captures.Quiver"))};
    ASSERT_TRUE(window.SaveCaptures());
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].request.kind, FileDialogRequest::Kind::Save);
    MeasurementRecord saved;
    ASSERT_EQ(ReadDocument(test::ReadAll(dir.filePath(QStringLiteral("captures.Quiver"))), saved),
              DocumentReadStatus::Ok);
    EXPECT_EQ(saved.samples.size(), 768u);
    EXPECT_EQ(saved.readings.size(), 768u);
    // Off, the setting writes the classic form; a failed write is told.
    settings.keepReadings = false;
    prompts.fileAnswers = {dir.filePath(QStringLiteral("classic.Quiver")),
                           dir.filePath(QStringLiteral("missing/x.Quiver"))};
    ASSERT_TRUE(window.SaveCaptures());
    ASSERT_EQ(ReadDocument(test::ReadAll(dir.filePath(QStringLiteral("classic.Quiver"))), saved),
              DocumentReadStatus::Ok);
    EXPECT_TRUE(saved.readings.empty());
    EXPECT_FALSE(window.SaveCaptures());
    EXPECT_EQ(prompts.Messages().size(), 1);

    // Reset starts the average over; a record that is no burst ends the session.
    window.resetButton().click();
    EXPECT_EQ(window.countLabel().text(), QStringLiteral("0 bursts"));
    doc.ReplaceRecord(Burst(400));
    EXPECT_EQ(window.countLabel().text(), QStringLiteral("1 burst"));
    reading = false;
    doc.ReplaceRecord(Burst(400)); // an Open of a capture
    EXPECT_EQ(window.bursts().count(), 0u);
    EXPECT_FALSE(window.findChild<QGroupBox*>()->isVisible());
}

TEST_F(AnalysisWindowTest, ReturnsToTheRememberedPlace) {
    settings.analysisWindow = {40, 50, 720, 560};
    window.show();
    EXPECT_EQ(window.size(), QSize(720, 560));
    window.resize(800, 600);
    EXPECT_EQ(settings.analysisWindow.width, 800);
    EXPECT_EQ(settings.analysisWindow.height, 600);
}

} // namespace
} // namespace quiver
