#include "ui/analysis/SpectrumPlot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

constexpr int kLeft = 64;
constexpr int kRight = 12;
constexpr int kTop = 10;
constexpr int kBottom = 36;
// A press that moves less than this is a click, not a drag.
constexpr double kDragThreshold = 4.0;
// One wheel step narrows the range to this share of it.
constexpr double kWheelZoom = 0.8;
// P looks this many bins either side of the pointer.
constexpr std::size_t kPeakReach = 8;

QString Figure(double v) {
    return QString::number(v, 'g', 5);
}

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
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void CSpectrumPlot::SetData(std::vector<double> frequencyHz, std::vector<PlotCurve> curves,
                            const QString& levelLabel, SpectrumKind kind) {
    if (frequencyHz != frequencyHz_) {
        // Bins of another grid: cursors and markers would point elsewhere.
        cursors_ = {};
        peakMarkers_ = {};
        hoverBin_.reset();
    }
    frequencyHz_ = std::move(frequencyHz);
    curves_ = std::move(curves);
    levelLabel_ = levelLabel;
    kind_ = kind;
    update();
    emit readoutChanged();
}

void CSpectrumPlot::Clear() {
    SetData({}, {}, {});
}

void CSpectrumPlot::SetLogFrequency(bool on) {
    logFrequency_ = on;
    frequencyZoom_.reset();
    update();
}

void CSpectrumPlot::SetLogLevel(bool on) {
    logLevel_ = on;
    levelZoom_.reset();
    update();
}

void CSpectrumPlot::SetHarmonics(bool on) {
    harmonics_ = on;
    update();
}

void CSpectrumPlot::SetDifference(bool on) {
    difference_ = on;
    levelZoom_.reset();
    update();
}

void CSpectrumPlot::ResetZoom() {
    frequencyZoom_.reset();
    levelZoom_.reset();
    update();
}

SpectrumAxes CSpectrumPlot::axes() const {
    SpectrumAxes a = BuildSpectrumAxes(frequencyHz_, curves_, logFrequency_,
                                       logLevel_ && !difference_, frequencyZoom_, levelZoom_);
    if (difference_ && !levelZoom_) {
        // dB either side of 0: symmetric about it.
        double top = 1.0;
        for (const PlotCurve& c : curves_) {
            for (std::size_t k = a.firstBin; k < c.values.size(); ++k) {
                if (std::isfinite(c.values[k])) {
                    top = std::max(top, std::fabs(c.values[k]));
                }
            }
        }
        a.level = {-top * 1.05, top * 1.05, false};
    }
    return a;
}

QRectF CSpectrumPlot::plotArea() const {
    return QRectF(kLeft, kTop, std::max(10, width() - kLeft - kRight),
                  std::max(10, height() - kTop - kBottom));
}

QPointF CSpectrumPlot::PointOf(double hz, double level) const {
    const SpectrumAxes a = axes();
    const QRectF area = plotArea();
    return {area.left() + a.frequency.Fraction(hz) * area.width(),
            area.bottom() - a.level.Fraction(level) * area.height()};
}

void CSpectrumPlot::SetCursorA(std::optional<std::size_t> bin) {
    cursors_.a = bin;
    update();
    emit readoutChanged();
}

void CSpectrumPlot::SetCursorB(std::optional<std::size_t> bin) {
    cursors_.b = bin;
    update();
    emit readoutChanged();
}

std::optional<SpectrumCursorReadout> CSpectrumPlot::cursorReadout() const {
    return ReadCursors(frequencyHz_, curves_, cursors_, kind_);
}

std::vector<double> CSpectrumPlot::harmonics() const {
    if (!harmonics_ || !cursors_.a || *cursors_.a >= frequencyHz_.size() || frequencyHz_.empty()) {
        return {};
    }
    return HarmonicFrequencies(frequencyHz_[*cursors_.a], frequencyHz_.back());
}

QString CSpectrumPlot::Level(double v) const {
    return difference_ ? QStringLiteral("%1 dB").arg(Figure(v)) : Figure(v);
}

