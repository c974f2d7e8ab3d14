// Zoom, scroll and readout arithmetic of the graph model.
#include "support/GraphTestSupport.h"

#include "graph/Pixel.h"

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

const QSize kSize(800, 600);

struct Fixture {
    CQMDoc doc;
    std::unique_ptr<CGraphModel> model;
    RecordingHost host;

    explicit Fixture(MeasurementRecord r) {
        doc.ReplaceRecord(std::move(r));
        model = std::make_unique<CGraphModel>(doc.record(), doc.display());
        model->SetHost(&host);
        Paint();
    }
    QImage Paint() { return PaintModel(*model, kSize); }
    void Drag(QPoint a, QPoint b) {
        model->MousePress(a.x(), a.y());
        model->MouseMove(b.x(), b.y());
        model->MouseRelease(b.x(), b.y());
    }
    const GraphState& st() const { return model->state(); }
};

TEST(Zoom, CornersInEitherOrderGiveTheSameZoom) {
    Fixture a(MakeRecord(1000, Smooth));
    Fixture b(MakeRecord(1000, Smooth));
    a.Drag({300, 250}, {500, 400});
    b.Drag({500, 400}, {300, 250});
    ASSERT_TRUE(a.st().zoom.zoomed);
    ASSERT_TRUE(b.st().zoom.zoomed);
    EXPECT_EQ(a.Paint(), b.Paint());
    EXPECT_EQ(a.st().scale.zoomTicks, b.st().scale.zoomTicks);
    EXPECT_DOUBLE_EQ(a.st().scale.xStep, b.st().scale.xStep);
}

TEST(Zoom, ClicksAndNarrowOrFlatDragsChangeNothing) {
    Fixture f(MakeRecord(1000, Smooth));
    f.model->MousePress(300, 300);
    f.model->MouseRelease(300, 300); // no move: a click
    EXPECT_FALSE(f.st().zoom.zoomed);
    f.Drag({300, 250}, {303, 400}); // 3 px wide
    EXPECT_FALSE(f.st().zoom.zoomed);
    // One pixel high: the tenth of it is below 0.001 g on a 40 g range.
    f.doc.mutableDisplay().yLow = -20.0;
    f.doc.mutableDisplay().yHigh = 20.0;
    f.Paint();
    f.Drag({300, 300}, {500, 300});
    EXPECT_FALSE(f.st().zoom.zoomed);
    EXPECT_FALSE(f.st().zoom.applyZoom);
}

TEST(Zoom, TicksAreTruncatedToAThousandth) {
    Fixture f(MakeRecord(1000, Smooth));
    f.doc.mutableDisplay().yLow = 1.0;
    f.doc.mutableDisplay().yHigh = 3.5;
    f.Paint();
    const PlotRect p = f.st().plot(); // 225..490
    // The lower edge at y = 393 gives 1 + 97 * 2.5 / 265 = 1.91509... g.
    f.Drag({200, 300}, {600, 393});
    ASSERT_TRUE(f.st().zoom.zoomed);
    f.Paint();
    const double a = (p.bottom - 393.0) * 2.5 / (p.bottom - p.top) + 1.0;
    EXPECT_DOUBLE_EQ(f.st().scale.zoomTicks[0], std::trunc(a * 1000) * 0.001);
    EXPECT_EQ(f.model->lastFrame().yLabels[0], "1.915");
}

TEST(Zoom, SecondZoomBuildsOnTheFirstAndZoomOutReturnsToTheWhole) {
    Fixture f(MakeRecord(2000, Smooth));
    const QImage whole = f.Paint();
    f.Drag({200, 240}, {600, 480});
    f.Paint();
    const double firstStep = f.st().scale.xStep;
    const auto firstTicks = f.st().scale.zoomTicks;
    f.Drag({300, 300}, {500, 400});
    f.Paint();
    EXPECT_GT(f.st().scale.xStep, firstStep); // more pixels per point
    EXPECT_GT(f.st().scale.zoomTicks[0], firstTicks[0]);
    EXPECT_LT(f.st().scale.zoomTicks[10], firstTicks[10]);
    f.model->ResetZoom();
    EXPECT_FALSE(f.st().zoom.zoomed);
    EXPECT_FALSE(f.st().scroll.horizontalEnabled);
    EXPECT_EQ(f.Paint(), whole);
}

