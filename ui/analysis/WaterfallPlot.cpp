#include "ui/analysis/WaterfallPlot.h"

#include "ui/analysis/SpectrumPlot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {
constexpr int kLeft = 64;
constexpr int kRight = 96;
constexpr int kTop = 8;
constexpr int kBottom = 22;
// The scale spans this many decades below the largest level shown.
constexpr double kDecades = 4.0;
} // namespace

QColor WaterfallColor(double fraction) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    struct Stop {
        double at;
        int r, g, b;
    };
    static constexpr Stop stops[] = {{0.0, 0, 0, 96},    {0.25, 0, 96, 224},  {0.5, 0, 200, 200},
                                     {0.7, 96, 208, 64}, {0.85, 240, 224, 0}, {1.0, 224, 32, 0}};
    for (std::size_t i = 1; i < std::size(stops); ++i) {
        if (f <= stops[i].at) {
            const Stop& a = stops[i - 1];
            const Stop& b = stops[i];
            const double t = (f - a.at) / (b.at - a.at);
            auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
            return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
        }
    }
    return QColor(stops[std::size(stops) - 1].r, stops[std::size(stops) - 1].g,
                  stops[std::size(stops) - 1].b);
}

CWaterfallPlot::CWaterfallPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 140);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CWaterfallPlot::SetData(std::vector<double> frequencyHz, std::vector<std::vector<double>> rows,
                             int depth, const QString& levelLabel) {
    frequencyHz_ = std::move(frequencyHz);
    rows_ = std::move(rows);
    depth_ = std::max(depth, 1);
    levelLabel_ = levelLabel;
    update();
}

void CWaterfallPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    const QFontMetrics fm(font());
    const QRectF area(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                      std::max(10, height() - kTop - kBottom));
    p.fillRect(area, QColor(0, 0, 48));

    double top = 0.0;
    for (const auto& row : rows_) {
        for (std::size_t k = 1; k < row.size(); ++k) {
            top = std::max(top, row[k]);
        }
    }
    const double high = top > 0.0 ? std::log10(top) : 0.0;
    const double low = high - kDecades;
    const std::size_t bins = frequencyHz_.size();
    if (bins > 0 && top > 0.0) {
        const double cellW = area.width() / static_cast<double>(bins);
        const double cellH = area.height() / depth_;
        for (std::size_t r = 0; r < rows_.size() && static_cast<int>(r) < depth_; ++r) {
            const double y = area.top() + static_cast<double>(r) * cellH;
            for (std::size_t k = 0; k < bins && k < rows_[r].size(); ++k) {
                const double v = rows_[r][k];
                const double fraction = v > 0.0 ? (std::log10(v) - low) / kDecades : 0.0;
                // Cells overlap by a hair so no seam shows between them.
                p.fillRect(QRectF(area.left() + static_cast<double>(k) * cellW, y, cellW + 0.5,
                                  cellH + 0.5),
                           WaterfallColor(fraction));
            }
        }
    }
    QPen framePen(text, 0);
    framePen.setCosmetic(true);
    p.setPen(framePen);
    p.drawRect(area);
    p.setPen(text);
    // Frequency ticks along the bottom.
    if (bins > 1) {
        const double fmax = frequencyHz_.back();
        for (const double t : PlotTicks(0.0, fmax, false)) {
            const double x = area.left() + t / fmax * area.width();
            p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 3));
            p.drawText(QRectF(x - 30, area.bottom() + 3, 60, fm.height()), Qt::AlignHCenter,
                       PlotTickText(t));
        }
    }
    p.drawText(QRectF(0, area.top(), kLeft - 6, fm.height()), Qt::AlignRight,
               QStringLiteral("newest"));
    p.drawText(QRectF(0, area.bottom() - fm.height(), kLeft - 6, fm.height()), Qt::AlignRight,
               QStringLiteral("%1 ago").arg(depth_ - 1));

    // The colour scale and its legend: the decades from the top level down.
    const QRectF bar(area.right() + 10, area.top(), 14, area.height());
    const int steps = 64;
    for (int i = 0; i < steps; ++i) {
        const double f0 = 1.0 - static_cast<double>(i) / steps;
        p.fillRect(QRectF(bar.left(), bar.top() + bar.height() * i / steps, bar.width(),
                          bar.height() / steps + 0.5),
                   WaterfallColor(f0));
    }
    p.setPen(framePen);
    p.drawRect(bar);
    p.setPen(text);
    if (top > 0.0) {
        for (int d = 0; d <= static_cast<int>(kDecades); ++d) {
            const double y = bar.top() + bar.height() * d / kDecades;
            p.drawText(QRectF(bar.right() + 4, y - fm.height() / 2.0, kRight - 30, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(std::pow(10.0, high - d), 'g', 2));
        }
    }
    p.drawText(QRectF(bar.left() - 4, area.bottom() + 3, kRight, fm.height()), Qt::AlignLeft,
               levelLabel_);
}

} // namespace quiver
