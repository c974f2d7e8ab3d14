// The Analysis window as a user works it: it follows the document off the
// user-interface thread, shows every capture of a repeated spectral reading
// (opened late too) and of a burst document, reads values under the pointer and
// at its cursors, zooms, analyses the visible range, compares with a second
// document, and keeps its choices across a restart.
#include "ui/analysis/AnalysisWindow.h"
#include "base/ScriptedPrompts.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/CliRunner.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"
#include "ui/analysis/SpectrumPlot.h"
#include "ui/analysis/VerdictsPage.h"
#include "ui/analysis/WaterfallPlot.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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

// A spectral capture whose X axis is a tone of `mg` milli-g at `hz`.
MeasurementRecord Burst(double mg, double hz = 32) {
    MeasurementRecord r = test::MakeRecord(0, {2026, 12, 24, 10, 0, 0}, {});
    for (int i = 0; i < 256; ++i) {
        const double v = mg * std::sin(2 * std::numbers::pi * hz * i / 256.0);
        const Reading reading{static_cast<std::int16_t>(4 * std::lround(v / 4)), 0, 1000};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = 256;
    return r;
}

// The pointer moving over `w` to `at` with no button down.
void Hover(QWidget& w, QPointF at) {
    QMouseEvent move(QEvent::MouseMove, at, w.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
}

Capture CaptureOf(const MeasurementRecord& r, std::int64_t startMs) {
    return {r.header, startMs, r.samples, r.readings};
}

// `n` samples (whole captures of a spectral record at 256 Hz, or `rateCode`'s
// interval) with X tones of `g16` g at 16 Hz and `g40` g at 40 Hz.
MeasurementRecord TwoTones(int n, double g16 = 0.5, double g40 = 0.25, std::uint16_t rateCode = 0) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        const double t = i / 256.0;
        const double x = g16 * std::sin(2 * std::numbers::pi * 16 * t) +
                         g40 * std::sin(2 * std::numbers::pi * 40 * t);
        samples.push_back(
            {x, 0.01 * std::sin(2 * std::numbers::pi * 24 * t), 1.0, std::sqrt(x * x + 1)});
    }
    return test::MakeRecord(rateCode, {2026, 12, 24, 10, 0, 0}, samples);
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
    EXPECT_EQ(window.axisTable().item(2, 2)->text(), QStringLiteral("1")) << "Peak of Z";
    // A band above Nyquist (1 Hz) has no bins: no velocity, said in a sentence,
    // and a record this slow carries the aliasing note.
    EXPECT_EQ(window.axisTable().item(0, 7)->text(), QStringLiteral("-"));
    EXPECT_TRUE(window.factsLabel().text().contains(
        QStringLiteral("no velocity band: the record's Nyquist frequency (1 Hz) is below the "
                       "band's low edge (2 Hz)")));
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("Aliasing: tones above")));
    EXPECT_FALSE(window.progressBar().isVisible());
    EXPECT_EQ(window.plot().curves().size(), 3u);

    // A change of units refreshes too.
    window.unitsBox().setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] {
        return Settled() &&
               window.runner().outcome()->result.units == AccelerationUnit::MetersPerSecondSquared;
    }));
    EXPECT_EQ(window.axisTable().item(2, 2)->text(), QStringLiteral("9.8066"));
    // Every column says what it is.
    for (int c = 0; c < window.axisTable().columnCount(); ++c) {
        EXPECT_FALSE(window.axisTable().horizontalHeaderItem(c)->toolTip().isEmpty()) << c;
    }
    EXPECT_TRUE(window.axisTable().horizontalHeaderItem(6)->toolTip().contains("AC peak / AC RMS"));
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

// The repeated spectral reading: the acquisition keeps each capture in the
// document's history, the reading's latest capture is the record.
class CaptureSessionTest : public ::testing::Test {
protected:
    void Capture(double mg, std::int64_t startMs) {
        const MeasurementRecord burst = Burst(mg);
        doc.AppendCapture(CaptureOf(burst, startMs));
        doc.ReplaceRecord(burst);
    }
    bool Settled(CAnalysisWindow& w) { return !w.refreshing() && w.runner().outcome() != nullptr; }

    CQMDoc doc;
    Settings settings;
    ScriptedPrompts prompts;
};

