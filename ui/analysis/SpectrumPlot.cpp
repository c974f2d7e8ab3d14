#include "ui/analysis/SpectrumPlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

constexpr int kLeft = 64;
constexpr int kRight = 12;
constexpr int kTop = 10;
constexpr int kBottom = 36;

struct Axis {
    double low = 0.0;
    double high = 1.0;
    bool log = false;

    double Fraction(double v) const {
        if (log) {
            return (std::log10(v) - std::log10(low)) / (std::log10(high) - std::log10(low));
        }
        return (v - low) / (high - low);
    }
};

} // namespace

std::vector<double> PlotTicks(double low, double high, bool logarithmic, int count) {
    std::vector<double> ticks;
    if (!(high > low)) {
        return {low};
    }
    if (logarithmic) {
        for (double p = std::ceil(std::log10(low) - 1e-9); p <= std::log10(high) + 1e-9; p += 1) {
            ticks.push_back(std::pow(10.0, p));
        }
        if (ticks.empty()) {
            ticks = {low, high};
        }
        return ticks;
    }
    const double raw = (high - low) / std::max(count, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw) {
            break;
        }
    }
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) {
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

QString PlotTickText(double value) {
    return QString::number(value, 'g', 4);
}

CSpectrumPlot::CSpectrumPlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 180);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSpectrumPlot::SetData(std::vector<double> frequencyHz, std::vector<PlotCurve> curves,
                            const QString& levelLabel) {
    frequencyHz_ = std::move(frequencyHz);
    curves_ = std::move(curves);
    levelLabel_ = levelLabel;
    update();
}

void CSpectrumPlot::Clear() {
    SetData({}, {}, {});
}

void CSpectrumPlot::SetLogFrequency(bool on) {
    logFrequency_ = on;
    update();
}

void CSpectrumPlot::SetLogLevel(bool on) {
    logLevel_ = on;
    update();
}

void CSpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRectF area(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                      std::max(10, height() - kTop - kBottom));
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);

    // The ranges: the frequencies shown (DC left out on a log axis) and the
    // levels of every curve over them.
    Axis fx;
    fx.log = logFrequency_;
    Axis ly;
    ly.log = logLevel_;
    std::size_t firstBin = 0;
    if (!frequencyHz_.empty()) {
        firstBin = fx.log && frequencyHz_.size() > 1 && frequencyHz_[0] <= 0.0 ? 1 : 0;
        fx.low = frequencyHz_[firstBin];
        fx.high = frequencyHz_.back();
        if (!(fx.high > fx.low)) {
            fx.high = fx.low + 1.0;
        }
        if (fx.log && !(fx.low > 0.0)) {
            fx.log = false;
        }
    }
    double top = 0.0;
    double bottomPositive = 0.0;
    for (const PlotCurve& c : curves_) {
        for (std::size_t k = firstBin; k < c.values.size(); ++k) {
            const double v = c.values[k];
            top = std::max(top, v);
            if (v > 0.0 && (bottomPositive == 0.0 || v < bottomPositive)) {
                bottomPositive = v;
            }
        }
    }
    if (ly.log) {
        if (top > 0.0) {
            // At most eight decades below the top, whole decades at both ends.
            ly.high = std::pow(10.0, std::ceil(std::log10(top)));
            ly.low = std::max(bottomPositive, top * 1e-8);
            ly.low = std::pow(10.0, std::floor(std::log10(ly.low)));
            if (!(ly.high > ly.low)) {
                ly.low = ly.high / 10.0;
            }
        } else {
            ly = {1e-6, 1.0, true};
        }
    } else {
        ly.low = 0.0;
        ly.high = top > 0.0 ? top * 1.05 : 1.0;
    }
    auto xAt = [&](double f) { return area.left() + fx.Fraction(f) * area.width(); };
    auto yAt = [&](double v) {
        const double fraction = std::clamp(ly.Fraction(v), -0.01, 1.01);
        return area.bottom() - fraction * area.height();
    };

    // Grid and labels.
    QPen gridPen(grid, 0, Qt::DotLine);
    gridPen.setCosmetic(true);
    const QFontMetrics fm(font());
    p.setFont(font());
    for (const double t : PlotTicks(fx.low, fx.high, fx.log)) {
        const double x = xAt(t);
        p.setPen(gridPen);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(text);
        const QString label = PlotTickText(t);
        p.drawText(QRectF(x - 40, area.bottom() + 2, 80, fm.height()), Qt::AlignHCenter, label);
    }
    for (const double t : PlotTicks(ly.low, ly.high, ly.log, 5)) {
        const double y = yAt(t);
        p.setPen(gridPen);
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(text);
        p.drawText(QRectF(0, y - fm.height() / 2.0, kLeft - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, PlotTickText(t));
    }
    p.setPen(text);
    p.drawText(QRectF(area.left(), area.bottom() + fm.height() + 2, area.width(), fm.height()),
               Qt::AlignHCenter, QStringLiteral("Frequency (Hz)"));
    p.save();
    p.translate(12, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-area.height() / 2, -fm.height(), area.height(), fm.height() + 2),
               Qt::AlignCenter, levelLabel_);
    p.restore();
    QPen framePen(text, 0);
    framePen.setCosmetic(true);
    p.setPen(framePen);
    p.drawRect(area);

    // The curves, clipped to the plot area.
    p.save();
    p.setClipRect(area.adjusted(-1, -1, 1, 1));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const PlotCurve& c : curves_) {
        QPainterPath path;
        bool started = false;
        for (std::size_t k = firstBin; k < c.values.size() && k < frequencyHz_.size(); ++k) {
            const double v = c.values[k];
            if (ly.log && !(v > 0.0)) {
                started = false;
                continue;
            }
            const QPointF point(xAt(frequencyHz_[k]), yAt(v));
            if (started) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
                started = true;
            }
        }
        // Cosmetic pens are in device pixels: the width follows the pixel
        // ratio, so a curve looks the same on every screen and stays sharp.
        QPen pen(c.color, 1.5 * devicePixelRatioF(), c.dashed ? Qt::DashLine : Qt::SolidLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPath(path);
    }
    p.restore();

    // The legend, top right inside the area.
    double y = area.top() + 4;
    for (const PlotCurve& c : curves_) {
        const double w = fm.horizontalAdvance(c.name);
        const double x = area.right() - w - 30;
        QPen pen(c.color, 2 * devicePixelRatioF(), c.dashed ? Qt::DashLine : Qt::SolidLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLine(QPointF(x, y + fm.height() / 2.0), QPointF(x + 20, y + fm.height() / 2.0));
        p.setPen(text);
        p.drawText(QPointF(x + 24, y + fm.ascent()), c.name);
        y += fm.height();
    }
}

} // namespace quiver
