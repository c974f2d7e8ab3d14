// The graph view as a widget, driven offscreen with Qt Test events.
#include "support/GraphTestSupport.h"

#include "base/Colors.h"

#include "reports/GraphPagePainter.h"
#include "ui/common/ImageToolBar.h"
#include "ui/graph/QMView.h"
#include "ui/graph/StartBar.h"
#include "ui/graph/SummaryDlg.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

struct ViewFixture {
    CQMDoc doc;
    Settings settings;
    CQMView view{doc, settings};

    explicit ViewFixture(QSize size = QSize(800, 600)) {
        view.resize(size);
        view.show();
    }
    void Load(MeasurementRecord r) {
        doc.ReplaceRecord(std::move(r));
        (void)view.grab();
        view.ResetZoom();
        (void)view.grab();
    }
    QImage Shot() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    const GraphState& st() const { return view.model().state(); }
};

TEST(ViewWidget, StartScreenBarMovesOnlyAboveSixHundredPixels) {
    ViewFixture at600;
    (void)at600.view.grab();
    ASSERT_NE(at600.view.startBar(), nullptr);
    EXPECT_EQ(at600.view.startBar()->pos(), QPoint(0, 0));
    ViewFixture at700(QSize(800, 700));
    (void)at700.view.grab();
    ASSERT_NE(at700.view.startBar(), nullptr);
    EXPECT_EQ(at700.view.startBar()->geometry(), QRect(0, 160, 233, 380));
    QSignalSpy download(&at700.view, &CQMView::downloadRequested);
    QTest::mouseClick(at700.view.startBar()->button(1), Qt::LeftButton);
    EXPECT_EQ(download.count(), 1);
}

TEST(ViewWidget, FirstMeasurementReplacesTheStartScreen) {
    ViewFixture f;
    (void)f.view.grab();
    f.doc.ReplaceRecord(MakeRecord(500, Smooth));
    (void)f.view.grab();
    EXPECT_EQ(f.view.startBar(), nullptr);
    EXPECT_TRUE(f.view.graphToolBar()->isVisible());
    EXPECT_TRUE(f.view.horizontalBar()->isVisible());
    EXPECT_FALSE(f.view.horizontalBar()->isEnabled());
    EXPECT_TRUE(f.view.timer(GraphTimer::FirstZoomReset).isActive())
        << "the first zoom reset is deferred";
    f.view.OnFirstResetTimer();
    EXPECT_FALSE(f.view.timer(GraphTimer::FirstZoomReset).isActive());
    ASSERT_NE(f.view.summaryBar(), nullptr);
    EXPECT_EQ(f.view.summaryBar()->geometry(), QRect(0, 0, 800, 155));
}

TEST(ViewWidget, DragZoomsAndZoomOutButtonReturns) {
    ViewFixture f;
    f.Load(MakeRecord(2000, Smooth));
    const QImage barBeforeZoom = f.view.horizontalBar()->grab().toImage();
    QTest::mousePress(&f.view, Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseMove(&f.view, QPoint(400, 300));
    QTest::mouseMove(&f.view, QPoint(500, 400));
    EXPECT_FALSE(f.st().drag.clickOnly) << "the rubber band is drawn";
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(500, 400));
    ASSERT_TRUE(f.st().zoom.zoomed);
    (void)f.view.grab();
    EXPECT_TRUE(f.view.horizontalBar()->isEnabled());
    EXPECT_TRUE(f.view.verticalBar()->isEnabled());
    // Line right through the bar itself.
    const int shift = f.st().scroll.shift;
    f.view.horizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(f.st().scroll.shift, shift - 1);
    EXPECT_EQ(f.view.horizontalBar()->value(), f.st().scroll.horizontalPos);
    // "ZoomOut" is the first button of the graph toolbar.
    CImageToolBar* bar = f.view.graphToolBar();
    auto* zoomOut = qobject_cast<QToolButton*>(bar->widgetForAction(bar->imageActions()[0]));
    ASSERT_NE(zoomOut, nullptr);
    EXPECT_EQ(zoomOut->toolTip(), "ZoomOut");
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_FALSE(f.st().zoom.zoomed);
    (void)f.view.grab();
    // Disabled again, the bars keep no thumb of the zoom: they look as before it.
    for (QScrollBar* b : {f.view.horizontalBar(), f.view.verticalBar()}) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->maximum(), 0);
        EXPECT_EQ(b->value(), 0);
    }
    EXPECT_EQ(f.view.horizontalBar()->grab().toImage(), barBeforeZoom);
}

