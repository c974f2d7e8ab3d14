#include "analysis/AnalysisReportLayout.h"

#include <QPainterPath>

#include <cmath>
#include <limits>

namespace quiver::report {

namespace {

double NiceStep(double span) {
    const double raw = span / 6.0;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (raw <= m * p) {
            return m * p;
        }
    }
    return 10.0 * p;
}

} // namespace

QFontMetricsF Fm(const QFont& font) {
    return gMetricsDevice != nullptr ? QFontMetricsF(font, gMetricsDevice) : QFontMetricsF(font);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QFont Font(double pt, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

QString TickText(double v) {
    return Q(AnalysisFigure(std::fabs(v) < 1e-12 ? 0.0 : v));
}

void DrawPlot(QPainter& p, const QRectF& r, const Plot& plot) {
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : plot.series) {
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const double x = s.x[i], y = s.y[i];
            if (!std::isfinite(x) || !std::isfinite(y) || (plot.logX && x <= 0) ||
                (plot.logY && y <= 0)) {
                continue;
            }
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (!(x0 <= x1)) {
        x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    }
    if (plot.logY) {
        y0 = std::max(y0, y1 * 1e-8);
        y0 = std::pow(10.0, std::floor(std::log10(y0)));
        y1 = std::pow(10.0, std::ceil(std::log10(y1)));
    }
    if (plot.logX) {
        x0 = std::pow(10.0, std::floor(std::log10(x0)));
        x1 = std::pow(10.0, std::ceil(std::log10(x1)));
    }
    if (x1 <= x0) {
        x1 = x0 + 1;
    }
    if (y1 <= y0) {
        const double pad = y0 == 0 ? 1.0 : std::fabs(y0) * 0.1;
        y0 -= pad, y1 += pad;
    }
    if (!plot.logY) {
        const double step = NiceStep(y1 - y0);
        y0 = std::floor(y0 / step) * step, y1 = std::ceil(y1 / step) * step;
    }
    p.setFont(Font(kBodyPt, true));
    p.setPen(Qt::black);
    const QFontMetricsF titleMetrics = Fm(p.font());
    p.drawText(QPointF(r.left(), r.top() + titleMetrics.ascent()), plot.title);
    // The legend is a row between the title and the plot, outside the curves.
    const double legendH = Fm(Font(kSmallPt)).height() + 4;
    const QRectF box(r.left() + 52, r.top() + titleMetrics.height() + legendH + 8, r.width() - 60,
                     r.height() - titleMetrics.height() - legendH - 38);
    const auto mapX = [&](double x) {
        const double t = plot.logX
                             ? (std::log10(x) - std::log10(x0)) / (std::log10(x1) - std::log10(x0))
                             : (x - x0) / (x1 - x0);
        return box.left() + t * box.width();
    };
    const auto mapY = [&](double y) {
        const double t = plot.logY
                             ? (std::log10(y) - std::log10(y0)) / (std::log10(y1) - std::log10(y0))
                             : (y - y0) / (y1 - y0);
        return box.bottom() - t * box.height();
    };
    p.setFont(Font(kSmallPt));
    const QFontMetricsF m = Fm(p.font());
    QPen grid(QColor(215, 215, 215), 0.4);
    // Ticks.
    std::vector<double> xt, yt;
    if (plot.logX) {
        for (double v = x0; v <= x1 * 1.0001; v *= 10) {
            xt.push_back(v);
        }
    } else {
        const double step = NiceStep(x1 - x0);
        for (double v = std::ceil(x0 / step) * step; v <= x1 + step * 1e-9; v += step) {
            xt.push_back(v);
        }
    }
    if (plot.logY) {
        const int decades = static_cast<int>(std::lround(std::log10(y1 / y0)));
        const int every = std::max(1, (decades + 5) / 6);
        for (int d = 0; d <= decades; d += every) {
            yt.push_back(y0 * std::pow(10.0, d));
        }
    } else {
        const double step = NiceStep(y1 - y0);
        for (double v = y0; v <= y1 + step * 1e-9; v += step) {
            yt.push_back(v);
        }
    }
    for (double v : xt) {
        const double x = mapX(v);
        p.setPen(grid);
        p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        p.setPen(Qt::black);
        const QString t = TickText(v);
        p.drawText(QPointF(x - m.horizontalAdvance(t) / 2, box.bottom() + m.ascent() + 3), t);
    }
    for (double v : yt) {
        const double y = mapY(v);
        p.setPen(grid);
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        p.setPen(Qt::black);
        const QString t = TickText(v);
        p.drawText(QPointF(box.left() - m.horizontalAdvance(t) - 3, y + m.ascent() / 2 - 1), t);
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(box);
    // Axis titles.
    p.drawText(QPointF(box.center().x() - m.horizontalAdvance(plot.xLabel) / 2,
                       box.bottom() + 2 * m.height() + 4),
               plot.xLabel);
    p.save();
    p.translate(r.left() + m.ascent(), box.center().y() + m.horizontalAdvance(plot.yLabel) / 2);
    p.rotate(-90);
    p.drawText(QPointF(0, 0), plot.yLabel);
    p.restore();
    // Curves, clipped to the box.
    p.save();
    p.setClipRect(box);
    for (const Series& s : plot.series) {
        p.setPen(QPen(s.color, 0.6));
        QPainterPath path;
        bool open = false;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            const double x = s.x[i], y = s.y[i];
            if (!std::isfinite(y) || (plot.logX && x <= 0) || (plot.logY && y <= 0)) {
                open = false;
                continue;
            }
            const QPointF pt(mapX(x), mapY(y));
            if (s.strokes && i % 2 == 1) {
                path.lineTo(pt);
                continue;
            }
            const bool gapBefore = s.gap > 0 && i > 0 && x - s.x[i - 1] > s.gap;
            if (!open || s.strokes || gapBefore) {
                path.moveTo(pt);
                open = true;
            } else {
                path.lineTo(pt);
            }
        }
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(230, 120, 0), 0.8, Qt::DashLine));
    for (const auto& [x, label] : plot.marks) {
        const double px = mapX(x);
        p.drawLine(QPointF(px, box.top()), QPointF(px, box.bottom()));
    }
    p.restore();
    // Legend, right-aligned in its row above the plot (two rows when long).
    std::vector<double> widths;
    double total = 0;
    for (const Series& s : plot.series) {
        widths.push_back(m.horizontalAdvance(s.name) + 30);
        total += widths.back();
    }
    const double rowY = box.top() - legendH - 2;
    double lx = std::max(box.left(), box.right() - total);
    double ly = rowY;
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        if (lx + widths[i] > box.right() + 1) {
            lx = box.left();
            ly -= m.height();
        }
        const Series& s = plot.series[i];
        p.setPen(QPen(s.color, 1.2));
        p.drawLine(QPointF(lx, ly + m.height() / 2), QPointF(lx + 14, ly + m.height() / 2));
        p.setPen(Qt::black);
        p.drawText(QPointF(lx + 18, ly + m.ascent()), s.name);
        lx += widths[i];
    }
}

