#pragma once
// Long vertical strokes written straight into the image. The decimated plot of
// a noisy record is tens of thousands of pieces that span many rows but move
// at most one column; handing each to QPainter costs most of a paint. These
// are filled here with exactly the pixels QPainter's one-pixel aliased pen
// gives them:
//  - a vertical piece fills its column from end to end;
//  - a piece from top right to bottom left puts its top row in the right
//    column and every other row in the left one;
//  - a piece from top left to bottom right puts every row but the bottom one
//    in the left column; the bottom row goes right only when the rasteriser's
//    16.16 fixed-point slope, trunc(65536 / rows), reaches the next column half
//    a row past the end (so long pieces often stay in one column).
// The direction a piece is drawn in does not matter. A piece that leaves the
// image above or below keeps the pixels of those rules inside it, except the
// bottom row of a top-left to bottom-right piece cut at the top: the
// rasteriser first moves the start to the row above the image (in floating
// point) and steps from there, which is followed here step for step.
#include <QImage>
#include <QPainter>

#include <vector>

namespace quiver {

// Fills the piece (x0, y0)-(x1, y1) in `color` into `image`, the device `p`
// paints on, as p.drawLine would with the pen it holds. False, with nothing
// written, for the pieces and painter states it leaves to QPainter: a column
// step of more than one, fewer than two rows with a step, ends outside the
// image, a pen other than a solid one-pixel opaque `color`, clipping, a
// transform, antialiasing, another composition mode or format.
bool FillSteepStroke(QPainter& p, QImage& image, int x0, int y0, int x1, int y1, QRgb color);

// Whether `p`, painting on `image` with the pen it holds, draws a piece in
// `color` as the fills here do.
bool PlainStrokePainter(const QPainter& p, const QImage& image, QRgb color);

// Rows `top` to `bottom` of column `x`.
struct StrokeSpan {
    int x = 0;
    int top = 0;
    int bottom = 0;
};

// The pixels QPainter gives the piece inside an image of `size`, as up to two
// column spans (`count` of them, none when the piece misses the image). False
// for the pieces left to QPainter: a column step of more than one, fewer than
// two rows with a step, a column outside the image, an end further than 65,536
// rows from it.
bool SteepStrokeSpans(int x0, int y0, int x1, int y1, QSize size, StrokeSpan (&spans)[2],
                      int& count);

// Spans of one colour gathered per column and written when flushed: the union
// of a column's spans is written once, row by row, however many pieces cross
// it. Only for runs of pieces of one colour with nothing else drawn between
// them, since the order they reach the image in changes.
class CStrokeBatch {
public:
    // Gathers for `image` (RGB32) in `color`; flushes what was gathered before.
    void Begin(QImage* image, QRgb color);
    void Add(const StrokeSpan& span);
    // Writes what was gathered; the batch stays on the same image and colour.
    void Flush();
    // Flushes and stops gathering.
    void End();
    bool active() const { return image_ != nullptr; }
    QRgb color() const { return color_; }

private:
    void WriteColumn(int x, int top, int bottom);

    QImage* image_ = nullptr;
    QRgb color_ = 0;
    // Per column the one span kept (top > bottom: none); a span apart from it
    // is written at once, the shorter of the two.
    std::vector<int> top_, bottom_;
    int minX_ = 0, maxX_ = -1;
};

// On by default; off draws every piece with QPainter (reference pictures, benches).
void SetSteepStrokeFill(bool on);
bool SteepStrokeFill();

} // namespace quiver