TEST_F(CaptureSessionTest, AWindowOpenedAfterTwelveSecondsShowsEveryCapture) {
    doc.ClearCaptureHistory();
    const double levels[] = {400, 1200, 800, 400, 400, 400};
    for (int i = 0; i < 6; ++i) {
        Capture(levels[i], 1'000'000 + 2000 * i);
    }
    CAnalysisWindow window{doc, settings, prompts};
    window.show();
    ASSERT_TRUE(WaitFor([&] { return Settled(window); }));
    EXPECT_EQ(window.countLabel().text(), QStringLiteral("6 captures"));
    EXPECT_EQ(window.waterfall().rowCount(), 6);
    // The time axis: captures 2 s apart, from 0 s.
    EXPECT_EQ(window.waterfall().rows().back().seconds, 10.0);
    EXPECT_EQ(window.waterfall().timeLabels().front(), QStringLiteral("0 s"));

    // Average and peak hold over the six; the table and the facts describe the average.
    window.averageBox().setChecked(true);
    window.peakHoldBox().setChecked(true);
    ASSERT_TRUE(WaitFor(
        [&] { return Settled(window) && window.runner().outcome()->result.samples == 6 * 256u; }));
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("6 averaged)")))
        << window.factsLabel().text().toStdString();
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("the average over 6 of 6")));
    const std::vector<PlotCurve>& curves = window.plot().curves();
    ASSERT_EQ(curves.size(), 6u);
    double meanSquare = 0;
    for (const double mg : levels) {
        meanSquare += mg * mg / 1e6 / 6;
    }
    EXPECT_NEAR(curves[0].values[32], std::sqrt(meanSquare), std::sqrt(meanSquare) * 0.01);
    EXPECT_NEAR(curves[3].values[32], 1.2, 1.2 * 0.01);
    EXPECT_TRUE(curves[3].dashed);
    EXPECT_EQ(window.peakTable().item(0, 0)->text(), QStringLiteral("32"));
    EXPECT_EQ(window.plot().curves()[0].name, QStringLiteral("X"));

    // A change of window mid-session keeps every capture and recomputes.
    window.windowBox().setCurrentIndex(0);
    EXPECT_EQ(window.bursts().count(), 6u);
    EXPECT_EQ(window.bursts().averaged(), 6u);
    EXPECT_NEAR(window.plot().curves()[3].values[32], 1.2, 1.2 * 0.01) << "rectangular, on a bin";
    Capture(400, 1'000'000 + 12000);
    EXPECT_EQ(window.bursts().count(), 7u);

    // Reset clears the average and the peak hold; the captures stay.
    window.resetButton().click();
    EXPECT_EQ(window.bursts().count(), 7u);
    EXPECT_EQ(window.bursts().averaged(), 0u);
    EXPECT_EQ(window.waterfall().rowCount(), 7);
    Capture(200, 1'000'000 + 14000);
    EXPECT_EQ(window.bursts().averaged(), 1u);
    EXPECT_NEAR(window.plot().curves()[3].values[32], 0.2, 0.2 * 0.02) << "peak hold from anew";
    EXPECT_EQ(window.countLabel().text(), QStringLiteral("8 captures, 1 since Reset"));

    // Save captures hands every capture kept to the frame's save.
    MeasurementRecord saved;
    window.SetSaveCapturesHandler([&](const MeasurementRecord& r) {
        saved = r;
        return true;
    });
    ASSERT_TRUE(window.SaveCaptures());
    EXPECT_EQ(saved.samples.size(), 8 * 256u);
    EXPECT_EQ(saved.captureStartsMs.size(), 8u);
    EXPECT_EQ(saved.captureStartsMs.back(), 1'000'000 + 14000);
}

TEST_F(CaptureSessionTest, ACaptureShownBeforeTheHistoryHasItKeepsTheSession) {
    bool reading = true;
    doc.ClearCaptureHistory();
    CAnalysisWindow window{doc, settings, prompts};
    window.SetBurstReadingQuery([&] { return reading; });
    for (int i = 0; i < 3; ++i) {
        const MeasurementRecord burst = Burst(400);
        doc.ReplaceRecord(burst); // shown first, kept next
        doc.AppendCapture(CaptureOf(burst, 2000 * i));
    }
    window.resetButton().click();
    const MeasurementRecord burst = Burst(800);
    doc.ReplaceRecord(burst);
    doc.AppendCapture(CaptureOf(burst, 6000));
    EXPECT_EQ(window.bursts().count(), 4u);
    EXPECT_EQ(window.bursts().averaged(), 1u) << "the reset holds";
    // Once the reading is over, an opened single capture is a document of its own.
    reading = false;
    doc.ReplaceRecord(Burst(200));
    EXPECT_EQ(window.bursts().count(), 1u);
}

