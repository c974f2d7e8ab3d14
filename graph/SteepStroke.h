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
// The direction a piece is drawn in does not matter.
#include <QImage>
#include <QPainter>

namespace quiver {

// Fills the piece (x0, y0)-(x1, y1) in `color` into `image`, the device `p`
// paints on, as p.drawLine would with the pen it holds. False, with nothing
// written, for the pieces and painter states it leaves to QPainter: a column
// step of more than one, fewer than two rows with a step, ends outside the
// image, a pen other than a solid one-pixel opaque `color`, clipping, a
// transform, antialiasing, another composition mode or format.
bool FillSteepStroke(QPainter& p, QImage& image, int x0, int y0, int x1, int y1, QRgb color);

// On by default; off draws every piece with QPainter (reference pictures, benches).
void SetSteepStrokeFill(bool on);
bool SteepStrokeFill();

} // namespace quiver