TEST(Readout, MidpointChoosesTheLeftPoint) {
    Fixture f(MakeRecord(6, Smooth)); // 590 / 5 = 118 px per point
    ASSERT_DOUBLE_EQ(f.st().scale.xStep, 118.0);
    const int F = f.st().plot().left;
    struct Case {
        int x;
        int point;
    } cases[] = {{F, 0}, {F + 58, 0}, {F + 59, 0}, {F + 60, 1}, {F + 118, 1}, {F + 590, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(f.model->ReadoutPoint(c.x), c.point) << "x " << c.x;
    }
}

TEST(Readout, TextsOfTimeAndFrequencyGraphs) {
    Fixture f(MakeRecord(6, [](int i) { return Sample{0.5 * i, -1.25, 2.0, 3.75}; }));
    ASSERT_TRUE(f.model->FormatReadout(2));
    const auto& l = f.st().readout.lines;
    EXPECT_EQ(l[0].rfind("Data Point No.:3    Time: ", 0), 0u) << l[0];
    EXPECT_EQ(l[1], "X:1.00");
    EXPECT_EQ(l[2], "Y:-1.25");
    EXPECT_EQ(l[4], "Vector Sum:3.75");
    EXPECT_FALSE(f.model->FormatReadout(6));
    EXPECT_FALSE(f.model->FormatReadout(-1));

    MeasurementRecord r = MakeRecord(512, Smooth);
    r.header.rateCode = 0;
    Fixture s(std::move(r));
    s.doc.mutableDisplay().frequencyView = true;
    s.doc.Refresh();
    s.model->OnNewRecord();
    ASSERT_TRUE(s.model->FormatReadout(10));
    EXPECT_EQ(s.st().readout.lines[0].substr(0, 38), "Data Point No.:11      Frequency:10.00");
    EXPECT_TRUE(s.st().readout.lines[4].empty());
}

TEST(Scroll, HorizontalActionsMoveByPointsAndPages) {
    Fixture f(MakeRecord(1000, Smooth));
    f.Drag({400, 250}, {500, 450}); // about a sixth of the record
    f.Paint();
    ASSERT_TRUE(f.st().scroll.horizontalEnabled);
    const int anchor = f.st().scroll.anchor;
    const int T = 1000;
    const int d = Pix(590 / f.st().scale.xStep) + 1;
    auto P = [&] { return f.st().scroll.anchor - f.st().scroll.shift + 1; };
    EXPECT_EQ(f.st().scroll.horizontalPos, anchor + 1);
    struct Step {
        ScrollAction action;
        int thumb;
        std::function<int(int)> want; // from the position before
    } steps[] = {
        {ScrollAction::LineRight, 0, [](int p) { return p + 1; }},
        {ScrollAction::LineLeft, 0, [](int p) { return p - 1; }},
        {ScrollAction::PageRight, 0, [d](int p) { return p + d; }},
        {ScrollAction::PageLeft, 0, [d](int p) { return p - d; }},
        {ScrollAction::Thumb, 3, [](int) { return 3; }},
        {ScrollAction::PageLeft, 0, [](int) { return 0; }},   // d >= P: to the start
        {ScrollAction::LineLeft, 0, [](int p) { return p; }}, // needs P >= 1: stays at 0
        {ScrollAction::Thumb, T - 2, [&](int) { return T - 2; }},
        {ScrollAction::PageRight, 0, [&](int) { return T; }}, // near the end: to T
        {ScrollAction::LineRight, 0, [&](int) { return T; }}, // at T: stays
    };
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const int before = P();
        f.model->HScroll(steps[k].action, steps[k].thumb, 0);
        const int want = steps[k].want(before);
        EXPECT_EQ(P(), want) << "step " << k;
        EXPECT_EQ(f.st().scroll.horizontalPos, P()) << "step " << k;
    }
}