QString CSpectrumPlot::hoverText() const {
    if (!hoverBin_ || *hoverBin_ >= frequencyHz_.size()) {
        return {};
    }
    const std::size_t k = *hoverBin_;
    const double width = frequencyHz_.size() > 1 ? frequencyHz_[1] - frequencyHz_[0] : 0.0;
    QString text =
        QStringLiteral("%1 Hz (bin width %2 Hz):").arg(Figure(frequencyHz_[k]), Figure(width));
    for (const PlotCurve& c : curves_) {
        if (k < c.values.size()) {
            text += QStringLiteral(" %1 %2;").arg(c.name, Level(c.values[k]));
        }
    }
    text.chop(1);
    return text + QStringLiteral(" (") + levelLabel_ + QLatin1Char(')');
}

QString CSpectrumPlot::cursorText() const {
    QString text;
    auto levels = [this](std::size_t bin) {
        QString t;
        for (std::size_t a = 0; a < 3 && a < curves_.size(); ++a) {
            if (bin < curves_[a].values.size()) {
                t += QStringLiteral(" %1 %2").arg(curves_[a].name, Level(curves_[a].values[bin]));
            }
        }
        return t;
    };
    if (cursors_.a && *cursors_.a < frequencyHz_.size()) {
        text += QStringLiteral("A %1 Hz:%2")
                    .arg(Figure(frequencyHz_[*cursors_.a]), levels(*cursors_.a));
    }
    if (cursors_.b && *cursors_.b < frequencyHz_.size()) {
        text += QStringLiteral("%1B %2 Hz:%3")
                    .arg(text.isEmpty() ? QString() : QStringLiteral("   "),
                         Figure(frequencyHz_[*cursors_.b]), levels(*cursors_.b));
    }
    if (const auto r = cursorReadout()) {
        text += QStringLiteral("   Δf %1 Hz").arg(Figure(r->deltaHz));
        if (!difference_) {
            text += kind_ == SpectrumKind::Density ? QStringLiteral(", B/A (10·log10):")
                                                   : QStringLiteral(", B/A (20·log10):");
            for (std::size_t a = 0; a < 3 && a < curves_.size(); ++a) {
                text += QStringLiteral(" %1 %2").arg(
                    curves_[a].name, r->ratioDb[a] ? QStringLiteral("%1 dB").arg(
                                                         QString::number(*r->ratioDb[a], 'f', 2))
                                                   : QStringLiteral("-"));
            }
        }
    }
    return text;
}

std::optional<std::size_t> CSpectrumPlot::BinAt(double x) const {
    const SpectrumAxes a = axes();
    const QRectF area = plotArea();
    if (frequencyHz_.empty()) {
        return std::nullopt;
    }
    const double hz = a.frequency.ValueAt((x - area.left()) / area.width());
    auto bin = NearestBin(frequencyHz_, hz);
    if (bin && *bin < a.firstBin) {
        bin = a.firstBin;
    }
    return bin;
}

QRectF CSpectrumPlot::LegendRect(const QRectF& area, int corner) const {
    const QFontMetrics fm(font());
    double w = 0;
    for (const PlotCurve& c : curves_) {
        w = std::max<double>(w, fm.horizontalAdvance(c.name));
    }
    w += 34;
    const double h = fm.height() * static_cast<double>(curves_.size()) + 6;
    const double x = (corner % 2 == 0) ? area.right() - w - 4 : area.left() + 4;
    const double y = corner < 2 ? area.top() + 4 : area.bottom() - h - 4;
    return {x, y, w, h};
}

