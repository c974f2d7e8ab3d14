#pragma once
// Where every element of the graph view sits for a client rectangle and a
// summary strip height. Rectangles are QRect(left, top, width, height) in
// integer pixels; the plot is also given as its four edges.
#include <QPoint>
#include <QRect>

namespace quiver {

// The plot's edges, in the order F, H, J, K of the layout formulas (so that
// `const auto [F, H, J, K] = plot;` reads them).
struct PlotRect {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    friend bool operator==(const PlotRect&, const PlotRect&) = default;
};

struct GraphLayout {
    int left = 0, top = 0, right = 0, bottom = 0; // the client rectangle l, t, r, b
    int summaryHeight = 0;                        // of the summary strip, S
    PlotRect plot;
    // The frame as edges: left l + 20, top J - 8, right r - 20, bottom K + 55
    // (J and K the plot's top and bottom).
    int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    QRect summary;              // (0, 0, r, S)
    QRect graphArea;            // l, t + S to r, b
    QRect frame;                // the frame edges as a rectangle
    QRect plotBackground;       // (F - 5, J, H - F + 10, K - J)
    QRect hScroll;              // (F, K + 35, H - F, 20)
    QRect vScroll;              // (l + 20, J, 20, K - J)
    QRect toolBar;              // (l + 20, J - 45, frame width, 40)
    QRect readout;              // (F, K + 75, H - F, 23)
    QPoint caption;             // top-left of the vertical caption
    bool hScrollVisible = true; // hidden while H - F < 1

    // What the paint fills after the data, so that nothing drawn past the plot
    // shows: the frame colour around the plot inside the frame, black outside
    // the frame, white above it on a printed picture.
    QRect marginBelowPlot;   // (frame left, K + 1, frame width, 54), when J < K
    QRect marginAbovePlot;   // (frame left, J - 10, frame width, 10), when J < K
    QRect marginLeftOfPlot;  // from the vertical bar's right to F - 5, J - 10 to K + 9
    QRect marginRightOfPlot; // from H + 5 to the frame's right, J - 10 to K + 9
    QRect bandAboveFrame;    // (frame left, J - 20, frame width, 15): the toolbar's foot
    QRect aboveFrame;        // black from the top to J - 8
    QRect belowFrame;        // black from K + 55 to the bottom
    QRect leftOfFrame;       // black left of the frame, below the summary strip
    QRect rightOfFrame;      // black right of the frame, below the summary strip
    QRect printerBlank;      // white on a printed picture: the top to J - 20
    // The white border 10 pixels inside the graph area (its four lines join
    // the corners of this rectangle).
    QRect border;

    // The vertical labels end at yLabelEnd, at 5 pixels a character: right
    // aligned in the space between the frame's left and the ticks.
    int yLabelEnd = 0; // frame left + 90
    static constexpr int kLabelCharWidth = 5;
    int YLabelX(int characters) const { return yLabelEnd - kLabelCharWidth * characters; }
    // Top of label i (0 at the bottom K, 10 at the top J), 8 pixels above its line.
    int YLabelTop(int i) const { return plot.bottom - ((plot.bottom - plot.top) * i) / 10 - 8; }
    // Line i of the ten horizontal divisions (0 at the top J, 10 at the bottom K).
    double GridY(int i) const { return (plot.bottom - plot.top) / 10.0 * i + plot.top; }
};

GraphLayout ComputeGraphLayout(int l, int t, int r, int b, int summaryHeight);

// Start screen of a client rectangle of the given size at (l, t).
struct StartScreenLayout {
    QPoint picture;       // top-left of the 400 x 372 picture
    QPoint emblem;        // top-left of the 150 x 49 emblem
    bool moveBar = false; // the command bar moves only when the height is above 600
    QRect bar;            // where it moves to
};
StartScreenLayout ComputeStartScreen(int l, int t, int width, int height);

// The geometry of the children at a resize to w x h (before the next paint
// places them exactly).
struct ResizeLayout {
    QRect summary, hScroll, vScroll, bar;
    bool moveBar = false;
};
ResizeLayout ComputeResizeLayout(int w, int h, int summaryHeight);

} // namespace quiver
