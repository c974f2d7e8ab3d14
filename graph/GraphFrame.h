#pragma once
// What one paint draws, prepared by the graph model before any drawing at that
// paint's size: the layout, the x of the points, the tick positions and every
// label text, the readout texts. CGraphPainter draws from it and changes
// nothing but the image.
#include "graph/GraphLayout.h"
#include "graph/GraphState.h"
#include "graph/Pixel.h"
#include "graph/PixelTables.h"

#include <QRgb>
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quiver {

// The x of a Motion Detection record's points is laid out from a reference
// point: its x and its position.
struct MotionReference {
    double x = 0.0;
    std::int64_t pos = 0;
};

// How the relative points of the displayed range (1 is its first point) map to
// x pixels in one paint.
struct PointMapping {
    PlotRect plot;
    int slot = 0; // of the pixel tables: 1 while zoomed
    double xStep = 0.0;
    int scrollShift = 0;
    double firstX = 0.0;       // stored x of the range's first point
    double pointSpacing = 0.0; // stored distance of its first two points
    bool motion = false;       // x from the positions through `reference`
    MotionReference reference; // of the first visible point
    const std::vector<std::int32_t>* positions = nullptr;

    // Relative point i along the step (bucket: along the spacing of the first
    // two points instead).
    int PointX(int i, bool bucket) const {
        return Pix((scrollShift + i - 1) * (bucket ? pointSpacing : xStep) + firstX);
    }
    // A Motion Detection point of position q.
    int MotionX(std::int64_t q) const {
        return Pix(static_cast<double>(q + scrollShift - reference.pos) * xStep + reference.x);
    }
    // The position of 0-based point i; 0 outside the record.
    std::int64_t Position(std::int64_t i) const {
        if (positions != nullptr && i >= 0 && static_cast<std::size_t>(i) < positions->size()) {
            return (*positions)[static_cast<std::size_t>(i)];
        }
        return 0;
    }
};

// One tick of the horizontal axis, inside the plot.
struct AxisTick {
    int x = 0;
    bool labelled = false; // else only the tick line is drawn
    std::string upper;     // at K + 5: the time, or the bin number
    std::string lower;     // at K + 17: the date (time graph only)
};

struct AxisTicks {
    std::vector<AxisTick> ticks; // also where the vertical grid lines go
    double spacing = 0.0;        // pixels from one tick to the next
    // A record of one point (or of positions all 0) shows its start time under
    // the left end of the axis instead of tick labels.
    bool singlePoint = false;
    std::string startTime, startDate;
};

// The readout band's texts and where they go.
struct ReadoutBand {
    PlotRect plot;
    std::array<std::string, 5> lines;
    int valueOffset = 100;
    bool frequency = false; // no vector-sum text
    int clientRight = 0;    // r of the client rectangle
};

enum class FrameKind {
    StartScreen,
    Empty, // no point to show: nothing is drawn
    Graph,
};

// A picture for other programs (the SVG and PNG exports): the graph alone,
// laid out without the summary strip (whose widget it does not hold), no readout, the
// band above the plot black unless `whiteBand` (the printed page's white), a
// legend of the shown channels' colours in that band, the vertical caption as
// text, and the dotted grid as one dashed path.
struct PictureStyle {
    bool on = false;
    bool whiteBand = false;
};

struct GraphFrame {
    FrameKind kind = FrameKind::Empty;
    QSize size;
    bool forPrinter = false;
    PictureStyle picture;
    QRgb buttonFace = 0;
    bool frequency = false;
    GraphLayout layout;

    // The data: the range in 0-based terms through the relative points, the
    // pixel tables and where they map to.
    const IPixelTables* tables = nullptr;
    PointMapping map;
    int firstIndex = 1; // of the displayed range, 1-based
    int lastIndex = 0;
    VisibleRange visible;
    double savedStep = 1.0; // decides decimation
    LastMarks marks;        // as the previous drawing left them
    // The spectral peak's label, drawn at the ends of the pieces of its channel
    // that meet the peak bin (frequency graph only).
    int peakChannel = -1;
    std::int64_t peakIndex = -1;
    std::string peakLabel;

    std::array<std::string, 11> yLabels; // bottom to top
    AxisTicks ticks;
    ReadoutBand readout;
};

// The samples (0-based, inclusive) whose points a graph frame draws inside
// its plot, whatever made the range (a drag zoom, a scroll, the axis setup);
// first > last when it draws none, and nothing when the frame is not a graph.
struct VisibleSamples {
    std::int64_t first = 0;
    std::int64_t last = -1;
};
std::optional<VisibleSamples> VisibleSamplesOf(const GraphFrame& frame);

} // namespace quiver
