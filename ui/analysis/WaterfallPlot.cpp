#include "ui/analysis/WaterfallPlot.h"

#include "ui/analysis/SpectrumPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {
constexpr int kLeft = 64;
constexpr int kRight = 120;
constexpr int kTop = 22;
constexpr int kBottom = 38;
// The automatic scale spans this many decades below the largest level shown.
constexpr double kDecades = 4.0;
constexpr double kWheelZoom = 0.8;

QString Figure(double v) {
    return QString::number(v, 'g', 4);
}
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
    setMouseTracking(true);
}

void CWaterfallPlot::SetData(std::vector<double> frequencyHz, std::vector<WaterfallRow> rows,
                             const QString& levelLabel) {
    frequencyHz_ = std::move(frequencyHz);
    rows_ = std::move(rows);
    levelLabel_ = levelLabel;
    update();
}

void CWaterfallPlot::SetLogFrequency(bool on) {
    logFrequency_ = on;
    frequencyZoom_.reset();
    update();
}

void CWaterfallPlot::SetColourRange(std::optional<ColourRange> range) {
    if (range && !(range->low > 0.0 && range->high > range->low)) {
        range.reset();
    }
    colours_ = range;
    update();
}

ColourRange CWaterfallPlot::colourRange() const {
    if (colours_) {
        return *colours_;
    }
    double top = 0.0;
    for (const WaterfallRow& row : rows_) {
        for (std::size_t k = 1; k < row.levels.size(); ++k) {
            top = std::max(top, row.levels[k]);
        }
    }
    if (!(top > 0.0)) {
        return {1e-4, 1.0};
    }
    const double high = std::pow(10.0, std::ceil(std::log10(top)));
    return {high * std::pow(10.0, -kDecades), high};
}

void CWaterfallPlot::ResetZoom() {
    frequencyZoom_.reset();
    timeZoom_.reset();
    update();
}

PlotAxis CWaterfallPlot::frequencyAxis() const {
    PlotAxis fx;
    fx.log = logFrequency_;
    if (frequencyHz_.size() > 1) {
        fx.low = fx.log ? frequencyHz_[1] : frequencyHz_.front();
        fx.high = frequencyHz_.back();
    }
    if (!(fx.high > fx.low) || (fx.log && !(fx.low > 0.0))) {
        fx = {0.0, 1.0, false};
    }
    if (frequencyZoom_ && frequencyZoom_->high > frequencyZoom_->low &&
        (!fx.log || frequencyZoom_->low > 0.0)) {
        fx.low = frequencyZoom_->low;
        fx.high = frequencyZoom_->high;
    }
    return fx;
}

double CWaterfallPlot::RowEnd(std::size_t r) const {
    const double start = rows_[r].seconds;
    double next = start + kMaxRowSeconds;
    if (r + 1 < rows_.size()) {
        next = std::min(next, rows_[r + 1].seconds);
    } else if (r > 0) {
        next = std::min(next, start + (start - rows_[r - 1].seconds));
    }
    return next > start ? next : start + kMaxRowSeconds;
}

PlotAxis CWaterfallPlot::timeAxis() const {
    PlotAxis t{0.0, 1.0, false};
    if (!rows_.empty()) {
        t.low = rows_.front().seconds;
        t.high = RowEnd(rows_.size() - 1);
    }
    if (timeZoom_ && timeZoom_->high > timeZoom_->low) {
        t.low = timeZoom_->low;
        t.high = timeZoom_->high;
    }
    return t;
}

QRectF CWaterfallPlot::plotArea() const {
    return QRectF(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                  std::max(10, height() - kTop - kBottom));
}

QPointF CWaterfallPlot::PointOf(double hz, double seconds) const {
    const QRectF area = plotArea();
    return {area.left() + frequencyAxis().Fraction(hz) * area.width(),
            area.bottom() - timeAxis().Fraction(seconds) * area.height()};
}