TEST(Scroll, ThumbFollowsThePointerBeyond32767Points) {
    Fixture f(MakeRecord(40000, Smooth));
    f.Drag({300, 250}, {400, 450});
    f.Paint();
    const auto [F, H, J, K] = f.st().plot();
    auto P = [&] { return f.st().scroll.anchor - f.st().scroll.shift + 1; };
    struct Case {
        int x;
        int want;
    } cases[] = {
        {F + 10, 0},     {F + 30, 0},    {F + 30 + (H - F - 60) / 2, 20000},
        {H - 30, 40000}, {H - 5, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        f.model->HScroll(ScrollAction::Thumb, 123 /* ignored */, c.x);
        EXPECT_EQ(P(), c.want) << "pointer " << c.x;
    }
}

TEST(Scroll, VerticalActionsShiftTheZoomTicksByWholeSteps) {
    Fixture f(MakeRecord(1000, Smooth));
    f.Drag({300, 250}, {500, 450});
    f.Paint();
    const auto ticks = f.st().scale.zoomTicks;
    const double step = ticks[1] - ticks[0];
    f.model->VScroll(ScrollAction::LineLeft, 0);
    EXPECT_TRUE(f.st().scroll.verticalUsed);
    f.Paint();
    EXPECT_NEAR(f.st().scale.zoomTicks[0], ticks[0] + step, 1e-9);
    f.model->VScroll(ScrollAction::LineRight, 0);
    f.model->VScroll(ScrollAction::LineRight, 0);
    f.Paint();
    EXPECT_NEAR(f.st().scale.zoomTicks[0], ticks[0] - step, 1e-9);
    const int R = f.st().scroll.verticalRange, M = f.st().scroll.verticalMiddle;
    f.model->VScroll(ScrollAction::Thumb, 4);
    EXPECT_EQ(f.st().scroll.verticalOffset[1], R - M - 4 + 1);
    EXPECT_EQ(f.model->vScrollPos(), 4);
}

TEST(Scroll, VerticalLineAndPageActionsStopAtTheEnds) {
    Fixture f(MakeRecord(1000, Smooth));
    f.Drag({300, 300}, {500, 340}); // a flat rectangle: many tick steps in the range
    f.Paint();
    const int R = f.st().scroll.verticalRange, M = f.st().scroll.verticalMiddle;
    ASSERT_GT(R, 25) << "the zoom must leave room for page steps";
    auto Q = [&] { return R - M - f.st().scroll.verticalOffset[1] + 1; };
    struct Step {
        ScrollAction action;
        int thumb;
        std::function<int(int)> want; // position from the position before
    } steps[] = {
        {ScrollAction::Thumb, 15, [](int) { return 15; }},
        {ScrollAction::PageLeft, 0, [](int q) { return q - 10; }},  // up
        {ScrollAction::PageLeft, 0, [](int) { return 0; }},         // at most 10 left: to 0
        {ScrollAction::LineLeft, 0, [](int q) { return q; }},       // at 0: stays
        {ScrollAction::LineRight, 0, [](int q) { return q + 1; }},  // down
        {ScrollAction::PageRight, 0, [](int q) { return q + 10; }}, // down a page
        {ScrollAction::Thumb, R - 5, [&](int) { return R - 5; }},
        {ScrollAction::PageRight, 0, [&](int) { return R; }},  // near the end: to R
        {ScrollAction::LineRight, 0, [](int q) { return q; }}, // at R: stays
        {ScrollAction::LineLeft, 0, [](int q) { return q - 1; }},
    };
    for (std::size_t k = 0; k < std::size(steps); ++k) {
        const int before = Q();
        f.model->VScroll(steps[k].action, steps[k].thumb);
        EXPECT_EQ(Q(), steps[k].want(before)) << "step " << k;
        EXPECT_EQ(f.model->vScrollPos(), Q()) << "step " << k;
    }
}

// A crafted Motion Detection record: the longest interval (16,383 hours) and
// positions at the 32-bit extremes. Zooms, every scroll action to both ends
// and the paints after them stay defined (the sanitizer build checks the
// conversions and the integer arithmetic), the readout too, and no time label
// shows a wrapped negative millisecond count.
TEST(Scroll, MotionDetectionAtThe32BitExtremesStaysDefined) {
    MeasurementRecord r =
        MakeMotionRecord({INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX});
    r.header.rateCode = (16383 << 2) | 3;
    Fixture f(std::move(r));
    auto labelsSound = [&](const char* when) {
        for (const AxisTick& t : f.model->lastFrame().ticks.ticks) {
            EXPECT_EQ(t.upper.find(" -"), std::string::npos) << when << ": " << t.upper;
        }
    };
    labelsSound("whole record");
    const ScrollAction actions[] = {ScrollAction::LineRight, ScrollAction::LineLeft,
                                    ScrollAction::PageRight, ScrollAction::PageLeft};
    for (const auto& [a, b] : {std::pair{QPoint(240, 250), QPoint(250, 450)},
                               std::pair{QPoint(780, 250), QPoint(790, 450)},
                               std::pair{QPoint(300, 240), QPoint(700, 480)}}) {
        f.Drag(a, b);
        f.Paint();
        labelsSound("zoomed");
        for (const int thumb : {0, INT32_MAX, INT32_MIN}) {
            for (const ScrollAction action : actions) {
                f.model->HScroll(action, 0, 0);
                f.model->VScroll(action, 0);
                f.Paint();
            }
            f.model->HScroll(ScrollAction::Thumb, thumb, 0);
            f.model->VScroll(ScrollAction::Thumb, thumb);
            f.Paint();
            labelsSound("scrolled");
            f.model->MouseMove(450, 350); // the readout of the point under the cursor
        }
    }
}

TEST(DragWatch, LeavingThePlotRegionCancelsTheDrag) {
    Fixture f(MakeRecord(1000, Smooth));
    f.model->MousePress(300, 300);
    f.model->MouseMove(400, 350);
    EXPECT_TRUE(f.st().drag.active);
    f.model->OnDragTimer(QPoint(400, 350), kSize); // still inside
    EXPECT_TRUE(f.st().drag.active);
    f.model->OnDragTimer(QPoint(790, 350), kSize); // right edge
    EXPECT_FALSE(f.st().drag.active);
    EXPECT_TRUE(f.st().drag.clickOnly);
    f.model->MouseRelease(400, 350);
    EXPECT_FALSE(f.st().zoom.zoomed);
}

} // namespace
} // namespace quiver::test
