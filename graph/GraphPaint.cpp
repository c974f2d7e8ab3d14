// The paint sequence of the graph model: frame, grid, labels, the time- and
// frequency-domain plots with decimation and marks, the start screen.
#include "graph/GraphModel.h"

#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/Summary.h"
#include "graph/GraphImages.h"
#include "graph/Pixel.h"
#include "graph/SteepStroke.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

// Lines are clipped to a generous box first, so that the rasteriser never sees
// coordinates beyond its fixed-point range (deep zooms reach the int limits).
constexpr double kClip = 4194304.0;

bool ClipLine(double& x0, double& y0, double& x1, double& y1) {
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

void Line(QPainter& p, int x0, int y0, int x1, int y1) {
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

void SetPixel(QImage& img, std::int64_t x, std::int64_t y, QRgb c) {
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) {
        reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)))[x] = c;
    }
}

// Dotted 1-px lines: every other pixel, starting with the first.
void DottedLine(QImage& img, int x0, int y0, int x1, int y1, QRgb c) {
    if (y0 == y1) {
        for (std::int64_t x = std::min(x0, x1); x <= std::max(x0, x1); x += 2) {
            SetPixel(img, x, y0, c);
        }
    } else if (x0 == x1) {
        for (std::int64_t y = std::min(y0, y1); y <= std::max(y0, y1); y += 2) {
            SetPixel(img, x0, y, c);
        }
    }
}

QFont LabelFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    // Crisp glyphs in the exact text colour, as on the classic desktop.
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

} // namespace
// ---------------------------------------------------------------- drawing

CGraphModel::MdRef CGraphModel::Reference(std::int64_t index) const {
    const int F = st_.plotRect.F;
    MdRef ref{tables_->X(index, Slot()), Position(index)};
    if (!(F >= ref.x)) {
        const int m = Pix((ref.x - F) / st_.xStep + 1);
        ref.x = ref.x - m * st_.xStep;
        ref.pos = ref.pos - m;
    }
    return ref;
}

int CGraphModel::MotionX(std::int64_t q, const MdRef& ref) const {
    return Pix(static_cast<double>(q + st_.scrollShift - ref.pos) * st_.xStep + ref.x);
}

int CGraphModel::PointX(int i, bool bucket) const {
    const int s = Slot();
    const int fi = display_.firstIndex;
    const double x0 = tables_->X(fi - 1, s);
    const double d = bucket ? tables_->X(fi, s) - x0 : st_.xStep;
    return Pix((st_.scrollShift + i - 1) * d + x0);
}

void CGraphModel::DrawSegment(QPainter& p, int a, int ch, bool bucket, int b) {
    const int s = Slot();
    const auto [F, H, J, K] = st_.plotRect;
    const QRgb color = ChannelColor(ch);
    const std::int64_t ia = PointIndex(a);
    const std::int64_t ib = PointIndex(b);
    const int y0 = Pix(tables_->Y(ia, ch, s));
    const int y1 = Pix(tables_->Y(ib, ch, s));
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    int x0 = 0, x1 = 0;
    if (motion) {
        const MdRef ref = Reference(PointIndex(st_.firstVisible));
        x0 = MotionX(Position(ia), ref);
        x1 = MotionX(Position(ib), ref);
    } else {
        x0 = PointX(a, bucket);
        x1 = PointX(b, bucket);
    }
    const bool vertical =
        ((J < y0 || J < y1) && (y0 < K || y1 < K)) || (y0 == J && y1 == J) || (y0 == K && y1 == K);
    const bool horizontal = (x0 >= F || x1 >= F) && (x0 <= H || x1 <= H);
    if (!vertical || !horizontal) {
        return;
    }
    if (!penValid_ || penColor_ != color) {
        p.setPen(QPen(QColor(color), 1));
        p.setBrush(QColor(color));
        penColor_ = color;
        penValid_ = true;
    }
    if (!motion || bucket || Position(ib) - Position(ia) == 1) {
        if (target_ == nullptr || !FillSteepStroke(p, *target_, x0, y0, x1, y1, color)) {
            Line(p, x0, y0, x1, y1);
        }
    }
    if (options_.markPoints == 1) {
        if (!bucket) {
            if (st_.lastMark[static_cast<std::size_t>(ch)] != x0 || st_.xStep >= 1.0) {
                auto mark = [&](int x, int y) {
                    if (std::abs(static_cast<double>(x)) < kClip &&
                        std::abs(static_cast<double>(y)) < kClip) {
                        p.drawEllipse(QRect(x - 2, y - 2, 4, 4));
                    }
                };
                mark(x0, y0);
                mark(x1, y1);
                st_.lastMark[static_cast<std::size_t>(ch)] = x0;
            }
        } else if (st_.lastPixelMark[static_cast<std::size_t>(ch)] != x0) {
            if (target_ != nullptr) {
                SetPixel(*target_, x0, y0, color);
                SetPixel(*target_, x1, y1, color);
            }
            st_.lastPixelMark[static_cast<std::size_t>(ch)] = x0;
        }
    }
    if (display_.frequencyView && ch == display_.peakChannel) {
        const std::string label = FormatFixed2(display_.peakFrequency) + " HZ";
        const QString q = QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
        auto draw = [&](int x, int y) {
            const QFontMetrics fm(p.font());
            const QRgb bg = ColorOf(colors_.index[kColorBackground]);
            p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(bg));
            p.setPen(QColor(color));
            p.drawText(x, y + fm.ascent(), q);
            penValid_ = false;
        };
        if (ib == display_.peakIndex) {
            draw(x1, std::min(y1, K - 20));
        }
        if (ia == display_.peakIndex) {
            draw(x0, std::min(y0, K - 20));
        }
    }
}

