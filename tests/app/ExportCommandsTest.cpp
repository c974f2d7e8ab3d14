// File > Export as a user meets it: the dialogs' proposed names, folder and
// fields, the visible range after a drag zoom, the spectrum of what the
// Analysis window shows.
#include "app/ExportCommands.h"
#include "app/CommandIds.h"
#include "app/DocumentCommands.h"
#include "app/MainFrame.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/GraphTestSupport.h"
#include "support/MainFrameFixture.h"
#include "ui/analysis/AnalysisWindow.h"
#include "ui/graph/QMView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExportCommandsTest : public MainFrameTest {
protected:
    // A 2,000-sample time record on show in a painted view.
    void ShowRecord() {
        frame->show();
        frame->doc().ReplaceRecord(MakeRecord(2000, Smooth));
        frame->doc().SetDisplayMode(DisplayMode::Graph);
        frame->view().resize(800, 600);
        (void)frame->view().grab();
        frame->view().ResetZoom();
        (void)frame->view().grab();
        frame->RefreshCommandStates();
    }
    // The indices of the rows of an exported samples table.
    static std::vector<int> Indices(const QByteArray& csv) {
        std::vector<int> out;
        const QList<QByteArray> lines = csv.split('\n');
        for (qsizetype i = 2; i < lines.size(); ++i) {
            if (!lines[i].isEmpty()) {
                out.push_back(lines[i].split(',')[0].toInt());
            }
        }
        return out;
    }
};

TEST_F(ExportCommandsTest, TheVisibleRangeFollowsADragZoomAndAScroll) {
    ShowRecord();
    CQMView& view = frame->view();
    prompts.fileAnswers = {Path("whole.csv")};
    prompts.fieldAnswers = {{1, 0}};
    frame->RunCommand(cmd::kExportSamplesCsv);
    const std::vector<int> whole = Indices(ReadAll(Path("whole.csv")));
    ASSERT_EQ(whole.size(), 2000u) << "unzoomed, the visible range is the record";

    // A drag over the middle of the plot, as a user makes it.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseMove(&view, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(500, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(500, 400));
    ASSERT_TRUE(view.model().state().zoom.zoomed);
    (void)view.grab();
    prompts.fileAnswers = {Path("zoomed.csv")};
    prompts.fieldAnswers = {{1, 0}};
    frame->RunCommand(cmd::kExportSamplesCsv);
    const std::vector<int> zoomed = Indices(ReadAll(Path("zoomed.csv")));
    ASSERT_FALSE(zoomed.empty());
    EXPECT_LT(zoomed.size(), 700u) << "a third of the plot's width or less";
    EXPECT_GT(zoomed.front(), 100);
    EXPECT_LT(zoomed.back(), 1900);
    for (std::size_t i = 1; i < zoomed.size(); ++i) {
        ASSERT_EQ(zoomed[i], zoomed[i - 1] + 1) << "one run of samples";
    }
    // Every sample the plot draws, and none it leaves out.
    const std::optional<VisibleSamples> shown = view.ShownSamples();
    ASSERT_TRUE(shown);
    EXPECT_EQ(zoomed.front(), shown->first);
    EXPECT_EQ(zoomed.back(), shown->last);

    // A scroll moves the range with the view.
    view.horizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    (void)view.grab();
    prompts.fileAnswers = {Path("scrolled.csv")};
    prompts.fieldAnswers = {{1, 0}};
    frame->RunCommand(cmd::kExportSamplesCsv);
    const std::vector<int> scrolled = Indices(ReadAll(Path("scrolled.csv")));
    ASSERT_FALSE(scrolled.empty());
    EXPECT_NE(scrolled.front(), zoomed.front());
    EXPECT_NEAR(static_cast<double>(scrolled.size()), static_cast<double>(zoomed.size()), 3.0);

    // The whole record stays a choice.
    prompts.fileAnswers = {Path("all.csv")};
    prompts.fieldAnswers = {{0, 1}};
    frame->RunCommand(cmd::kExportSamplesCsv);
    const QByteArray all = ReadAll(Path("all.csv"));
    EXPECT_EQ(Indices(all).size(), 2000u);
    EXPECT_TRUE(all.startsWith("# units=m/s2 ")) << "the unit chosen in the dialog";
}

