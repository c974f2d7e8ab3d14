#pragma once
// The pictures of the graph view, drawn in code: the 400 x 372 start picture,
// the 150 x 49 emblem, the vertical captions, the graph toolbar's button rows
// (597 x 28 normal: six 99-px images; 395 x 28 hot: three) and the start-screen
// command bar's button faces. Every row's bottom-left pixel is its transparent
// colour.
#include <QImage>
#include <QString>

namespace quiver {

const QImage& StartPictureImage();
const QImage& EmblemImage();
// 17 px wide, text reading upward: "XYZ Acceleration (g)" 134 px high, or
// "XYZ magnitude" 100 px high, on `background`.
QImage CaptionImage(bool frequency, QRgb background);
const QImage& GraphToolbarNormalImage();
const QImage& GraphToolbarHotImage();
// One start-screen button face with its text, `size` pixels.
QImage StartButtonImage(const QString& text, QSize size);

} // namespace quiver