void CGraphModel::DrawData(QPainter& p) {
    penValid_ = false;
    target_ = dynamic_cast<QImage*>(p.device());
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    const int fv = st_.firstVisible;
    const int lv = st_.lastVisible;
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    const int perPixel = Pix(1 / st_.savedStep);
    if (motion || perPixel < 5) {
        for (std::int64_t i = fv; i <= static_cast<std::int64_t>(lv) - 1; ++i) {
            if (0 < i && i < li - fi + 1) {
                for (int ch = 0; ch < Channels(); ++ch) {
                    if (ChannelOn(ch)) {
                        DrawSegment(p, static_cast<int>(i), ch, false, static_cast<int>(i) + 1);
                    }
                }
            }
        }
        return;
    }
    const int per = perPixel;
    const int start = std::max(fv, 1);
    const int end = std::min(li - fi, lv);
    const int count = end >= start ? (end - start + 1) / per : 0;
    for (int ch = 0; ch < Channels(); ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        int prev = start;
        for (int k = 0; k < count; ++k) {
            const int e = (k + 1) * per + start - 1;
            std::int64_t iMin = -1, iMax = -1;
            tables_->Extremes(ch, PointIndex(prev + 1), PointIndex(e - 1), iMin, iMax);
            const int rMin = iMin < 0 ? prev : static_cast<int>(iMin - fi + 2);
            const int rMax = iMax < 0 ? prev : static_cast<int>(iMax - fi + 2);
            DrawSegment(p, prev, ch, true, rMin);
            DrawSegment(p, rMin, ch, true, rMax);
            DrawSegment(p, rMax, ch, true, e);
            prev = e;
        }
        // Relative point 0 lies before the range: the remainder starts at 1.
        for (int i = std::max(count * per + start - 1, 1); i <= end - 1; ++i) {
            DrawSegment(p, i, ch, false, i + 1);
        }
    }
}

std::string CGraphModel::PositionLabel(std::int64_t position) const {
    const std::time_t start = display_.startTime;
    std::string out;
    if (display_.header.IsSpectralCapture()) {
        out = " " + FormatLocalTime(start + static_cast<std::time_t>(position / 256), "%H:%M:%S");
        if (position % 256 != 0) {
            out += "+" + FormatInt(position % 256) + "/256";
        }
        return out;
    }
    const double t = position * display_.sampleInterval;
    const double sd = std::trunc(t);
    const std::int64_t s =
        std::isfinite(sd) ? static_cast<std::int64_t>(std::clamp(sd, -9.0e15, 9.0e15)) : 0;
    const double msd = std::trunc(t * 1000 - static_cast<double>(s) * 1000);
    const std::int64_t ms = std::isfinite(msd) ? static_cast<std::int64_t>(msd) : 0;
    const std::time_t when = start + static_cast<std::time_t>(s);
    out = " " + FormatLocalTime(when, "%d/%m/%y") + " " + FormatLocalTime(when, "%H:%M:%S");
    if (ms != 0) {
        out += " " + FormatInt(ms) + "ms";
    }
    return out;
}