int CSpectrumPlot::legendCorner() const {
    // The corner whose rectangle covers the fewest points of the curves.
    const SpectrumAxes a = axes();
    const QRectF area = plotArea();
    int best = 0;
    std::size_t fewest = SIZE_MAX;
    for (int corner = 0; corner < 4; ++corner) {
        const QRectF box = LegendRect(area, corner).adjusted(-4, -4, 4, 4);
        std::size_t inside = 0;
        for (const PlotCurve& c : curves_) {
            for (std::size_t k = a.firstBin; k < c.values.size() && k < frequencyHz_.size(); ++k) {
                const double v = c.values[k];
                if (a.level.log && !(v > 0.0)) {
                    continue;
                }
                const QPointF p(area.left() + a.frequency.Fraction(frequencyHz_[k]) * area.width(),
                                area.bottom() -
                                    std::clamp(a.level.Fraction(v), 0.0, 1.0) * area.height());
                inside += box.contains(p) ? 1 : 0;
            }
        }
        if (inside < fewest) {
            fewest = inside;
            best = corner;
        }
    }
    return best;
}

void CSpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    const QRectF area = plotArea();
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);
    const SpectrumAxes a = axes();
    const PlotAxis& fx = a.frequency;
    const PlotAxis& ly = a.level;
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
        p.drawText(QRectF(x - 40, area.bottom() + 2, 80, fm.height()), Qt::AlignHCenter,
                   PlotTickText(t));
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
        for (std::size_t k = a.firstBin; k < c.values.size() && k < frequencyHz_.size(); ++k) {
            const double v = c.values[k];
            if ((ly.log && !(v > 0.0)) || !std::isfinite(v)) {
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
    p.setRenderHint(QPainter::Antialiasing, false);

    // Harmonic marks, cursors and peak markers.
    QPen harmonicPen(QColor(140, 90, 160), 0, Qt::DashDotLine);
    harmonicPen.setCosmetic(true);
    p.setPen(harmonicPen);
    for (const double h : harmonics()) {
        const double x = xAt(h);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    const std::pair<const std::optional<std::size_t>*, QString> cursorMarks[] = {
        {&cursors_.a, QStringLiteral("A")}, {&cursors_.b, QStringLiteral("B")}};
    for (const auto& [bin, name] : cursorMarks) {
        if (!*bin || **bin >= frequencyHz_.size()) {
            continue;
        }
        const double x = xAt(frequencyHz_[**bin]);
        QPen cursorPen(text, 0, Qt::SolidLine);
        cursorPen.setCosmetic(true);
        p.setPen(cursorPen);
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.drawText(QPointF(x + 3, area.top() + fm.ascent()), name);
    }
    for (std::size_t axis = 0; axis < 3 && axis < curves_.size(); ++axis) {
        const auto& marker = peakMarkers_[axis];
        if (!marker || *marker >= curves_[axis].values.size() || *marker >= frequencyHz_.size()) {
            continue;
        }
        const QPointF at(xAt(frequencyHz_[*marker]), yAt(curves_[axis].values[*marker]));
        QPolygonF triangle({at, at + QPointF(-5, -9), at + QPointF(5, -9)});
        p.setPen(curves_[axis].color);
        p.setBrush(curves_[axis].color);
        p.drawPolygon(triangle);
        p.setBrush(Qt::NoBrush);
        p.drawText(at + QPointF(7, -8), QStringLiteral("%1 Hz").arg(Figure(frequencyHz_[*marker])));
    }
    if (drag_ == Drag::Zoom) {
        QPen bandPen(text, 0, Qt::DashLine);
        bandPen.setCosmetic(true);
        p.setPen(bandPen);
        p.drawRect(QRectF(dragFrom_, dragTo_).normalized());
    }
    p.restore();

    // The legend, in the corner where it hides the least of the curves.
    if (!curves_.empty()) {
        const QRectF box = LegendRect(area, legendCorner());
        QColor back = palette().color(QPalette::Base);
        back.setAlpha(220);
        p.fillRect(box, back);
        double y = box.top() + 3;
        for (const PlotCurve& c : curves_) {
            const double x = box.left() + 4;
            QPen pen(c.color, 2 * devicePixelRatioF(), c.dashed ? Qt::DashLine : Qt::SolidLine);
            pen.setCosmetic(true);
            p.setPen(pen);
            p.drawLine(QPointF(x, y + fm.height() / 2.0), QPointF(x + 20, y + fm.height() / 2.0));
            p.setPen(text);
            p.drawText(QPointF(x + 24, y + fm.ascent()), c.name);
            y += fm.height();
        }
    }
}

void CSpectrumPlot::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    dragFrom_ = dragTo_ = event->position();
    dragAxes_ = axes();
    const bool pan =
        event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier) != 0);
    drag_ = pan ? Drag::Pan : event->button() == Qt::LeftButton ? Drag::Zoom : Drag::None;
}

void CSpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position();
    const QRectF area = plotArea();
    if (drag_ == Drag::Pan) {
        const double dx = (event->position().x() - dragFrom_.x()) / area.width();
        const double dy = (event->position().y() - dragFrom_.y()) / area.height();
        frequencyZoom_ = PanBy(dragAxes_.frequency, -dx);
        levelZoom_ = PanBy(dragAxes_.level, dy);
    } else if (drag_ == Drag::Zoom) {
        dragTo_ = event->position();
    }
    hoverBin_ = area.contains(pointer_) ? BinAt(pointer_.x()) : std::nullopt;
    update();
    emit readoutChanged();
}

void CSpectrumPlot::mouseReleaseEvent(QMouseEvent* event) {
    const Drag was = drag_;
    drag_ = Drag::None;
    const QRectF area = plotArea();
    const QPointF to = event->position();
    const bool moved = std::hypot(to.x() - dragFrom_.x(), to.y() - dragFrom_.y()) >= kDragThreshold;
    if (was == Drag::Zoom && moved) {
        const auto fraction = [&](const QPointF& p) {
            return std::pair{(p.x() - area.left()) / area.width(),
                             (area.bottom() - p.y()) / area.height()};
        };
        const auto [x0, y0] = fraction(dragFrom_);
        const auto [x1, y1] = fraction(to);
        frequencyZoom_ = RangeBetween(dragAxes_.frequency, x0, x1);
        levelZoom_ = RangeBetween(dragAxes_.level, y0, y1);
    } else if (was == Drag::Zoom && area.contains(to)) {
        const auto bin = BinAt(to.x());
        if ((event->modifiers() & Qt::ShiftModifier) != 0) {
            cursors_.b = bin;
        } else {
            cursors_.a = bin;
        }
    }
    update();
    emit readoutChanged();
}

void CSpectrumPlot::mouseDoubleClickEvent(QMouseEvent*) {
    drag_ = Drag::None;
    ResetZoom();
}

void CSpectrumPlot::wheelEvent(QWheelEvent* event) {
    const QRectF area = plotArea();
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        return;
    }
    const SpectrumAxes a = axes();
    const double factor = std::pow(kWheelZoom, steps);
    const QPointF at = event->position();
    frequencyZoom_ = ZoomAbout(a.frequency, (at.x() - area.left()) / area.width(), factor);
    levelZoom_ = ZoomAbout(a.level, (area.bottom() - at.y()) / area.height(), factor);
    update();
    event->accept();
}

void CSpectrumPlot::keyPressEvent(QKeyEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    std::optional<std::size_t>& cursor = shift ? cursors_.b : cursors_.a;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (frequencyHz_.empty()) {
            break;
        }
        const std::size_t last = frequencyHz_.size() - 1;
        std::size_t bin = cursor.value_or(0);
        if (!cursor) {
            bin = 0;
        } else if (event->key() == Qt::Key_Left) {
            bin = bin > 0 ? bin - 1 : 0;
        } else {
            bin = std::min(bin + 1, last);
        }
        cursor = bin;
        break;
    }
    case Qt::Key_P: {
        const std::size_t near = hoverBin_.value_or(cursors_.a.value_or(0));
        for (std::size_t axis = 0; axis < 3 && axis < curves_.size(); ++axis) {
            peakMarkers_[axis] = PeakNear(curves_[axis].values, near, kPeakReach);
        }
        break;
    }
    case Qt::Key_Escape:
        cursors_ = {};
        peakMarkers_ = {};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    update();
    emit readoutChanged();
}

void CSpectrumPlot::leaveEvent(QEvent*) {
    hoverBin_.reset();
    update();
    emit readoutChanged();
}

} // namespace quiver