// A click after a zoom changes nothing: the next repaint (here one click on
// the scroll arrow) shows the zoomed picture moved by one step, not a zoom
// derived anew from the click's press point.
TEST(ViewWidget, ClickAfterAZoomKeepsTheZoom) {
    auto zoomThenArrow = [](bool clickFirst) {
        ViewFixture f;
        f.Load(MakeRecord(2000, Noisy));
        QTest::mousePress(&f.view, Qt::LeftButton, {}, QPoint(300, 250));
        QTest::mouseMove(&f.view, QPoint(400, 300));
        QTest::mouseMove(&f.view, QPoint(500, 400));
        QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(500, 400));
        (void)f.view.grab();
        if (clickFirst) {
            QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(650, 200));
        }
        QScrollBar* bar = f.view.horizontalBar();
        const int before = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
        EXPECT_EQ(bar->value(), before + 1) << "the right arrow steps once";
        return f.Shot();
    };
    const QImage clicked = zoomThenArrow(true);
    const QImage plain = zoomThenArrow(false);
    EXPECT_EQ(clicked, plain);
}

// Widening the window while zoomed: the curves still reach the plot's right
// edge, and the readout at that edge names the point drawn there.
TEST(ViewWidget, ResizeWhileZoomedKeepsTheCurvesToTheRightEdge) {
    ViewFixture f;
    f.Load(MakeRecord(2000, Smooth));
    QTest::mousePress(&f.view, Qt::LeftButton, {}, QPoint(300, 250));
    QTest::mouseMove(&f.view, QPoint(400, 300));
    QTest::mouseMove(&f.view, QPoint(500, 400));
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(500, 400));
    (void)f.view.grab();
    for (const QSize size : {QSize(1100, 600), QSize(900, 700)}) {
        f.view.resize(size);
        f.view.OnResizeTimer();
        const QImage img = f.Shot();
        const PlotRect p = f.view.layout().plot;
        const QRgb x = ColorOf(f.settings.colors.index[kColorX]);
        int right = -1;
        for (int px = p.left; px <= p.right; ++px) {
            for (int py = p.top; py <= p.bottom; ++py) {
                if (img.pixel(px, py) == x) {
                    right = px;
                    break;
                }
            }
        }
        EXPECT_GE(right, p.right - 2) << size.width() << " x " << size.height();
        const int last = f.st().visible.last;
        const int atEdge = f.view.model().ReadoutPoint(p.right);
        EXPECT_NEAR(atEdge, f.doc.display().firstIndex + last - 2, 2)
            << size.width() << " x " << size.height();
    }
}

TEST(ViewWidget, DragWatchCancelsADragThatLeavesThePlotRegion) {
    ViewFixture f;
    f.Load(MakeRecord(2000, Smooth));
    QTest::mousePress(&f.view, Qt::LeftButton, {}, QPoint(300, 250));
    EXPECT_TRUE(f.view.timer(GraphTimer::DragWatch).isActive());
    QTest::mouseMove(&f.view, QPoint(500, 400));
    f.view.OnDragTimer(); // inside: the drag goes on
    EXPECT_TRUE(f.st().drag.active);
    QTest::mouseMove(&f.view, QPoint(795, 400));
    f.view.OnDragTimer();
    EXPECT_FALSE(f.st().drag.active);
    EXPECT_FALSE(f.view.timer(GraphTimer::DragWatch).isActive());
    QTest::mouseRelease(&f.view, Qt::LeftButton, {}, QPoint(795, 400));
    EXPECT_FALSE(f.st().zoom.zoomed);
}

TEST(ViewWidget, CursorLineInvertsPixelsAndTheReadoutFollows) {
    ViewFixture f;
    f.Load(MakeRecord(6, Smooth));
    const QImage before = f.Shot();
    const PlotRect p = f.st().plot();
    const int x = p.left + 59; // the midpoint of the first two points
    QTest::mouseMove(&f.view, QPoint(x, (p.top + p.bottom) / 2));
    ASSERT_TRUE(f.st().readout.cursorShown);
    EXPECT_EQ(f.st().readout.point, 0);
    EXPECT_EQ(f.st().readout.lines[0].rfind("Data Point No.:1    Time: ", 0), 0u);
    const QImage with = f.Shot();
    int inverted = 0;
    for (int y = p.top; y <= p.bottom; ++y) {
        if ((with.pixel(x, y) & 0xffffff) == (~before.pixel(x, y) & 0xffffff)) {
            ++inverted;
        }
    }
    EXPECT_GE(inverted, (p.bottom - p.top) / 2 - 1) << "a dotted line of inverted pixels";
    const QRect band(p.left - 80, p.bottom + 75, 400, 23);
    EXPECT_EQ(CountColor(before, band, qRgb(0, 200, 200)), 0);
    EXPECT_GT(CountColor(with, band, qRgb(0, 200, 200)), 20) << "the readout's first line";
    // The cursor watch removes the line once the pointer has left the band.
    EXPECT_TRUE(f.view.timer(GraphTimer::CursorWatch).isActive());
    f.view.OnCursorTimer();
    EXPECT_TRUE(f.st().readout.cursorShown) << "still over the plot";
    QTest::mouseMove(&f.view, QPoint(x, p.bottom + 10));
    f.view.OnCursorTimer();
    EXPECT_FALSE(f.st().readout.cursorShown);
    EXPECT_FALSE(f.view.timer(GraphTimer::CursorWatch).isActive());
}