void DrawBars(QPainter& p, const QRectF& r, const QString& title, const QStringList& labels,
              const std::vector<double>& values, const QString& unit) {
    p.setFont(Font(kSmallPt, true));
    p.setPen(Qt::black);
    const QFontMetricsF m = Fm(p.font());
    p.drawText(QPointF(r.left(), r.top() + m.ascent()), title);
    p.setFont(Font(kSmallPt));
    const QFontMetricsF sm = Fm(p.font());
    const QRectF box(r.left() + 30, r.top() + m.height() + 6, r.width() - 34,
                     r.height() - m.height() - 6 - 2 * sm.height() - 4);
    double top = 0;
    for (double v : values) {
        top = std::max(top, v);
    }
    p.setPen(QPen(Qt::black, 0.6));
    p.drawRect(box);
    const QString topText = TickText(top);
    p.drawText(QPointF(box.left() - sm.horizontalAdvance(topText) - 3, box.top() + sm.ascent()),
               topText);
    p.drawText(QPointF(box.left() - sm.horizontalAdvance(QStringLiteral("0")) - 3, box.bottom()),
               QStringLiteral("0"));
    const double w = box.width() / std::max<std::size_t>(values.size(), 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double h = top > 0 ? box.height() * values[i] / top : 0.0;
        p.fillRect(QRectF(box.left() + i * w + w * 0.15, box.bottom() - h, w * 0.7, h),
                   QColor(70, 110, 180));
        const QString label = labels.value(static_cast<int>(i));
        p.drawText(QPointF(box.left() + i * w + w / 2 - sm.horizontalAdvance(label) / 2,
                           box.bottom() + sm.ascent() + 2),
                   label);
    }
    p.drawText(QPointF(box.center().x() - sm.horizontalAdvance(unit) / 2,
                       box.bottom() + sm.height() + sm.ascent() + 2),
               unit);
}

} // namespace quiver::report