TEST_F(CaptureSessionTest, TheCapsDropsAreSaidOnceAndTheOldestGo) {
    doc.SetCaptureLimit(4);
    doc.ClearCaptureHistory();
    CAnalysisWindow window{doc, settings, prompts};
    window.show();
    for (int i = 0; i < 4; ++i) {
        Capture(400, 2000 * i);
    }
    EXPECT_FALSE(window.dropLabel().isVisible());
    for (int i = 4; i < 7; ++i) {
        Capture(400, 2000 * i);
    }
    EXPECT_TRUE(window.dropLabel().isVisible());
    EXPECT_EQ(window.dropLabel().text(),
              QStringLiteral("Only the newest 4 captures are kept: the oldest are dropped as new "
                             "ones arrive (3 dropped so far)."));
    EXPECT_EQ(window.bursts().count(), 4u);
    EXPECT_EQ(window.bursts().captures().front().startMs, 6000);
    EXPECT_TRUE(prompts.Messages().isEmpty()) << "a line, not a message box per drop";
    // A new reading starts over, the line goes.
    doc.ClearCaptureHistory();
    EXPECT_FALSE(window.dropLabel().isVisible());
    EXPECT_EQ(window.bursts().count(), 0u);
}

TEST_F(CaptureSessionTest, AnOpenedBurstDocumentGivesTheSameAverageAndWaterfall) {
    doc.ClearCaptureHistory();
    const std::int64_t starts[] = {0, 2000, 4000, 10000};
    for (const std::int64_t ms : starts) {
        Capture(ms == 4000 ? 1200 : 400, 5'000'000 + ms);
    }
    CAnalysisWindow live{doc, settings, prompts};
    live.averageBox().setChecked(true);
    live.peakHoldBox().setChecked(true);
    const std::vector<PlotCurve> liveCurves = live.plot().curves();

    // The same captures opened as one document.
    CQMDoc opened;
    opened.ReplaceRecord(doc.captureHistory().AsRecord());
    CAnalysisWindow window{opened, settings, prompts};
    window.averageBox().setChecked(true);
    window.peakHoldBox().setChecked(true);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return Settled(window); }));
    ASSERT_EQ(window.bursts().count(), 4u);
    ASSERT_EQ(window.plot().curves().size(), liveCurves.size());
    for (std::size_t c = 0; c < liveCurves.size(); ++c) {
        EXPECT_EQ(window.plot().curves()[c].values, liveCurves[c].values) << c;
    }
    // Rows by capture time: the pause between 4 s and 10 s is not painted.
    window.waterfallAxisBox().setCurrentIndex(0);
    CWaterfallPlot& w = window.waterfall();
    EXPECT_EQ(w.RowAt(4.5), std::optional<std::size_t>(2));
    EXPECT_FALSE(w.RowAt(7.0).has_value());
    EXPECT_EQ(w.RowAt(10.5), std::optional<std::size_t>(3));
    // The colour range: automatic, then two fields.
    EXPECT_TRUE(window.autoColoursBox().isChecked());
    EXPECT_DOUBLE_EQ(w.colourRange().high, 10.0) << "the decade above the 1.2 g top";
    window.autoColoursBox().setChecked(false);
    window.colourLowBox().setValue(0.01);
    window.colourHighBox().setValue(2.0);
    EXPECT_DOUBLE_EQ(w.colourRange().low, 0.01);
    EXPECT_DOUBLE_EQ(w.colourRange().high, 2.0);
    // Hover reads time, frequency and level.
    window.pages().setCurrentIndex(1);
    w.resize(800, 300);
    Hover(w, w.PointOf(32, 4.5));
    EXPECT_TRUE(w.hoverText().startsWith(QStringLiteral("4 s, 32 Hz: 1.2")))
        << w.hoverText().toStdString();
    // Drag zoom then double-click reset.
    QTest::mousePress(&w, Qt::LeftButton, {}, w.PointOf(20, 9).toPoint());
    QTest::mouseMove(&w, w.PointOf(40, 3).toPoint());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, w.PointOf(40, 3).toPoint());
    EXPECT_TRUE(w.zoomed());
    EXPECT_NEAR(w.frequencyAxis().low, 20, 0.5);
    EXPECT_NEAR(w.timeAxis().high, 9, 0.1);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, w.PointOf(30, 5).toPoint());
    EXPECT_FALSE(w.zoomed());
}

class SpectrumUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc.ReplaceRecord(TwoTones(4096));
        window.resize(1240, 940);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return Settled(); }));
    }
    bool Settled() { return !window.refreshing() && window.runner().outcome() != nullptr; }
    CSpectrumPlot& plot() { return window.plot(); }
    QPoint At(double hz) {
        const SpectrumAxes a = plot().axes();
        return plot().PointOf(hz, a.level.ValueAt(0.5)).toPoint();
    }

    CQMDoc doc;
    Settings settings;
    ScriptedPrompts prompts;
    CAnalysisWindow window{doc, settings, prompts};
};

TEST_F(SpectrumUseTest, HoverCursorsHarmonicsAndThePeakMarker) {
    const AnalysisResult& r = window.runner().outcome()->result;
    ASSERT_EQ(r.frequencyHz[16], 16.0);
    Hover(plot(), At(16.2));
    ASSERT_EQ(plot().hoverBin(), std::optional<std::size_t>(16));
    EXPECT_TRUE(
        plot().hoverText().startsWith(QStringLiteral("16 Hz (bin width 1 Hz): X %1;")
                                          .arg(QString::number(r.amplitude[0][16], 'g', 5))))
        << plot().hoverText().toStdString();
    EXPECT_NEAR(r.amplitude[0][16], 0.5, 0.005);

    QTest::mouseClick(&plot(), Qt::LeftButton, {}, At(16));
    QTest::mouseClick(&plot(), Qt::LeftButton, Qt::ShiftModifier, At(40));
    const auto readout = plot().cursorReadout();
    ASSERT_TRUE(readout.has_value());
    EXPECT_EQ(readout->deltaHz, 24.0);
    EXPECT_NEAR(*readout->ratioDb[0], 20 * std::log10(0.25 / 0.5), 0.05);
    EXPECT_TRUE(window.readoutLabel().text().contains(QStringLiteral("Δf 24 Hz")))
        << window.readoutLabel().text().toStdString();
    // Keys move A bin by bin.
    QTest::keyClick(&plot(), Qt::Key_Right);
    EXPECT_EQ(plot().cursors().a, std::optional<std::size_t>(17));
    QTest::keyClick(&plot(), Qt::Key_Left);

    window.harmonicsBox().setChecked(true);
    EXPECT_EQ(plot().harmonics(), (std::vector<double>{32, 48, 64, 80, 96, 112, 128}));

    // P: the largest peak near the pointer, per axis.
    Hover(plot(), At(38));
    QTest::keyClick(&plot(), Qt::Key_P);
    EXPECT_EQ(plot().peakMarkers()[0], std::optional<std::size_t>(40));
}

