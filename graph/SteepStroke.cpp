#include "graph/SteepStroke.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

namespace quiver {

namespace {

std::atomic<bool> g_enabled{true};

// How far an end may lie beyond the image, in rows, for the fill to take it.
constexpr int kReach = 65536;

// The column of the bottom row `y1` of the piece (x0, y0)-(x0 + 1, y1) cut at
// the top of the image: the start moves to the row above it in floating point,
// then the rasteriser steps in 26.6 and 16.16 fixed point with half-row caps;
// -1 where a row above the bottom one would leave the left column.
int ClippedBottomColumn(int x0, int y0, int y1) {
    constexpr double kTop = -1.0;
    double rx1 = x0, ry1 = y0;
    const double rx2 = x0 + 1.0, ry2 = y1;
    rx1 += (rx2 - rx1) / (ry2 - ry1) * (kTop - ry1);
    ry1 = kTop;
    const int fx1 = static_cast<int>(rx1 * 64.0), fy1 = static_cast<int>(ry1 * 64.0);
    const int fx2 = static_cast<int>(rx2 * 64.0), fy2 = static_cast<int>(ry2 * 64.0);
    const long long xinc = (static_cast<long long>(fx2 - fx1) * 65536) / (fy2 - fy1);
    const int capTop = fy1 - 32;
    long long x = static_cast<long long>(fx1) * 1024 - (xinc >> 1);
    const int first = (capTop + 32) >> 6;
    x += (static_cast<long long>(first) * 64 + (xinc > 0 ? 32 : 0) - capTop) * xinc >> 6;
    x += static_cast<long long>(y1 - first) * xinc;
    // Every row above the bottom one stays in the left column.
    return (x - xinc) >> 16 == x0 ? static_cast<int>(x >> 16) : -1;
}

} // namespace

bool PlainStrokePainter(const QPainter& p, const QImage& image, QRgb color) {
    const QPen& pen = p.pen();
    return image.format() == QImage::Format_RGB32 && qAlpha(color) == 255 &&
           pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 &&
           pen.brush().style() == Qt::SolidPattern && pen.color().rgba() == color &&
           !p.hasClipping() && p.transform().isIdentity() && p.opacity() == 1.0 &&
           !p.testRenderHint(QPainter::Antialiasing) &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

void SetSteepStrokeFill(bool on) {
    g_enabled = on;
}

bool SteepStrokeFill() {
    return g_enabled;
}

bool SteepStrokeSpans(int x0, int y0, int x1, int y1, QSize size, StrokeSpan (&spans)[2],
                      int& count) {
    count = 0;
    const int dx = x1 - x0;
    if (dx < -1 || dx > 1) {
        return false;
    }
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int rows = y1 - y0;
    const int h = size.height();
    if ((dx != 0 && rows < 2) || std::min(x0, x1) < 0 || std::max(x0, x1) >= size.width() ||
        y0 < -kReach || y1 >= h + kReach) {
        return false;
    }
    const auto add = [&](int x, int from, int to) {
        from = std::max(from, 0);
        to = std::min(to, h - 1);
        if (from <= to) {
            spans[count++] = StrokeSpan{x, from, to};
        }
    };
    if (x0 == x1) {
        add(x0, y0, y1);
    } else if (x1 < x0) {
        add(x0, y0, y0);
        add(x1, y0 + 1, y1);
    } else if (y0 >= 0 || y1 < 0) {
        const long long slope = 65536 / rows;
        const bool lastRight = slope * (2 * rows + 1) / 2 >= 65536;
        add(x0, y0, y1 - 1);
        add(lastRight ? x1 : x0, y1, y1);
    } else {
        const int last = ClippedBottomColumn(x0, y0, y1);
        if (last != x0 && last != x1) {
            return false;
        }
        add(x0, y0, y1 - 1);
        add(last, y1, y1);
    }
    return true;
}

bool FillSteepStroke(QPainter& p, QImage& image, int x0, int y0, int x1, int y1, QRgb color) {
    if (!g_enabled) {
        return false;
    }
    if (std::min(y0, y1) < 0 || std::max(y0, y1) >= image.height()) {
        return false;
    }
    StrokeSpan spans[2];
    int count = 0;
    if (!SteepStrokeSpans(x0, y0, x1, y1, image.size(), spans, count) ||
        !PlainStrokePainter(p, image, color)) {
        return false;
    }
    auto* const bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    for (int k = 0; k < count; ++k) {
        QRgb* at = bits + spans[k].top * stride + spans[k].x;
        for (int y = spans[k].top; y <= spans[k].bottom; ++y, at += stride) {
            *at = color;
        }
    }
    return true;
}

// ---------------------------------------------------------------- batch

void CStrokeBatch::Begin(QImage* image, QRgb color) {
    Flush();
    image_ = image;
    color_ = color;
    const auto w = static_cast<std::size_t>(image->width());
    if (top_.size() != w) {
        top_.assign(w, INT_MAX);
        bottom_.assign(w, INT_MIN);
    }
    minX_ = image->width();
    maxX_ = -1;
}

void CStrokeBatch::WriteColumn(int x, int top, int bottom) {
    const qsizetype stride = image_->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* at = reinterpret_cast<QRgb*>(image_->bits()) + top * stride + x;
    for (int y = top; y <= bottom; ++y, at += stride) {
        *at = color_;
    }
}

void CStrokeBatch::Add(const StrokeSpan& s) {
    const auto c = static_cast<std::size_t>(s.x);
    int& top = top_[c];
    int& bottom = bottom_[c];
    if (top > bottom) {
        top = s.top;
        bottom = s.bottom;
        minX_ = std::min(minX_, s.x);
        maxX_ = std::max(maxX_, s.x);
    } else if (s.top <= bottom + 1 && s.bottom + 1 >= top) {
        top = std::min(top, s.top);
        bottom = std::max(bottom, s.bottom);
    } else if (s.bottom - s.top <= bottom - top) {
        WriteColumn(s.x, s.top, s.bottom);
    } else {
        WriteColumn(s.x, top, bottom);
        top = s.top;
        bottom = s.bottom;
    }
}

void CStrokeBatch::Flush() {
    if (image_ == nullptr || minX_ > maxX_) {
        return;
    }
    // Tiles of 16 columns (a cache line of pixels), each written row by row
    // over the rows its columns' spans reach.
    constexpr int kTile = 16;
    const qsizetype stride = image_->bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* const bits = reinterpret_cast<QRgb*>(image_->bits());
    const QRgb color = color_;
    const int width = image_->width();
    for (int t0 = minX_ - minX_ % kTile; t0 <= maxX_; t0 += kTile) {
        const int n = std::min(kTile, width - t0);
        // Copies the compiler knows apart from the image, so the rows vectorise.
        int tops[kTile], bottoms[kTile];
        int from = INT_MAX, to = INT_MIN, fullFrom = INT_MIN, fullTo = INT_MAX;
        for (int c = 0; c < kTile; ++c) {
            tops[c] = c < n ? top_[static_cast<std::size_t>(t0 + c)] : INT_MAX;
            bottoms[c] = c < n ? bottom_[static_cast<std::size_t>(t0 + c)] : INT_MIN;
            from = std::min(from, tops[c]);
            to = std::max(to, bottoms[c]);
            fullFrom = std::max(fullFrom, tops[c]);
            fullTo = std::min(fullTo, bottoms[c]);
        }
        for (int y = from; y <= to; ++y) {
            QRgb* const row = bits + y * stride + t0;
            if (y >= fullFrom && y <= fullTo) {
                // Every column of the tile holds this row.
                std::fill_n(row, kTile, color);
            } else if (n == kTile) {
                for (int c = 0; c < kTile; ++c) {
                    const QRgb in = 0u - static_cast<QRgb>((tops[c] <= y) & (y <= bottoms[c]));
                    row[c] = (row[c] & ~in) | (color & in);
                }
            } else {
                for (int c = 0; c < n; ++c) {
                    if (tops[c] <= y && y <= bottoms[c]) {
                        row[c] = color;
                    }
                }
            }
        }
    }
    std::fill(top_.begin() + minX_, top_.begin() + maxX_ + 1, INT_MAX);
    std::fill(bottom_.begin() + minX_, bottom_.begin() + maxX_ + 1, INT_MIN);
    minX_ = width;
    maxX_ = -1;
}

void CStrokeBatch::End() {
    Flush();
    image_ = nullptr;
}

} // namespace quiver