// The four value texts of the readout at the view's width: in their places
// where they fit (1400); packed 10 px apart, ending 20 px before the right
// edge and starting after the first line, where the vector sum would be cut
// off (800).
TEST(ViewWidget, ReadoutValuesFitTheBand) {
    for (const int width : {800, 1400}) {
        ViewFixture f(QSize(width, 600));
        f.Load(MakeRecord(6, [](int) { return Sample{-12.25, 10.5, -11.75, 19.5}; }));
        const PlotRect p = f.st().plot();
        // Sent as an event: the offscreen screen is 800 pixels wide, and a
        // pointer moved beyond it would stop at its edge.
        const QPointF at(p.left + 59, (p.top + p.bottom) / 2);
        QMouseEvent move(QEvent::MouseMove, at, f.view.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&f.view, &move);
        ASSERT_EQ(f.st().readout.lines[4], "Vector Sum:19.50");
        const QImage img = f.Shot();
        const QRect band(0, p.bottom + 75, width, 23);
        auto columns = [&](QRgb color) {
            int first = -1, last = -1;
            for (int x = band.left(); x <= band.right(); ++x) {
                for (int y = band.top(); y <= band.bottom(); ++y) {
                    if (img.pixel(x, y) == color) {
                        first = first < 0 ? x : first;
                        last = x;
                        break;
                    }
                }
            }
            return std::pair{first, last};
        };
        const int firstLineEnd = columns(qRgb(0, 200, 200)).second;
        int previousEnd = firstLineEnd;
        for (int ch = 0; ch < 4; ++ch) {
            const auto [from, to] =
                columns(ColorOf(f.settings.colors.index[static_cast<std::size_t>(kColorX + ch)]));
            ASSERT_GE(from, 0) << width << " channel " << ch;
            EXPECT_GT(from, previousEnd) << width << " channel " << ch;
            previousEnd = to;
        }
        EXPECT_LE(previousEnd, width - 20) << width << ": the vector sum is wholly shown";
        if (width == 1400) {
            EXPECT_NEAR(columns(ColorOf(f.settings.colors.index[kColorX])).first,
                        p.left + 100 + 250, 2)
                << "where it fits, in its place";
        }
    }
}

TEST(ViewWidget, DoubleClickMaximisesAndRestores) {
    ViewFixture f;
    f.Load(MakeRecord(100, Smooth));
    QSignalSpy spy(&f.view, &CQMView::maximizeGraphRequested);
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(f.view.summaryHeight(), 0);
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(spy.at(1).at(0).toBool());
    EXPECT_EQ(f.view.summaryHeight(), 155);
}

TEST(ViewWidget, GraphTypeCommandsSwitchTheSummaryStrip) {
    ViewFixture f;
    MeasurementRecord r = MakeRecord(512, Smooth);
    r.header.rateCode = 0;
    f.Load(std::move(r));
    f.view.ShowFrequencyDomain();
    EXPECT_TRUE(f.doc.display().frequencyView);
    EXPECT_EQ(f.view.summaryHeight(), 0);
    EXPECT_EQ(f.view.model().strip().heightDefault, 0);
    (void)f.view.grab();
    EXPECT_EQ(f.st().plot().top, 70);
    f.view.SetSummaryVisible(false);
    f.view.ShowTimeDomain();
    EXPECT_FALSE(f.doc.display().frequencyView);
    EXPECT_EQ(f.view.model().strip().heightDefault, 155);
    EXPECT_EQ(f.view.summaryHeight(), 0) << "the summary option is off";
    f.view.SetSummaryVisible(true);
    EXPECT_EQ(f.view.summaryHeight(), 155);
}