TEST_F(SpectrumUseTest, DragZoomsWheelZoomsAndResetReturnsOnLogAxesToo) {
    const SpectrumAxes before = plot().axes();
    QTest::mousePress(&plot(), Qt::LeftButton, {}, At(10));
    QTest::mouseMove(&plot(), At(30));
    QTest::mouseRelease(&plot(), Qt::LeftButton, {}, At(30));
    ASSERT_TRUE(plot().zoomed());
    EXPECT_NEAR(plot().axes().frequency.low, 10, 0.5);
    EXPECT_NEAR(plot().axes().frequency.high, 30, 0.5);
    // The middle button pans: dragged 10 Hz to the left, the range moves 10 Hz up.
    const QPoint from = At(25);
    const QPoint to = At(15);
    QTest::mousePress(&plot(), Qt::MiddleButton, {}, from);
    QMouseEvent drag(QEvent::MouseMove, QPointF(to), plot().mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&plot(), &drag);
    QTest::mouseRelease(&plot(), Qt::MiddleButton, {}, to);
    EXPECT_NEAR(plot().axes().frequency.low, 20, 0.5);
    EXPECT_NEAR(plot().axes().frequency.high, 40, 0.5);
    window.resetZoomButton().click();
    EXPECT_FALSE(plot().zoomed());
    EXPECT_EQ(plot().axes().frequency.high, before.frequency.high);

    // Logarithmic frequency: a zoom narrows decades, and stays usable.
    window.logFrequencyBox().setChecked(true);
    QWheelEvent wheel(QPointF(At(16)), plot().mapToGlobal(QPointF(At(16))), {}, {0, 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot(), &wheel);
    const SpectrumAxes zoomed = plot().axes();
    EXPECT_TRUE(zoomed.frequency.log);
    EXPECT_GT(zoomed.frequency.low, before.frequency.low);
    EXPECT_LT(zoomed.frequency.high, 128.0);
    EXPECT_GT(zoomed.frequency.low, 0.0);
    QTest::mouseDClick(&plot(), Qt::LeftButton, {}, At(16));
    EXPECT_FALSE(plot().zoomed());
}

TEST_F(SpectrumUseTest, AComparisonWithItselfIsZeroAndWithADoubledToneSixDecibels) {
    QTemporaryDir dir;
    const auto save = [&](const char* name, const MeasurementRecord& r) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(SaveFileAtomically(
            path, WriteDocument(r, static_cast<std::int32_t>(r.samples.size()))));
        return path;
    };
    const QString same = save("same.Quiver", TwoTones(4096));
    const QString louder = save("louder.Quiver", TwoTones(4096, 0.25, 0.25));
    const MeasurementRecord other = TwoTones(4096, 0.5, 0.25, (10 << 2) | 0);
    const QString slower = save("slower.Quiver", other);

    prompts.fileAnswers = {same};
    ASSERT_TRUE(window.ChooseReference());
    ASSERT_TRUE(WaitFor([&] { return Settled() && window.referenceResult() != nullptr; }));
    QTableWidget& table = window.comparisonTable();
    EXPECT_TRUE(table.isVisible());
    EXPECT_EQ(table.item(0, 2)->text(), QStringLiteral("0.00")) << "AC RMS Δ";
    EXPECT_EQ(table.item(0, 10)->text(), QStringLiteral("0.00")) << "amplitude Δ at the peak";
    EXPECT_EQ(table.item(0, 9)->text(), QStringLiteral("0"));
    // The reference is drawn dashed, the legend names both.
    EXPECT_EQ(plot().curves().size(), 6u);
    EXPECT_TRUE(plot().curves()[3].dashed);
    EXPECT_EQ(plot().curves()[0].name, QStringLiteral("X (this record)"));
    EXPECT_EQ(plot().curves()[3].name, QStringLiteral("X (same)"));

    // This record's 16 Hz tone is twice the reference's.
    ASSERT_TRUE(window.SetReference(louder));
    ASSERT_TRUE(WaitFor([&] { return Settled() && window.referenceResult() != nullptr; }));
    EXPECT_EQ(table.item(0, 6)->text(), QStringLiteral("16"));
    EXPECT_NEAR(table.item(0, 10)->text().toDouble(), 6.02, 0.05) << "20·log10 of the amplitudes";
    EXPECT_NEAR(table.item(0, 11)->text().toDouble(), 6.02, 0.05) << "10·log10 of the densities";
    EXPECT_NEAR(table.item(0, 9)->text().toDouble(), 0.25, 0.005) << "0.5 g over 0.25 g";
    window.showBox().setCurrentIndex(2); // Difference
    ASSERT_EQ(plot().curves().size(), 3u);
    EXPECT_NEAR(plot().curves()[0].values[16], 6.02, 0.05);
    EXPECT_NEAR(plot().curves()[0].values[40], 0.0, 0.05);

    // Another sampling rate is refused with a sentence; the reference stays.
    EXPECT_FALSE(window.SetReference(slower));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].contains(QStringLiteral("a comparison needs the same "
                                                              "sampling rate")));
    EXPECT_EQ(window.referenceName(), QStringLiteral("louder.Quiver"));
    window.clearReferenceButton().click();
    EXPECT_EQ(window.referenceResult(), nullptr);
    EXPECT_FALSE(table.isVisible());
    // Closing the window forgets the reference too.
    ASSERT_TRUE(window.SetReference(louder));
    window.close();
    EXPECT_TRUE(window.referenceName().isEmpty());
}

