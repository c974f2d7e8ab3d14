#pragma once
// The graph model's state between paints, in its parts: the layout of the last
// paint, the scales, the zoom, the scroll position, the visible points, the
// zoom drag, the cursor readout, the last marks and the live window.
#include "graph/GraphLayout.h"

#include <QPoint>

#include <array>
#include <string>
#include <vector>

namespace quiver {

// The horizontal step and the tick values of the vertical axis.
struct AxisScale {
    // Tick values of the whole-record graph and of the zoomed graph, bottom
    // (index 0) to top (index 10).
    std::array<double, 11> baseTicks{};
    std::array<double, 11> zoomTicks{};
    double pendingStep = 0.0; // pixels per point of the last layout computation
    double xStep = 0.0;       // pixels per point in use
    double savedStep = 1.0;   // xStep as the last paint drew the data: decides decimation

    const std::array<double, 11>& Ticks(bool zoomed) const {
        return zoomed ? zoomTicks : baseTicks;
    }
};

// The zoom rectangle in pixels, clamped to the plot: the corner where the drag
// began (x1, y1) and the one where it ended (x2, y2); ordered (x1 <= x2,
// y1 <= y2) once a drag was wide enough to be tried.
struct ZoomRectangle {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
};

struct ZoomState {
    bool zoomed = false;     // the zoom ticks and slot 1 of the pixel tables are in use
    bool fullView = true;    // every layout recomputes the whole-record coordinates
    bool applyZoom = true;   // a paint derives the zoom ticks and x from the rectangle
    bool scrollReady = true; // cleared by a zoom: the next paint finds the scroll ranges
    ZoomRectangle rect;
    // The lowest zoom tick and the one above it, truncated to 0.001; the zoom
    // ticks step from the first by their difference.
    double tickLow = 0.0;
    double tickNext = 0.0;
};

struct ScrollState {
    // Points the data are moved right: the displayed x of a point is its stored
    // x plus shift * xStep.
    int shift = 0;
    // The shift at which the left plot edge shows the first point of the
    // range; found once after each zoom.
    int anchor = 0;
    // Vertical offset in tick steps of the unzoomed and of the zoomed graph
    // (only the zoomed one moves the ticks).
    std::array<int, 2> verticalOffset{};
    int verticalRange = 0;  // the vertical range in tick steps
    int verticalMiddle = 0; // the middle tick's distance from the bottom, in steps
    int horizontalMax = 0;
    int horizontalPos = 0; // anchor - shift + 1
    bool horizontalEnabled = false;
    bool verticalEnabled = false;
    bool verticalUsed = false; // a vertical action since the last live append
};

// Relative points (1 is the first of the displayed range) of the first and the
// last point the last paint could show.
struct VisibleRange {
    int first = 0;
    int last = 0;
};

// The zoom drag with its rubber band.
struct DragState {
    bool active = false;   // the button is down
    bool moved = false;    // the pointer moved while the button is down
    bool clickOnly = true; // no rubber band drawn yet: a release zooms nothing
    QPoint start;          // the rubber band's corners
    QPoint last;
};

// The cursor line and the readout band under the plot.
struct CursorReadout {
    int cursorX = 0;
    bool cursorShown = false;
    bool enabled = false;             // from the end of a paint until a zoom reset
    int point = 0;                    // the 0-based point under the cursor
    std::array<std::string, 5> lines; // kept so that every paint draws them again
    int valueOffset = 100;            // of the channel values from the first line
};

// Where each channel's last marks were drawn, kept across paints: circles, and
// single pixels of decimated drawing.
struct LastMarks {
    std::array<int, 4> circle{};
    std::array<int, 4> pixel{};
};

// The points a live reading spans across the plot, grown as it fills up.
struct LiveWindow {
    bool reading = false;
    std::vector<int> sizes{100};
    int index = 0;
    bool grown = false; // the window has just grown
};

struct GraphState {
    GraphLayout layout;    // of the last paint or live append; layout.plot is the plot
    PlotRect previousPlot; // the plot at the end of the previous paint or full layout
    AxisScale scale;
    ZoomState zoom;
    ScrollState scroll;
    VisibleRange visible;
    DragState drag;
    CursorReadout readout;
    LastMarks marks;
    LiveWindow live;

    const PlotRect& plot() const { return layout.plot; }
};

} // namespace quiver