std::vector<QString> CWaterfallPlot::timeLabels() const {
    std::vector<QString> out;
    const PlotAxis t = timeAxis();
    if (rows_.empty()) {
        return out;
    }
    for (const double v : PlotTicks(t.low, t.high, false, 5)) {
        out.push_back(QStringLiteral("%1 s").arg(Figure(v)));
    }
    return out;
}

std::optional<std::size_t> CWaterfallPlot::RowAt(double seconds) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (seconds >= rows_[r].seconds && seconds < RowEnd(r)) {
            return r;
        }
    }
    return std::nullopt;
}

void CWaterfallPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QColor text = palette().color(QPalette::Text);
    const QFontMetrics fm(font());
    const QRectF area = plotArea();
    p.fillRect(area, palette().color(QPalette::Window));

    const PlotAxis fx = frequencyAxis();
    const PlotAxis ty = timeAxis();
    const ColourRange range = colourRange();
    const double low = std::log10(range.low);
    const double span = std::log10(range.high) - low;
    const std::size_t bins = frequencyHz_.size();
    p.save();
    p.setClipRect(area);
    if (bins > 1) {
        const double df = frequencyHz_[1] - frequencyHz_[0];
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const double yTop = area.bottom() - ty.Fraction(RowEnd(r)) * area.height();
            const double yBottom = area.bottom() - ty.Fraction(rows_[r].seconds) * area.height();
            if (yBottom < area.top() || yTop > area.bottom()) {
                continue;
            }
            const std::vector<double>& levels = rows_[r].levels;
            for (std::size_t k = fx.log ? 1 : 0; k < bins && k < levels.size(); ++k) {
                double lowEdge = frequencyHz_[k] - df / 2;
                if (fx.log && !(lowEdge > 0.0)) {
                    lowEdge = frequencyHz_[k] * 0.5;
                }
                const double x0 = area.left() + fx.Fraction(lowEdge) * area.width();
                const double x1 =
                    area.left() + fx.Fraction(frequencyHz_[k] + df / 2) * area.width();
                if (x1 < area.left() || x0 > area.right()) {
                    continue;
                }
                const double v = levels[k];
                const double fraction = v > 0.0 ? (std::log10(v) - low) / span : 0.0;
                // Cells overlap by a hair so no seam shows between them.
                p.fillRect(QRectF(x0, yTop, x1 - x0 + 0.5, yBottom - yTop + 0.5),
                           WaterfallColor(fraction));
            }
        }
    }
    if (dragging_ && !panning_) {
        QPen bandPen(Qt::white, 0, Qt::DashLine);
        bandPen.setCosmetic(true);
        p.setPen(bandPen);
        p.drawRect(QRectF(dragFrom_, dragTo_).normalized());
    }
    p.restore();
    QPen framePen(text, 0);
    framePen.setCosmetic(true);
    p.setPen(framePen);
    p.drawRect(area);
    p.setPen(text);
    if (rows_.empty()) {
        // A record of one run has no captures to stack: say where they come from.
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                   kNoCapturesText);
    }
    // Frequency ticks along the bottom and the axis title.
    if (bins > 1) {
        for (const double t : PlotTicks(fx.low, fx.high, fx.log)) {
            const double x = area.left() + fx.Fraction(t) * area.width();
            p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 3));
            p.drawText(QRectF(x - 30, area.bottom() + 3, 60, fm.height()), Qt::AlignHCenter,
                       PlotTickText(t));
        }
    }
    p.drawText(QRectF(area.left(), area.bottom() + fm.height() + 3, area.width(), fm.height()),
               Qt::AlignHCenter, QStringLiteral("Frequency (Hz)"));
    // Time ticks up the left: seconds from the first capture kept.
    if (!rows_.empty()) {
        for (const double t : PlotTicks(ty.low, ty.high, false, 5)) {
            const double y = area.bottom() - ty.Fraction(t) * area.height();
            p.drawLine(QPointF(area.left() - 3, y), QPointF(area.left(), y));
            p.drawText(QRectF(0, y - fm.height() / 2.0, kLeft - 6, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 s").arg(Figure(t)));
        }
    }
    p.drawText(QRectF(0, 2, kLeft + 120, fm.height()), Qt::AlignLeft,
               QStringLiteral("Time (s, newest at the top)"));

    // The colour bar, its title above it and its decades to its right.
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
    const int labels = std::clamp(static_cast<int>(std::round(span)), 1, 6);
    for (int d = 0; d <= labels; ++d) {
        const double y = bar.top() + bar.height() * d / labels;
        p.drawText(
            QRectF(bar.right() + 4, y - fm.height() / 2.0, kRight - 30, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QString::number(std::pow(10.0, low + span * (1.0 - static_cast<double>(d) / labels)),
                            'g', 2));
    }
    p.drawText(QRectF(bar.left() - 4, 2, kRight, fm.height()), Qt::AlignLeft, levelLabel_);
}

void CWaterfallPlot::UpdateHover(const QPointF& at) {
    hover_.clear();
    const QRectF area = plotArea();
    if (area.contains(at) && frequencyHz_.size() > 1) {
        const double seconds = timeAxis().ValueAt((area.bottom() - at.y()) / area.height());
        const double hz = frequencyAxis().ValueAt((at.x() - area.left()) / area.width());
        const auto row = RowAt(seconds);
        const auto bin = NearestBin(frequencyHz_, hz);
        if (row && bin && *bin < rows_[*row].levels.size()) {
            hover_ = QStringLiteral("%1 s, %2 Hz: %3 %4")
                         .arg(Figure(rows_[*row].seconds), Figure(frequencyHz_[*bin]),
                              Figure(rows_[*row].levels[*bin]), levelLabel_);
        }
    }
    emit readoutChanged();
}

void CWaterfallPlot::mousePressEvent(QMouseEvent* event) {
    dragging_ = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    panning_ =
        event->button() == Qt::MiddleButton || (event->modifiers() & Qt::ControlModifier) != 0;
    dragFrom_ = dragTo_ = event->position();
    dragFrequency_ = frequencyAxis();
    dragTime_ = timeAxis();
}

void CWaterfallPlot::mouseMoveEvent(QMouseEvent* event) {
    const QRectF area = plotArea();
    if (dragging_ && panning_) {
        frequencyZoom_ =
            PanBy(dragFrequency_, -(event->position().x() - dragFrom_.x()) / area.width());
        timeZoom_ = PanBy(dragTime_, (event->position().y() - dragFrom_.y()) / area.height());
    } else if (dragging_) {
        dragTo_ = event->position();
    }
    UpdateHover(event->position());
    update();
}

void CWaterfallPlot::mouseReleaseEvent(QMouseEvent* event) {
    const QRectF area = plotArea();
    const QPointF to = event->position();
    if (dragging_ && !panning_ && std::hypot(to.x() - dragFrom_.x(), to.y() - dragFrom_.y()) >= 4) {
        frequencyZoom_ = RangeBetween(dragFrequency_, (dragFrom_.x() - area.left()) / area.width(),
                                      (to.x() - area.left()) / area.width());
        timeZoom_ = RangeBetween(dragTime_, (area.bottom() - dragFrom_.y()) / area.height(),
                                 (area.bottom() - to.y()) / area.height());
    }
    dragging_ = panning_ = false;
    update();
}

void CWaterfallPlot::mouseDoubleClickEvent(QMouseEvent*) {
    dragging_ = panning_ = false;
    ResetZoom();
}

void CWaterfallPlot::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        return;
    }
    const QRectF area = plotArea();
    const double factor = std::pow(kWheelZoom, steps);
    const QPointF at = event->position();
    frequencyZoom_ = ZoomAbout(frequencyAxis(), (at.x() - area.left()) / area.width(), factor);
    timeZoom_ = ZoomAbout(timeAxis(), (area.bottom() - at.y()) / area.height(), factor);
    update();
    event->accept();
}

void CWaterfallPlot::leaveEvent(QEvent*) {
    hover_.clear();
    emit readoutChanged();
}

} // namespace quiver