TEST_F(SpectrumUseTest, VisibleRangeFollowsTheMainGraphsDragZoom) {
    CQMView view{doc, settings};
    view.resize(800, 600);
    view.show();
    window.SetVisibleRangeQuery([&] { return view.model().state().visible; });
    doc.ReplaceRecord(TwoTones(4096, 0.5, 0.25, (10 << 2) | 0));
    (void)view.grab();
    view.ResetZoom();
    (void)view.grab();
    window.visibleRangeBox().setChecked(true);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseMove(&view, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(500, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(500, 400));
    (void)view.grab();
    ASSERT_TRUE(view.model().state().zoom.zoomed);
    const std::optional<SampleRun> visible =
        VisibleSampleRange(doc.record(), doc.display(), view.model().state().visible);
    ASSERT_TRUE(visible.has_value());
    ASSERT_LT(visible->size(), 4096u);
    ASSERT_TRUE(WaitFor(
        [&] { return Settled() && window.runner().outcome()->result.samples == visible->size(); }));
    // The same figures as the analysis of those samples alone.
    AnalysisResult alone;
    AnalysisOptions options;
    ASSERT_EQ(AnalyzeRecord(AnalysisSlice(doc.record(), visible->first, visible->last),
                            doc.display().sampleInterval, options, alone),
              AnalysisStatus::Ok);
    const AnalysisResult& shown = window.runner().outcome()->result;
    EXPECT_EQ(shown.psd[0], alone.psd[0]);
    EXPECT_EQ(shown.axes[0].statistics.acRms, alone.axes[0].statistics.acRms);
    EXPECT_TRUE(window.factsLabel().text().contains(
        QStringLiteral("visible range: samples %1 to %2").arg(visible->first).arg(visible->last)));

    // analyze --range over the same samples of the saved document says the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zoomed.Quiver"));
    ASSERT_TRUE(SaveFileAtomically(
        path, WriteDocument(doc.record(), static_cast<std::int32_t>(doc.record().samples.size()))));
    const test::CliRun run =
        test::RunCli({QStringLiteral("analyze"), path, QStringLiteral("--range"),
                      QStringLiteral("%1,%2").arg(visible->first).arg(visible->last),
                      QStringLiteral("--format"), QStringLiteral("json")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(run.stdoutBytes).object();
    EXPECT_EQ(o["samples"].toInt(), static_cast<int>(shown.samples));
    const QJsonArray psd = o["spectrum"].toObject()["psd"].toObject()["x"].toArray();
    ASSERT_EQ(psd.size(), static_cast<qsizetype>(shown.psd[0].size()));
    for (qsizetype k = 0; k < psd.size(); ++k) {
        EXPECT_EQ(psd[k].toDouble(), shown.psd[0][static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_EQ(o["axes"].toObject()["x"].toObject()["ac_rms"].toDouble(),
              shown.axes[0].statistics.acRms);
}

TEST_F(SpectrumUseTest, AVisibleRangesGapFreeRunIsNumberedAsTheDocumentNumbersItsSamples) {
    // Motion Detection with a gap after sample 99: the longest run is 100 to 299.
    MeasurementRecord record = TwoTones(300, 0.5, 0.25, (10 << 2) | 0);
    record.header.recordFlags = 1;
    for (int i = 0; i < 300; ++i) {
        record.samplePositions.push_back(i < 100 ? i : i + 100);
    }
    doc.ReplaceRecord(record);
    // Points 51 to 300 of the displayed range: samples 50 to 299.
    window.SetVisibleRangeQuery([] { return std::optional<VisibleRange>(VisibleRange{51, 300}); });
    window.visibleRangeBox().setChecked(true);
    ASSERT_TRUE(
        WaitFor([&] { return Settled() && window.runner().outcome()->result.samples == 250u; }));
    const QString facts = window.factsLabel().text();
    EXPECT_TRUE(facts.contains(QStringLiteral("visible range: samples 50 to 299")))
        << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("spectra over samples 100 to 299")))
        << facts.toStdString();
}

TEST_F(SpectrumUseTest, TheWorkBoundIsSaidAndEveryChoiceSurvivesARestart) {
    doc.ReplaceRecord(TwoTones(4096, 0.5, 0.25, (10 << 2) | 0));
    window.segmentBox().setCurrentIndex(window.segmentBox().findText(QStringLiteral("256")));
    window.overlapBox().setValue(0.99);
    ASSERT_TRUE(WaitFor(
        [&] { return Settled() && window.runner().outcome()->status != AnalysisStatus::Ok; }));
    EXPECT_EQ(window.runner().outcome()->status, AnalysisStatus::TooMuchWork);
    EXPECT_TRUE(window.factsLabel().text().contains(
        QStringLiteral("for a segment of 256 points over 4096 samples the largest overlap allowed "
                       "is 0.9843.")))
        << window.factsLabel().text().toStdString();
    window.segmentBox().setCurrentIndex(window.segmentBox().findText(QStringLiteral("4096")));
    ASSERT_TRUE(WaitFor(
        [&] { return Settled() && window.runner().outcome()->status == AnalysisStatus::Ok; }));
    EXPECT_EQ(window.runner().outcome()->result.segments, 1u) << "4096 points fit once";
    window.overlapBox().setValue(0.5);
    window.showBox().setCurrentIndex(1);
    window.windowBox().setCurrentIndex(2);
    window.unitsBox().setCurrentIndex(1);
    window.logFrequencyBox().setChecked(true);
    window.logLevelBox().setChecked(false);
    window.harmonicsBox().setChecked(true);
    window.bandLowBox().setValue(5);
    window.bandHighBox().setValue(60);
    window.highPassBox().setValue(3);
    window.visibleRangeBox().setChecked(true);
    window.pages().setCurrentIndex(1);

    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    ASSERT_TRUE(SaveSettings(ini, settings));
    Settings restarted = LoadSettings(ini);
    CQMDoc other;
    CAnalysisWindow again{other, restarted, prompts};
    EXPECT_EQ(again.showBox().currentIndex(), 1);
    EXPECT_EQ(again.windowBox().currentIndex(), 2);
    EXPECT_EQ(again.unitsBox().currentIndex(), 1);
    EXPECT_TRUE(again.logFrequencyBox().isChecked());
    EXPECT_FALSE(again.logLevelBox().isChecked());
    EXPECT_TRUE(again.harmonicsBox().isChecked());
    EXPECT_EQ(again.segmentBox().currentText(), QStringLiteral("4096"));
    EXPECT_DOUBLE_EQ(again.overlapBox().value(), 0.5);
    EXPECT_DOUBLE_EQ(again.bandLowBox().value(), 5);
    EXPECT_DOUBLE_EQ(again.bandHighBox().value(), 60);
    EXPECT_DOUBLE_EQ(again.highPassBox().value(), 3);
    EXPECT_TRUE(again.visibleRangeBox().isChecked());
    EXPECT_EQ(again.pages().currentIndex(), 1);
}

// A record of captures is analysed a capture a segment, not overlapped: the
// boxes say so, disabled, and the choice for other records stays.
TEST(AnalysisSegments, ARecordOfCapturesShowsOneSegmentACaptureAndKeepsTheChoice) {
    CQMDoc doc;
    Settings settings;
    settings.analysisChoices.segment = 512;
    settings.analysisChoices.overlap = 0.25;
    ScriptedPrompts prompts;
    doc.ReplaceRecord(TwoTones(4 * 256));
    CAnalysisWindow window{doc, settings, prompts};
    window.show();
    const auto settled = [&] { return !window.refreshing() && window.runner().outcome(); };
    ASSERT_TRUE(WaitFor(settled));
    EXPECT_FALSE(window.overlapBox().isEnabled());
    EXPECT_EQ(window.overlapBox().value(), 0.0);
    EXPECT_TRUE(window.overlapBox().toolTip().contains(QStringLiteral("one segment of its own")));
    EXPECT_FALSE(window.segmentBox().isEnabled());
    EXPECT_EQ(window.segmentBox().currentText(), QStringLiteral("256"));
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("segment 256 (resolution 1 "
                                                                   "Hz, overlap 0, 4 averaged)")))
        << window.factsLabel().text().toStdString();
    window.logFrequencyBox().toggle(); // the choices are kept
    EXPECT_EQ(settings.analysisChoices.segment, 512);
    EXPECT_EQ(settings.analysisChoices.overlap, 0.25);

    doc.ReplaceRecord(TwoTones(4096, 0.5, 0.25, (10 << 2) | 0));
    ASSERT_TRUE(
        WaitFor([&] { return settled() && window.runner().outcome()->result.segment == 512; }));
    EXPECT_TRUE(window.overlapBox().isEnabled());
    EXPECT_EQ(window.overlapBox().value(), 0.25);
    EXPECT_EQ(window.segmentBox().currentText(), QStringLiteral("512"));
    EXPECT_FALSE(window.overlapBox().toolTip().contains(QStringLiteral("one segment")));
    EXPECT_TRUE(window.factsLabel().text().contains(QStringLiteral("segment 512")))
        << window.factsLabel().text().toStdString();
}

// A waterfall without captures says where they come from, in the plot
// where the rows would be; with rows the sentence is gone.
TEST(AnalysisWaterfall, WithoutCapturesThePlotSaysWhereTheyComeFrom) {
    CWaterfallPlot plot;
    plot.resize(700, 360);
    auto darkInMiddle = [&] {
        const QImage image = plot.grab().toImage();
        int dark = 0;
        for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y) {
            for (int x = image.width() / 4; x < 3 * image.width() / 4; ++x) {
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        return dark;
    };
    EXPECT_GT(darkInMiddle(), 50) << "the sentence is drawn";
    plot.SetData({1.0, 2.0, 3.0}, {WaterfallRow{0.0, {1.0, 1.0, 1.0}}}, QStringLiteral("g"));
    plot.SetColourRange(ColourRange{0.001, 1000.0});
    EXPECT_EQ(darkInMiddle(), 0) << "a row of a level in the middle of the scale, no sentence";
}

TEST(AnalysisPages, APageAddedByAnotherPartIsATab) {
    CQMDoc doc;
    Settings settings;
    ScriptedPrompts prompts;
    CAnalysisWindow window{doc, settings, prompts};
    EXPECT_EQ(window.pages().tabText(0), QStringLiteral("Spectrum"));
    EXPECT_EQ(window.pages().tabText(1), QStringLiteral("Waterfall"));
    auto* page = new QWidget;
    const int next = window.pages().count();
    EXPECT_EQ(window.AddPage(page, QStringLiteral("More")), next);
    EXPECT_EQ(window.pages().widget(next), page);
}

TEST_F(AnalysisWindowTest, ReturnsToTheRememberedPlace) {
    settings.analysisWindow = {40, 50, 1000, 800};
    window.show();
    EXPECT_EQ(window.size(), QSize(1000, 800));
    window.resize(1100, 850);
    EXPECT_EQ(settings.analysisWindow.width, 1100);
    EXPECT_EQ(settings.analysisWindow.height, 850);
}

// Prompts that, as a real dialog does when it closes, give the focus to the
// main window that owns them.
class MainWindowPrompts : public ScriptedPrompts {
public:
    explicit MainWindowPrompts(QWidget& main) : main_(main) {}
    std::optional<QString> AskFileName(const FileDialogRequest& request) override {
        Activate();
        return ScriptedPrompts::AskFileName(request);
    }
    void ShowMessage(const QString& text, PromptIcon icon) override {
        Activate();
        ScriptedPrompts::ShowMessage(text, icon);
    }

private:
    void Activate() {
        main_.activateWindow();
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &main_; }));
    }
    QWidget& main_;
};

TEST(AnalysisFront, TheWindowComesBackInFrontAfterItsOwnPrompts) {
    QWidget frame;
    frame.resize(400, 300);
    frame.show();
    CQMDoc doc;
    doc.ReplaceRecord(TwoTones(1024));
    Settings settings;
    MainWindowPrompts prompts(frame);
    CAnalysisWindow window{doc, settings, prompts, &frame};
    window.show();
    window.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
    QTemporaryDir dir;
    const struct {
        const char* what;
        QPushButton* button;
        QString answer;
        int messages;
    } cases[] = {
        {"Compare with..., cancelled", &window.compareButton(), QString(), 0},
        {"Compare with..., a file that is not there", &window.compareButton(),
         dir.filePath(QStringLiteral("missing.Quiver")), 1},
        {"a transport profile, cancelled", &window.verdictsPage().profileButton(), QString(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.Clear();
        prompts.fileAnswers = {c.answer};
        c.button->click();
        EXPECT_EQ(prompts.Messages().size(), c.messages);
        EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &window; }));
    }
}

} // namespace
} // namespace quiver