TEST_F(ExportCommandsTest, DialogsProposeTheDocumentsNameInTheLastFolderWithTheirFields) {
    ShowRecord();
    QDir(dir.path()).mkdir("out");
    prompts.fileAnswers = {Path("out/first.svg"), Path("out/second.png")};
    prompts.fieldAnswers = {{1}, {300, 200, 1, 0}};
    frame->RunCommand(cmd::kExportGraphSvg);
    frame->RunCommand(cmd::kExportGraphPng);
    ASSERT_EQ(prompts.log.size(), 2u);
    const FileDialogRequest& svg = prompts.log[0].request;
    const FileDialogRequest& png = prompts.log[1].request;
    // A record from no file is named after the time, as Save names it.
    EXPECT_TRUE(svg.initialName.endsWith(".svg")) << svg.initialName.toStdString();
    EXPECT_EQ(png.directory, Path("out")) << "the folder of the last export";
    EXPECT_EQ(QImage(Path("out/second.png")).size(), QSize(600, 400)) << "300x200 at 2x";
    ASSERT_EQ(prompts.fieldsShown.size(), 2u);
    EXPECT_EQ(prompts.fieldsShown[1][3].value, 1) << "the white band as last chosen";
    EXPECT_EQ(prompts.fieldsShown[1][0].value, frame->view().width());

    // A document opened from a file gives its name.
    const QString doc = Path("bench run.Quiver");
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(WriteDocument(MakeRecord(500, Smooth), 500));
    f.close();
    ASSERT_TRUE(frame->documents().OpenDocumentDirect(doc));
    // The Analysis window's legend names it too, once the Open is over.
    frame->RunCommand(cmd::kAnalysisWindow);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->analysisWindow().documentName(), "bench run");
    prompts.fileAnswers = {QString()};
    frame->RunCommand(cmd::kExportSamplesCsv);
    EXPECT_EQ(prompts.log.back().request.initialName, "bench run.csv");
    EXPECT_EQ(prompts.log.back().request.directory, Path("out"));
    prompts.fileAnswers = {QString()};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    EXPECT_EQ(prompts.log.back().request.initialName, "bench run-spectrum.csv")
        << "not the samples table's name";

    frame->RequestClose();
    const QByteArray settings = ReadAll(SettingsPath());
    EXPECT_TRUE(settings.contains("Folder=" + QFile::encodeName(Path("out"))))
        << settings.toStdString();
    EXPECT_TRUE(settings.contains("WhiteBand=0")) << settings.toStdString();
}

TEST_F(ExportCommandsTest, PicturesLeaveOutThePointersReadout) {
    ShowRecord();
    CQMView& view = frame->view();
    prompts.fileAnswers = {Path("before.png"), Path("hovered.png")};
    prompts.fieldAnswers = {{800, 600, 0, 0}, {800, 600, 0, 0}};
    frame->RunCommand(cmd::kExportGraphPng);
    const PlotRect p = view.model().state().plot();
    QTest::mouseMove(&view, QPoint((p.left + p.right) / 2, (p.top + p.bottom) / 2));
    ASSERT_TRUE(view.model().state().readout.cursorShown);
    ASSERT_FALSE(view.model().state().readout.lines[0].empty()) << "the view shows a readout";
    frame->RunCommand(cmd::kExportGraphPng);
    const QImage before(Path("before.png"));
    const QImage hovered(Path("hovered.png"));
    ASSERT_EQ(before.size(), QSize(800, 600));
    EXPECT_EQ(before, hovered) << "the readout and the cursor line are not in the picture";
    EXPECT_EQ(hovered.pixelColor(100, 30), QColor(Qt::black))
        << "the graph alone: no empty band where the summary bar sits in the window";
    int readoutText = 0;
    for (int y = p.bottom + 70; y < std::min(600, p.bottom + 100); ++y) {
        for (int x = 0; x < 800; ++x) {
            readoutText += (hovered.pixel(x, y) & 0xffffff) == 0x00c8c8 ? 1 : 0;
        }
    }
    EXPECT_EQ(readoutText, 0);
}

