#pragma once
// The graph painter's pixels and lines: lines clipped to a box the rasteriser
// can take, single pixels and dotted lines written straight into the image
// or drawn through the painter. Internal to graph/GraphPainter.cpp; inline,
// as they are called for every piece and pixel drawn.
#include "graph/Pixel.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quiver {

// One pixel: written straight into the image when there is one, else a 1x1
// rectangle through the painter (vector output, images at a pixel ratio).
struct PixelSink {
    QImage* img = nullptr;
    QPainter* p = nullptr;
    int w = 0;
    int h = 0;
    // A picture's dotted lines go into one path, drawn dashed at once.
    QPainterPath* dots = nullptr;
};

namespace painter_detail {

// Lines are clipped to a generous box first, so that the rasteriser never sees
// coordinates beyond its fixed-point range (deep zooms reach the int limits).
inline constexpr double kClip = 4194304.0;

// Cuts the line to the box; false when none of it is inside.
inline bool ClipLine(double& x0, double& y0, double& x1, double& y1) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + kClip, kClip - x0, y0 + kClip, kClip - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0.0) {
            if (q[k] < 0.0) {
                return false;
            }
        } else {
            const double r = q[k] / p[k];
            if (p[k] < 0.0) {
                t0 = std::max(t0, r);
            } else {
                t1 = std::min(t1, r);
            }
        }
    }
    if (t0 > t1) {
        return false;
    }
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    const double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    return true;
}

// The same piece into a path (a picture's channel): clipped as Line clips it.
inline void LineInto(QPainterPath& path, int x0, int y0, int x1, int y1) {
    double a = x0, b = y0, c = x1, d = y1;
    const bool inside =
        std::abs(a) < kClip && std::abs(b) < kClip && std::abs(c) < kClip && std::abs(d) < kClip;
    if (inside || ClipLine(a, b, c, d)) {
        if (path.elementCount() == 0 || path.currentPosition() != QPointF(a, b)) {
            path.moveTo(a, b);
        }
        path.lineTo(c, d);
    }
}

// A piece of a line through the painter, clipped.
inline void Line(QPainter& p, int x0, int y0, int x1, int y1) {
    const bool inside =
        std::abs(static_cast<double>(x0)) < kClip && std::abs(static_cast<double>(x1)) < kClip &&
        std::abs(static_cast<double>(y0)) < kClip && std::abs(static_cast<double>(y1)) < kClip;
    if (inside) {
        p.drawLine(x0, y0, x1, y1);
        return;
    }
    double a = x0, b = y0, c = x1, d = y1;
    if (ClipLine(a, b, c, d)) {
        p.drawLine(Pix(a), Pix(b), Pix(c), Pix(d));
    }
}

inline void SetPixel(const PixelSink& to, std::int64_t x, std::int64_t y, QRgb c) {
    if (x < 0 || y < 0 || x >= to.w || y >= to.h) {
        return;
    }
    if (to.img != nullptr) {
        reinterpret_cast<QRgb*>(to.img->scanLine(static_cast<int>(y)))[x] = c;
    } else {
        to.p->fillRect(QRect(static_cast<int>(x), static_cast<int>(y), 1, 1), QColor(c));
    }
}

// Dotted 1-px lines: every other pixel, starting with the first.
inline void DottedLine(const PixelSink& to, int x0, int y0, int x1, int y1, QRgb c) {
    if (to.dots != nullptr && (y0 == y1 || x0 == x1)) {
        // Through the pixel centres, from the first dot to just past the last,
        // so that a dash of 1 and a gap of 1 lands on every other pixel.
        const int ex = std::max(x0, x1) - std::min(x0, x1);
        const int ey = std::max(y0, y1) - std::min(y0, y1);
        const double last = 2.0 * ((y0 == y1 ? ex : ey) / 2) + 1.0;
        const double sx = std::min(x0, x1);
        const double sy = std::min(y0, y1);
        if (y0 == y1) {
            to.dots->moveTo(sx, sy + 0.5);
            to.dots->lineTo(sx + last, sy + 0.5);
        } else {
            to.dots->moveTo(sx + 0.5, sy);
            to.dots->lineTo(sx + 0.5, sy + last);
        }
        return;
    }
    if (y0 == y1) {
        for (std::int64_t x = std::min(x0, x1); x <= std::max(x0, x1); x += 2) {
            SetPixel(to, x, y0, c);
        }
    } else if (x0 == x1) {
        for (std::int64_t y = std::min(y0, y1); y <= std::max(y0, y1); y += 2) {
            SetPixel(to, x0, y, c);
        }
    }
}

} // namespace painter_detail
} // namespace quiver
