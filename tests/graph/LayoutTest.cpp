#include "graph/GraphLayout.h"
#include "graph/GraphModel.h"
#include "graph/Pixel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quiver {
namespace {

TEST(Layout, EightHundredBySixHundredWithSummary) {
    const GraphLayout g = ComputeGraphLayout(0, 0, 800, 600, 155);
    EXPECT_EQ(g.plot, (PlotRect{130, 720, 225, 490}));
    EXPECT_EQ(g.frameLeft, 20);
    EXPECT_EQ(g.frameRight, 780);
    EXPECT_EQ(g.frameTop, 217);
    EXPECT_EQ(g.frameBottom, 545);
    EXPECT_EQ(g.hScroll, QRect(130, 525, 590, 20));
    EXPECT_EQ(g.vScroll, QRect(20, 225, 20, 265));
    EXPECT_EQ(g.toolBar, QRect(20, 180, 760, 40));
    EXPECT_EQ(g.readout, QRect(130, 565, 590, 23));
    EXPECT_EQ(g.caption, QPoint(40, 225 + 26 * 4));
    EXPECT_TRUE(g.hScrollVisible);
    EXPECT_FALSE(ComputeGraphLayout(0, 0, 210, 600, 155).hScrollVisible);
}

// What the paint fills over the data and where it writes the labels, against
// the plot (130, 720, 225, 490) and the frame (20 to 780, 217 to 545).
TEST(Layout, PaintRectanglesAroundThePlot) {
    const GraphLayout g = ComputeGraphLayout(0, 0, 800, 600, 155);
    EXPECT_EQ(g.marginBelowPlot, QRect(20, 491, 760, 54)) << "K + 1 to the frame's bottom";
    EXPECT_EQ(g.marginAbovePlot, QRect(20, 215, 760, 10));
    EXPECT_EQ(g.marginLeftOfPlot, QRect(40, 215, 85, 284)) << "the vertical bar's right to F - 5";
    EXPECT_EQ(g.marginRightOfPlot, QRect(725, 215, 55, 284));
    EXPECT_EQ(g.bandAboveFrame, QRect(20, 205, 760, 15));
    EXPECT_EQ(g.aboveFrame, QRect(0, 0, 800, 217));
    EXPECT_EQ(g.belowFrame, QRect(QPoint(0, 545), QPoint(799, 599)));
    EXPECT_EQ(g.leftOfFrame, QRect(QPoint(0, 155), QPoint(19, 599)));
    EXPECT_EQ(g.rightOfFrame, QRect(QPoint(780, 155), QPoint(799, 599)));
    EXPECT_EQ(g.printerBlank, QRect(0, 0, 800, 205));
    EXPECT_EQ(g.border.topLeft(), QPoint(10, 165));
    EXPECT_EQ(g.border.bottomRight(), QPoint(790, 590));
    EXPECT_EQ(g.YLabelX(6), 80) << "\"-4.000\" ends 110 pixels in";
    EXPECT_EQ(g.YLabelTop(0), 482);
    EXPECT_EQ(g.YLabelTop(10), 217);
    EXPECT_DOUBLE_EQ(g.GridY(5), 357.5);
}

TEST(Layout, StartScreenPlacement) {
    struct Case {
        int w, h;
        QPoint picture;
        bool moveBar;
    } cases[] = {
        {800, 600, {260, 114}, false}, // centred would be 200: too far left
        {921, 600, {260, 114}, false},
        {922, 600, {261, 114}, false}, // from 922 on it is centred
        {1200, 601, {400, 114}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const StartScreenLayout s = ComputeStartScreen(0, 0, c.w, c.h);
        EXPECT_EQ(s.picture, c.picture) << c.w << "x" << c.h;
        EXPECT_EQ(s.emblem, QPoint(0, 10));
        EXPECT_EQ(s.moveBar, c.moveBar) << c.w << "x" << c.h;
    }
    EXPECT_EQ(ComputeStartScreen(0, 0, 800, 700).bar, QRect(0, 160, 233, 380));
}

TEST(Pixel, TruncatesTowardZeroAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int want;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {std::nan(""), 0},
        {inf, std::numeric_limits<int>::max()},
        {-inf, std::numeric_limits<int>::min()},
        {1e300, std::numeric_limits<int>::max()},
        {-1e300, std::numeric_limits<int>::min()},
        {2147483646.7, 2147483646},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Pix(c.v), c.want) << c.v;
    }
}

TEST(Ticks, SpacingIsTheSmallestCountReachingAnEighth) {
    struct Case {
        double step;
        int width;
        int want;
    } cases[] = {
        {59.0, 590, 2},     // 73.75 px wanted
        {73.75, 590, 1},    // exactly an eighth
        {0.059, 590, 1250}, // 10 000 points
        {1000.0, 590, 1},   // never below 1
        {0.0, 590, 1},      // a degenerate step ends the walk at once
        {std::nan(""), 590, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(CGraphModel::TickSpacing(c.step, c.width), c.want) << c.step;
    }
}

TEST(LiveWindow, GrowsToElevenTwelfthsOfTheWidth) {
    const int grown = CGraphModel::GrownWindow(100, 590);
    EXPECT_TRUE(grown == 109 || grown == 108) << grown;
    // A plot without width still makes room for the next point.
    EXPECT_EQ(CGraphModel::GrownWindow(100, 0), 101);
}

} // namespace
} // namespace quiver
