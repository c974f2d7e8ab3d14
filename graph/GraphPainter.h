#pragma once
// Draws the graph from a prepared frame (graph/GraphFrame.h): the start screen,
// or the frame, grid, labels, the time- and frequency-domain plots with
// decimation and marks, the readout band and the caption. It reads the colours
// and the view options it is given and changes nothing but the image; what the
// drawing updates is handed back.
#include "base/Settings.h"
#include "graph/GraphFrame.h"
#include "graph/SteepStroke.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRect>

#include <array>
#include <optional>

class QPainter;

namespace quiver {

struct PixelSink;

// What a paint changed besides the image.
struct PaintResult {
    LastMarks marks;
    // Every paint draws the marks and switches the "Mark Points" option on.
    bool markPointsOn = false;
};

// What drawing the newest live piece changed besides the image.
struct LivePieceResult {
    LastMarks marks;
    // Around the pieces of the shown channels, 3 pixels wide; nothing when no
    // channel is shown.
    std::optional<QRect> touched;
};

// The font of the axis labels.
QFont LabelFont();

// Every how many ticks a time label is drawn on a crowded axis: the smallest
// m with m x `spacing` (pixels between ticks) at least the widest label plus
// 6 pixels; 1 where that holds already or the spacing is not a positive number.
int TickLabelEvery(double spacing, int widestLabel);

class CGraphPainter {
public:
    CGraphPainter(const GraphFrame& frame, const ColorSettings& colors, const ViewOptions& options);

    // The whole client area, the frame's size, into `img`.
    PaintResult Paint(QImage& img);
    // The same through any painter (an SVG generator, an image at a pixel
    // ratio) over the frame's size in logical pixels: the single-pixel dots
    // become 1x1 rectangles, everything else is drawn as into the image.
    PaintResult Paint(QPainter& p);
    // The newest piece of each shown channel of a live reading, from relative
    // point `a` to a + 1 (the record's points count - 2 and - 1), straight
    // into `img`; marks follow the "Mark Points" option.
    LivePieceResult DrawLivePiece(QImage& img, int a);

    // The readout band into `img`.
    static void DrawReadout(QImage& img, const ReadoutBand& band, const ColorSettings& colors);
    static void DrawReadout(QPainter& p, const ReadoutBand& band, const ColorSettings& colors);

private:
    bool ChannelOn(int ch) const;
    QRgb ChannelColor(int ch) const;
    int Channels() const { return frame_.frequency ? 3 : 4; }
    std::int64_t PointIndex(int relative) const { return frame_.firstIndex + relative - 2; }
    void DrawData(QPainter& p);
    void DrawPieces(QPainter& p);
    // The piece through the stroke fill or the batch; false when it is left to QPainter.
    bool FillStroke(QPainter& p, int x0, int y0, int x1, int y1, QRgb color);
    void DrawSinglePoint(QPainter& p);
    void DrawSegment(QPainter& p, int a, int ch, bool bucket, int b);
    void DrawTicks(QPainter& p, bool grid);
    void DrawStartScreen(QPainter& p);
    // `img` is the painter's image when it draws straight into one at one
    // device pixel per pixel, else null.
    PaintResult PaintWith(QPainter& p, QImage* img);
    PixelSink Sink(QPainter& p) const;
    // A picture's parts: the dotted lines gathered so far drawn as one dashed
    // path, the legend, the caption as text.
    void FlushDots(QPainter& p, QRgb color);
    void FlushChannelPaths(QPainter& p);
    void DrawLegend(QPainter& p, bool onWhite);
    void DrawCaptionText(QPainter& p);

    const GraphFrame& frame_;
    const ColorSettings& colors_;
    const ViewOptions& options_;
    bool marksOn_ = false;
    LastMarks marks_;
    QImage* target_ = nullptr;
    // Where a picture drawn through a painter gathers its dotted lines, and
    // each channel's pieces, circle marks and pixel marks.
    QPainterPath* dots_ = nullptr;
    struct ChannelPaths {
        QPainterPath strokes;
        QPainterPath marks;
        QPainterPath pixels;
    };
    std::array<ChannelPaths, 4>* channelPaths_ = nullptr;
    // The colour of the last solid fill: the cell background of label text.
    QRgb lastFill_ = 0;
    // The pen of the last piece drawn, so that a run of pieces of one channel
    // sets it once.
    QRgb penColor_ = 0;
    bool penValid_ = false;
    // While the decimated data is drawn, the pieces of one pen are gathered
    // and written when the pen changes, before a peak label and at the end.
    bool batching_ = false;
    bool plainPen_ = false;
    CStrokeBatch batch_;
};

} // namespace quiver