void CGraphModel::DrawTicks(QPainter& p, bool grid) {
    const auto [F, H, J, K] = st_.plotRect;
    QImage* img = dynamic_cast<QImage*>(p.device());
    const QRgb gridColor = ColorOf(colors_.index[kColorGrid]);
    const int fi = display_.firstIndex;
    const int fv = st_.firstVisible;
    const bool freq = display_.frequencyView;
    const bool motion = display_.header.IsMotionDetection() && !freq;
    const int n = TickSpacing(st_.xStep, H - F);
    // Without a positive step the ticks would never pass the right edge: one
    // tick is all there is to draw.
    const bool advancing = st_.xStep > 0.0 && std::isfinite(st_.xStep);
    const QFontMetrics fm(p.font());
    auto text = [&](int x, int y, const std::string& s) {
        const QString q = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(lastFill_));
        p.setPen(Qt::black);
        p.drawText(x, y + fm.ascent(), q);
    };
    if (!grid && !freq) {
        const bool single = (!motion && display_.shownCount == 1) ||
                            (motion && Position(display_.lastIndex - 1) == 0);
        if (single) {
            text(F - 23, K + 5, FormatLocalTime(display_.startTime, "%H:%M:%S"));
            text(F - 23, K + 17, FormatLocalTime(display_.startTime, "%d/%m/%y"));
            return;
        }
    }
    MdRef ref;
    if (motion) {
        ref = Reference(fv < 1 ? fi - 1 : PointIndex(fv));
    }
    // Bounded so that a degenerate step cannot keep the walk going for ever.
    const std::int64_t maxTicks = 100000;
    std::int64_t i = fv;
    for (std::int64_t k = 0; k < (advancing ? maxTicks : 1); ++k, i += n) {
        int x = 0;
        if (motion) {
            x = Pix(static_cast<double>(i - fv) * st_.xStep + ref.x);
        } else {
            x = Pix((st_.scrollShift + i - 1) * st_.xStep + tables_->X(fi - 1, Slot()));
        }
        if (x > H) {
            break;
        }
        if (options_.verticalAxis == 0 && x >= F) {
            break;
        }
        if (x < F) {
            continue;
        }
        if (grid) {
            if (img != nullptr) {
                DottedLine(*img, x, J, x, K, gridColor);
            }
            continue;
        }
        if (img != nullptr) {
            DottedLine(*img, x, K, x, K + 5, gridColor);
        }
        if (freq) {
            const std::string label = FormatInt(fi + i - 2 + 1);
            text(x - (5 * static_cast<int>(label.size())) / 2, K + 5, label);
            text(F + (H - F) / 2 - 33, K + 19, "Frequency(HZ)");
            continue;
        }
        std::string label;
        if (motion) {
            label = PositionLabel(ref.pos + (i - fv) - st_.scrollShift);
        } else {
            label = SampleTimeLabel(record_, display_, fi + i - 2);
        }
        const auto colon = label.find(':');
        if (colon == std::string::npos || colon < 2) {
            continue;
        }
        const std::string date = label.substr(0, colon - 2);
        const std::string time = label.substr(colon - 2);
        text(x - (5 * static_cast<int>(time.size())) / 2, K + 5, time);
        text(x - (5 * static_cast<int>(date.size())) / 2, K + 17, date);
    }
}

void CGraphModel::DrawStartScreen(QPainter& p, int w, int h) {
    p.fillRect(QRect(0, 0, w, h), Qt::black);
    const StartScreenLayout s = ComputeStartScreen(0, 0, w, h);
    p.drawImage(s.picture, StartPictureImage());
    p.drawImage(s.emblem, EmblemImage());
}

