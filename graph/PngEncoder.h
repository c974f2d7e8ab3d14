#pragma once
// A PNG writer for the graph's pictures: 8-bit RGB, each row filtered by the
// row above ("Up", which suits the graph's flat areas and vertical strokes),
// one fast deflate stream made of bands of 64 rows compressed at once on the
// usable processors (base/ParallelPieces.h); the bands are cut by the height
// alone, so the file is the same on any number of processors. The pixels are
// those of the image; the bytes differ from QImageWriter's, which tries every
// row filter of the format on every row and so spends most of a picture's
// encoding time choosing. Opaque images only (Format_RGB32); anything else is
// written by QImageWriter.
#include <QIODevice>
#include <QImage>

namespace quiver {

// Writes `image` as a PNG to `out`; false when the image is null or a write
// fails. `level` is zlib's compression level.
bool WritePng(QIODevice& out, const QImage& image, int level = 1);

} // namespace quiver
