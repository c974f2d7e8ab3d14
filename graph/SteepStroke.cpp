#include "graph/SteepStroke.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace quiver {

namespace {

std::atomic<bool> g_enabled{true};

bool PainterIsPlain(const QPainter& p, const QImage& image, QRgb color) {
    const QPen& pen = p.pen();
    return image.format() == QImage::Format_RGB32 && qAlpha(color) == 255 &&
           pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 &&
           pen.brush().style() == Qt::SolidPattern && pen.color().rgba() == color &&
           !p.hasClipping() && p.transform().isIdentity() && p.opacity() == 1.0 &&
           !p.testRenderHint(QPainter::Antialiasing) &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

void SetSteepStrokeFill(bool on) {
    g_enabled = on;
}

bool SteepStrokeFill() {
    return g_enabled;
}

bool FillSteepStroke(QPainter& p, QImage& image, int x0, int y0, int x1, int y1, QRgb color) {
    if (!g_enabled) {
        return false;
    }
    const int dx = x1 - x0;
    if (dx < -1 || dx > 1) {
        return false;
    }
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int rows = y1 - y0;
    if ((dx != 0 && rows < 2) || std::min(x0, x1) < 0 || std::max(x0, x1) >= image.width() ||
        y0 < 0 || y1 >= image.height() || !PainterIsPlain(p, image, color)) {
        return false;
    }
    auto* const bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    const auto column = [&](int x, int from, int to) {
        QRgb* at = bits + from * stride + x;
        for (int y = from; y <= to; ++y, at += stride) {
            *at = color;
        }
    };
    if (x0 == x1) {
        column(x0, y0, y1);
    } else if (x1 < x0) {
        column(x0, y0, y0);
        column(x1, y0 + 1, y1);
    } else {
        const long long slope = 65536 / rows;
        const bool lastRight = slope * (2 * rows + 1) / 2 >= 65536;
        column(x0, y0, y1 - 1);
        column(lastRight ? x1 : x0, y1, y1);
    }
    return true;
}

} // namespace quiver