TEST_F(ExportCommandsTest, TheSpectrumIsWhatTheOpenAnalysisWindowShows) {
    ShowRecord();
    prompts.fileAnswers = {Path("default.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    EXPECT_TRUE(ReadAll(Path("default.csv")).startsWith("# units=g kind=amplitude window=hann "));

    CAnalysisWindow& analysis = frame->analysisWindow();
    analysis.show();
    analysis.windowBox().setCurrentIndex(2); // flat top
    analysis.unitsBox().setCurrentIndex(1);  // m/s2
    prompts.fileAnswers = {Path("shown.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    EXPECT_TRUE(
        ReadAll(Path("shown.csv")).startsWith("# units=m/s2 kind=amplitude window=flattop "))
        << ReadAll(Path("shown.csv")).left(80).toStdString();
    EXPECT_EQ(prompts.fieldsShown.back()[0].value, 1) << "the window's unit first";
    analysis.showBox().setCurrentIndex(1); // the density
    prompts.fileAnswers = {Path("density.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    EXPECT_TRUE(ReadAll(Path("density.csv")).startsWith("# units=(m/s2)^2/Hz kind=psd "))
        << ReadAll(Path("density.csv")).left(80).toStdString();
    analysis.showBox().setCurrentIndex(0);

    // With a reference in the window, its spectrum joins the table on the same
    // bins: the record compared with itself gives the same columns twice.
    const QString self = Path("self.Quiver");
    {
        QFile f(self);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WriteDocument(frame->doc().record(), 2000));
    }
    prompts.fileAnswers = {self};
    ASSERT_TRUE(analysis.ChooseReference());
    ASSERT_NE(analysis.referenceRecord(), nullptr);
    prompts.fileAnswers = {Path("compared.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    const QList<QByteArray> rows = ReadAll(Path("compared.csv")).split('\n');
    ASSERT_GT(rows.size(), 3);
    EXPECT_TRUE(rows[0].contains("reference=self.Quiver")) << rows[0].toStdString();
    EXPECT_EQ(rows[1], "frequency_hz,x,y,z,reference_x,reference_y,reference_z");
    const QList<QByteArray> cells = rows[2].split(',');
    ASSERT_EQ(cells.size(), 7);
    EXPECT_EQ(cells.mid(1, 3), cells.mid(4, 3));
    analysis.hide();
    prompts.fileAnswers = {Path("closed.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    EXPECT_TRUE(ReadAll(Path("closed.csv")).startsWith("# units=m/s2 kind=amplitude window=hann "))
        << ReadAll(Path("closed.csv")).left(100).toStdString();
}

// With "Visible range only" the table is the spectrum of the samples the
// window analysed, and says which.
TEST_F(ExportCommandsTest, TheSpectrumOfTheVisibleRangeIsTheWindows) {
    ShowRecord();
    CAnalysisWindow& analysis = frame->analysisWindow();
    analysis.show();
    analysis.visibleRangeBox().setChecked(true);
    CQMView& view = frame->view();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(200, 250));
    QTest::mouseMove(&view, QPoint(400, 300));
    QTest::mouseMove(&view, QPoint(650, 400));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(650, 400));
    (void)view.grab();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !analysis.refreshing() && analysis.ShownRange() &&
               analysis.runner().outcome() != nullptr;
    }));
    const SampleRun range = *analysis.ShownRange();
    const AnalysisResult& shown = analysis.runner().outcome()->result;
    ASSERT_LT(shown.samples, 2000u);
    ASSERT_EQ(shown.samples, range.size());

    prompts.fileAnswers = {Path("visible.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    const QList<QByteArray> rows = ReadAll(Path("visible.csv")).split('\n');
    ASSERT_GT(rows.size(), 3);
    EXPECT_TRUE(rows[0].contains(
        QStringLiteral(" range=%1,%2 ").arg(range.first).arg(range.last).toLatin1()))
        << rows[0].toStdString();
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), shown.frequencyHz.size() + 3);
    for (const std::size_t bin : {std::size_t{1}, shown.frequencyHz.size() / 2}) {
        SCOPED_TRACE(bin);
        EXPECT_NEAR(rows[2 + bin].split(',')[1].toDouble(), shown.amplitude[0][bin],
                    1e-12 + 1e-9 * shown.amplitude[0][bin]);
    }
}

// A repeated spectral reading's captures, the latest the record: the table
// holds what the Analysis window draws, the average since its Reset and the
// peak hold, and says so; a record of captures states no overlap.
TEST_F(ExportCommandsTest, TheSpectrumOfCapturesIsTheAverageAndPeakHoldTheWindowShows) {
    frame->show();
    CQMDoc& doc = frame->doc();
    const double levels[] = {400, 1200, 800};
    for (int c = 0; c < 3; ++c) {
        MeasurementRecord burst = MakeRecord(0, {2026, 12, 24, 10, 0, 0}, {});
        for (int i = 0; i < 256; ++i) {
            const double v = levels[c] * std::sin(2 * std::numbers::pi * 32 * i / 256.0);
            burst.readings.push_back({static_cast<std::int16_t>(4 * std::lround(v / 4)), 0, 1000});
            burst.samples.push_back(SampleOfReading(burst.readings.back()));
        }
        burst.header.sampleCount = 256;
        doc.AppendCapture({burst.header, 1'000'000 + 2000 * c, burst.samples, burst.readings});
        doc.ReplaceRecord(burst);
    }
    CAnalysisWindow& analysis = frame->analysisWindow();
    analysis.show();
    analysis.averageBox().setChecked(true);
    analysis.peakHoldBox().setChecked(true);
    const BurstSpectra average = analysis.bursts().Average();
    const BurstSpectra hold = analysis.bursts().PeakHold();

    prompts.fileAnswers = {Path("captures.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    const QList<QByteArray> rows = ReadAll(Path("captures.csv")).split('\n');
    ASSERT_GT(rows.size(), 2 + 32);
    EXPECT_EQ(rows[0], "# units=g kind=amplitude window=hann segment=256 overlap=0 averaged=3 "
                       "view=average_since_reset peak_hold=3 source=readings");
    EXPECT_EQ(rows[1], "frequency_hz,x,y,z,peak_hold_x,peak_hold_y,peak_hold_z");
    const QList<QByteArray> at32 = rows[2 + 32].split(',');
    ASSERT_EQ(at32.size(), 7);
    EXPECT_EQ(at32[0], "32");
    EXPECT_NEAR(at32[1].toDouble(), average.amplitude[0][32], 1e-12) << "not the latest";
    EXPECT_NEAR(at32[4].toDouble(), hold.amplitude[0][32], 1e-12);
    EXPECT_NEAR(at32[4].toDouble(), 1.2, 0.012);

    // A reference's columns are the reference's own spectrum, not this
    // record's average.
    const QString latestCapture = Path("latest.Quiver");
    {
        QFile f(latestCapture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(WriteDocument(doc.record(), 256));
    }
    prompts.fileAnswers = {latestCapture};
    ASSERT_TRUE(analysis.ChooseReference());
    prompts.fileAnswers = {Path("compared.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    const QList<QByteArray> compared = ReadAll(Path("compared.csv")).split('\n');
    ASSERT_GT(compared.size(), 2 + 32);
    const QList<QByteArray> both = compared[2 + 32].split(',');
    ASSERT_EQ(both.size(), 10) << compared[1].toStdString();
    EXPECT_EQ(both[1], at32[1]);
    EXPECT_NEAR(both[7].toDouble(), 0.8, 0.008) << "the reference's one capture";
    analysis.ClearReference();

    // Without the average and the peak hold: the latest capture alone, as drawn.
    analysis.averageBox().setChecked(false);
    analysis.peakHoldBox().setChecked(false);
    prompts.fileAnswers = {Path("latest.csv")};
    frame->RunCommand(cmd::kExportSpectrumCsv);
    const QList<QByteArray> latest = ReadAll(Path("latest.csv")).split('\n');
    ASSERT_GT(latest.size(), 2 + 32);
    EXPECT_EQ(latest[0], "# units=g kind=amplitude window=hann segment=256 overlap=0 averaged=1 "
                         "source=readings");
    EXPECT_NEAR(latest[2 + 32].split(',')[1].toDouble(), 0.8, 0.008);
}

} // namespace
} // namespace quiver::test
