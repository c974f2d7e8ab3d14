#pragma once
// Where every element of the graph view sits for a client rectangle and a
// summary strip height. Rectangles are QRect(left, top, width, height) in
// integer pixels; the plot is also given as its four edges F, H, J, K.
#include <QPoint>
#include <QRect>

namespace quiver {

struct PlotRect {
    int F = 0; // left
    int H = 0; // right
    int J = 0; // top
    int K = 0; // bottom
    friend bool operator==(const PlotRect&, const PlotRect&) = default;
};

struct GraphLayout {
    int l = 0, t = 0, r = 0, b = 0; // client rectangle
    int S = 0;                      // summary strip height
    PlotRect plot;
    // The frame as edges: left l + 20, top J - 8, right r - 20, bottom K + 55.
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