void CGraphModel::Paint(QImage& img, bool forPrinter) {
    options_.markPoints = 1;
    const int w = img.width();
    const int h = img.height();
    st_.layout = ComputeGraphLayout(0, 0, w, h, display_.summaryHeight);
    st_.plotRect = st_.layout.plot;
    if (attachedFrequency_ != display_.frequencyView) {
        OnNewRecord();
    }
    QPainter p(&img);
    if (display_.displayMode == DisplayMode::StartScreen) {
        DrawStartScreen(p, w, h);
        return;
    }
    if (display_.shownCount == 0) {
        return;
    }
    tables_->Grow();
    const GraphLayout& g = st_.layout;
    const auto [F, H, J, K] = st_.plotRect;
    auto fill = [&](const QRect& r, QRgb c) {
        p.fillRect(r, QColor(c));
        lastFill_ = c;
    };
    fill(g.graphArea, qRgb(0, 0, 0));
    fill(g.frame, buttonFace_);
    fill(g.plotBackground, ColorOf(colors_.index[kColorBackground]));
    const QRgb gridColor = ColorOf(colors_.index[kColorGrid]);
    if (options_.horizontalAxis == 1) {
        for (int i = 0; i <= 10; ++i) {
            const int y = Pix((K - J) / 10.0 * i + J);
            DottedLine(img, F - 5, y, H + 5, y, gridColor);
        }
    }
    LayoutPoints();
    ZoomAndScroll();
    st_.savedStep = st_.xStep;
    VisiblePoints();
    p.setFont(LabelFont());
    if (options_.verticalAxis != 0) {
        DrawTicks(p, true);
    }
    DrawData(p);
    const auto& ticks = st_.zoomed ? st_.zoomTicks : st_.baseTicks;
    for (int i = 0; i <= 10; ++i) {
        st_.yLabels[static_cast<std::size_t>(i)] =
            FormatFixed(ticks[static_cast<std::size_t>(i)], 3);
    }
    // Margins: over-paint whatever was drawn past the plot.
    const int fl = g.frameLeft, fr = g.frameRight, fwid = g.frameRight - g.frameLeft;
    if (J < K) {
        fill(QRect(fl, K + 1, fwid, K + 55 - K - 1), buttonFace_);
        fill(QRect(fl, J - 10, fwid, 10), buttonFace_);
    }
    fill(QRect(fl + 20, J - 10, F - fl - 25, K - J + 19), buttonFace_);
    fill(QRect(H + 5, J - 10, fr - H - 5, K - J + 19), buttonFace_);
    // Labels and ticks.
    const QFontMetrics fm(p.font());
    p.setPen(Qt::black);
    for (int i = 0; i <= 10; ++i) {
        const std::string& s = st_.yLabels[static_cast<std::size_t>(i)];
        const QString q = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
        const int x = 20 + 90 - 5 * static_cast<int>(s.size());
        const int y = K - ((K - J) * i) / 10 - 8;
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(lastFill_));
        p.setPen(Qt::black);
        p.drawText(x, y + fm.ascent(), q);
    }
    if (display_.shownCount > 0 && (options_.verticalAxis != 0 || true)) {
        DrawTicks(p, false);
    }
    if (F < H) {
        p.setPen(QPen(QColor(gridColor), 1));
        for (int i = 0; i <= 10; ++i) {
            const int y = Pix((K - J) / 10.0 * i + J);
            p.drawLine(F - 10, y, F, y);
        }
    }
    fill(QRect(fl, J - 20, fwid, 15), buttonFace_);
    fill(QRect(0, 0, w, J - 8), qRgb(0, 0, 0));
    fill(QRect(0, 0, w, g.S), buttonFace_);
    fill(QRect(QPoint(0, K + 55), QPoint(w - 1, h - 1)), qRgb(0, 0, 0));
    fill(QRect(QPoint(0, g.S), QPoint(fl - 1, h - 1)), qRgb(0, 0, 0));
    fill(QRect(QPoint(fr, g.S), QPoint(w - 1, h - 1)), qRgb(0, 0, 0));
    if (forPrinter) {
        fill(QRect(0, 0, w, J - 20), qRgb(255, 255, 255));
    }
    p.end();
    DrawReadout(img);
    p.begin(&img);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    const int S = g.S;
    p.drawLine(10, S + 10, w - 10, S + 10);
    p.drawLine(w - 10, S + 10, w - 10, h - 10);
    p.drawLine(w - 10, h - 10, 10, h - 10);
    p.drawLine(10, h - 10, 10, S + 10);
    p.drawImage(g.caption, CaptionImage(display_.frequencyView, buttonFace_));
    p.end();
    st_.cursorShown = false;
    st_.moreThanOnePoint = display_.shownCount > 1;
    st_.prevPlotRect = st_.plotRect;
    st_.readoutEnabled = true;
}

} // namespace quiver