// The strip is the view's: it follows the graph type the document shows after
// changes the view did not ask for.
TEST(ViewWidget, SummaryStripFollowsTheDocumentsGraphType) {
    ViewFixture f;
    MeasurementRecord spectral = MakeRecord(512, Smooth);
    spectral.header.rateCode = 0;
    f.Load(spectral);
    f.view.ShowFrequencyDomain();
    ASSERT_EQ(f.view.summaryHeight(), 0);

    // A record without a spectrum ends the frequency view: the strip comes back.
    f.Load(MakeRecord(100, Smooth));
    EXPECT_FALSE(f.doc.display().frequencyView);
    EXPECT_EQ(f.view.summaryHeight(), 155);
    EXPECT_EQ(f.view.model().strip().heightDefault, 155);

    // Asking for the spectrum of such a record keeps the time domain and its strip.
    f.view.ShowFrequencyDomain();
    EXPECT_FALSE(f.doc.display().frequencyView);
    EXPECT_EQ(f.view.summaryHeight(), 155);

    // A live reading starts on the time domain's strip, even over a maximized graph.
    QTest::mouseDClick(&f.view, Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(f.view.summaryHeight(), 0);
    MeasurementHeader live = spectral.header;
    live.rateCode = 1000;
    live.sampleCount = 1;
    f.doc.BeginLiveReading(live, 1000, {0.0, 0.0, 1.0, 1.0}, 5);
    EXPECT_EQ(f.view.summaryHeight(), 155);

    // Hidden by the toggle, it stays hidden.
    f.view.SetSummaryVisible(false);
    f.doc.BeginLiveReading(live, 1000, {0.0, 0.0, 1.0, 1.0}, 5);
    EXPECT_EQ(f.view.summaryHeight(), 0);
    EXPECT_EQ(f.view.model().strip().heightDefault, 155);
}

TEST(ViewWidget, PrinterImageIsWhiteAboveTheFrameAndHasNoControls) {
    ViewFixture f;
    f.Load(MakeRecord(300, Smooth));
    const QImage img = f.view.RenderImage(QSize(800, 600), true);
    const PlotRect p = f.st().plot();
    EXPECT_EQ(CountColor(img, QRect(0, 0, 800, p.top - 20), qRgb(255, 255, 255)),
              800 * (p.top - 20));
    // No scroll bar drawn: its place keeps the frame colour.
    const QRect hs = f.st().layout.hScroll;
    EXPECT_EQ(CountColor(img, hs, f.view.model().buttonFace()), hs.width() * hs.height());
    // The printed report's graph page, adapted the way its callers do.
    GraphPageFunction page([&view = f.view] { return view.RenderImage(view.size(), true); });
    EXPECT_TRUE(page.RenderGraphImage().size() == f.view.size());
}

TEST(ViewWidget, LiveSamplesDrawTheNewestPieceWithoutARepaint) {
    ViewFixture f;
    // Values inside the first sample's range, so no piece crosses the edges.
    auto sample = [](int i) { return Sample{0.5 + 0.01 * (i % 7), 0.2, 0.3, 0.6}; };
    MeasurementRecord r = MakeRecord(1, sample);
    r.isRealTime = 1;
    f.view.StartLiveWindow();
    f.Load(std::move(r));
    for (int i = 1; i < 40; ++i) {
        f.doc.mutableRecord().samples.push_back(sample(i));
        f.doc.mutableDisplay().shownCount = f.doc.mutableDisplay().lastIndex = i + 1;
        emit f.doc.liveSampleAppended(i);
    }
    EXPECT_TRUE(f.st().live.reading);
    EXPECT_EQ(f.st().live.sizes[0], 100);
    const QImage live = f.Shot();
    const PlotRect p = f.st().plot();
    // The newest point, 39 steps of 590 / 99 from the left edge.
    const int x = p.left + static_cast<int>(39 * 590.0 / 99);
    EXPECT_GT(CountColor(live, QRect(x - 3, p.top, 7, p.bottom - p.top), qRgb(255, 0, 0)), 0);

    // A sample that widens the range (the live reading moves yHigh): the next
    // picture is drawn again on the new range.
    f.doc.mutableRecord().samples.push_back(Sample{9.0, 0.2, 0.3, 9.1});
    f.doc.mutableDisplay().shownCount = f.doc.mutableDisplay().lastIndex = 41;
    f.doc.mutableDisplay().yHigh = 10.1;
    emit f.doc.liveSampleAppended(40);
    (void)f.Shot();
    EXPECT_EQ(f.view.model().lastFrame().yLabels[10], "10.100");
}

} // namespace
} // namespace quiver::test
