#include "graph/GraphModel.h"

#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/Summary.h"
#include "graph/GraphImages.h"
#include "graph/Pixel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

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

QFont ReadoutFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(17);
    f.setWeight(QFont::Thin);
    f.setStyleStrategy(QFont::NoAntialias);
    const int avg = QFontMetrics(f).averageCharWidth();
    if (avg > 0 && avg != 7) {
        f.setStretch(std::clamp(700 / avg, 50, 200));
    }
    return f;
}

} // namespace

CGraphModel::CGraphModel(const MeasurementRecord& record, DisplayState& display)
    : record_(record), display_(display), tables_(std::make_unique<CChainPixelTables>()) {
    OnNewRecord();
}

void CGraphModel::SetTables(std::unique_ptr<IPixelTables> tables) {
    tables_ = std::move(tables);
    OnNewRecord();
}

void CGraphModel::OnNewRecord() {
    attachedFrequency_ = display_.frequencyView;
    tables_->Attach(&record_, &display_, display_.frequencyView);
}

void CGraphModel::OnRecordGrew() {
    tables_->Grow();
}

bool CGraphModel::ChannelOn(int ch) const {
    switch (ch) {
    case 0:
        return options_.showX == 1;
    case 1:
        return options_.showY == 1;
    case 2:
        return options_.showZ == 1;
    default:
        return options_.showVectorSum == 1 && !display_.frequencyView;
    }
}

QRgb CGraphModel::ChannelColor(int ch) const {
    return ColorOf(colors_.index[static_cast<std::size_t>(kColorX + ch)]);
}

std::int64_t CGraphModel::Position(std::int64_t i) const {
    const auto& pos = record_.samplePositions;
    if (i >= 0 && static_cast<std::size_t>(i) < pos.size()) {
        return pos[static_cast<std::size_t>(i)];
    }
    return 0;
}

double CGraphModel::ValueOf(std::int64_t i, int ch) const {
    const auto k = static_cast<std::size_t>(i);
    if (display_.frequencyView) {
        return (i >= 0 && k < display_.spectrum.size())
                   ? display_.spectrum[k][static_cast<std::size_t>(ch)]
                   : 0.0;
    }
    return (i >= 0 && k < record_.samples.size()) ? record_.samples[k].Channel(ch) : 0.0;
}

// ---------------------------------------------------------------- layout

int CGraphModel::GrownWindow(int size, int width) {
    const double w = width;
    const double b = (w - w / 12) / (size - 1);
    const int grown = Pix(w / b + 1);
    // A plot without width would not grow the window at all; the point must fit.
    return std::max(grown, size + 1);
}

void CGraphModel::StartLiveWindow() {
    st_.liveReading = true;
    st_.liveWindow.assign(1, 100);
    st_.liveIndex = 0;
    st_.windowGrown = false;
}

void CGraphModel::LayoutPoints() {
    const auto [F, H, J, K] = st_.plotRect;
    const int w = H - F;
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    if (st_.liveReading) {
        if (display_.shownCount == 1) {
            st_.zoomed = false;
            st_.fullView = true;
            st_.liveIndex = 0;
            st_.scrollShift = 0;
            st_.scrollAnchor = 0;
            st_.vScrollOffset[0] = 0;
            st_.vMiddle = 0;
        }
        if (st_.liveWindow.empty()) {
            st_.liveWindow.push_back(100);
        }
        st_.liveIndex = std::clamp(st_.liveIndex, 0, static_cast<int>(st_.liveWindow.size()) - 1);
        const int size = st_.liveWindow[static_cast<std::size_t>(st_.liveIndex)];
        st_.pendingStep = static_cast<double>(w) / (size - 1);
        if (display_.shownCount - fi >= size) {
            const int grown = GrownWindow(size, w);
            ++st_.liveIndex;
            if (static_cast<std::size_t>(st_.liveIndex) < st_.liveWindow.size()) {
                st_.liveWindow[static_cast<std::size_t>(st_.liveIndex)] = grown;
            } else {
                st_.liveWindow.push_back(grown);
            }
            st_.windowGrown = true;
        }
    } else if (display_.shownCount < 2) {
        st_.pendingStep = w;
    } else if (motion) {
        st_.pendingStep = static_cast<double>(w) / (static_cast<double>(Position(li - 1)) - 1);
    } else {
        st_.pendingStep = static_cast<double>(w) / (li - fi);
    }
    if (!st_.fullView) {
        return;
    }
    st_.xStep = st_.pendingStep;
    st_.prevPlotRect = st_.plotRect;
    for (int i = 0; i <= 10; ++i) {
        st_.baseTicks[static_cast<std::size_t>(i)] =
            display_.yLow + (display_.yHigh - display_.yLow) / 10 * i;
    }
    FullLayoutParams p;
    p.first = fi - 1;
    p.last = li - 1;
    p.F = F;
    p.step = st_.xStep;
    p.motion = motion;
    p.J = J;
    p.K = K;
    p.t0 = st_.baseTicks[0];
    p.t10 = st_.baseTicks[10];
    p.frequency = display_.frequencyView;
    tables_->FullLayout(p);
}

int CGraphModel::TickSpacing(double xStep, int width) {
    const double target = width / 8.0;
    if (!(xStep > 0.0) || !std::isfinite(xStep)) {
        return 1;
    }
    int n = std::max(1, Pix(std::ceil(target / xStep)));
    while (n > 1 && (n - 1) * xStep >= target) {
        --n;
    }
    while (n < std::numeric_limits<int>::max() && n * xStep < target) {
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- zoom and scroll

void CGraphModel::ComputeZoomCorners(double& A, double& D) const {
    const auto [F, H, J, K] = st_.plotRect;
    const double t0 = st_.baseTicks[0];
    const double t10 = st_.baseTicks[10];
    A = (K - st_.y2) * (t10 - t0) / (K - J) + t0;
    D = (K - st_.y2 + (st_.y2 - st_.y1) / 10) * (t10 - t0) / (K - J) + t0;
}

void CGraphModel::ZoomAndScroll() {
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    if (st_.fullView || fi >= li) {
        return;
    }
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    const auto [F, H, J, K] = st_.plotRect;
    st_.hScrollMax = motion ? static_cast<int>(Position(li - 1)) : li - fi + 1;
    const bool rectChanged = !(st_.plotRect == st_.prevPlotRect);
    if (rectChanged) {
        st_.applyZoom = false;
    }
    if (st_.applyZoom) {
        double A = 0.0, D = 0.0;
        ComputeZoomCorners(A, D);
        st_.zoomLow = std::trunc(A * 1000) * 0.001;
        st_.zoomTop = std::trunc(D * 1000) * 0.001;
    }
    for (int k = 0; k <= 10; ++k) {
        st_.zoomTicks[static_cast<std::size_t>(k)] =
            st_.zoomLow + (k + st_.vScrollOffset[1]) * (st_.zoomTop - st_.zoomLow);
    }
    if (st_.applyZoom) {
        tables_->ZoomX(fi - 1, li - 1, F, H, st_.x1, st_.x2);
    }
    tables_->ZoomY(fi - 1, li - 1, J, K, st_.zoomTicks[0], st_.zoomTicks[10]);
    if (rectChanged) {
        tables_->RescaleX(fi - 1, li - 1, st_.prevPlotRect, st_.plotRect);
    }
    if (!st_.scrollReady && display_.shownCount >= 2) {
        const double x0 = tables_->X(fi - 1, 1);
        const double d = motion ? st_.xStep : tables_->X(fi, 1) - x0;
        st_.scrollAnchor = Pix((F - (x0 + st_.scrollShift * d)) / d + st_.scrollShift);
        st_.hScrollPos = st_.scrollAnchor - st_.scrollShift + 1;
        const auto& t = st_.zoomed ? st_.zoomTicks : st_.baseTicks;
        const double tick = t[1] - t[0];
        st_.vMiddle = Pix((t[5] - display_.yLow) / tick);
        st_.vRangeSteps = Pix((display_.yHigh - display_.yLow) / tick);
        st_.scrollReady = true;
        st_.hScrollEnabled = true;
        st_.vScrollEnabled = true;
    }
}

double CGraphModel::DisplayedX(std::int64_t i) const {
    return tables_->X(i, Slot()) + st_.scrollShift * st_.xStep;
}

void CGraphModel::VisiblePoints() {
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    const auto [F, H, J, K] = st_.plotRect;
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    if (!motion) {
        st_.firstVisible = st_.scrollAnchor - st_.scrollShift + 1;
        st_.lastVisible = Pix(st_.firstVisible + (H - F) / st_.xStep + 2);
        return;
    }
    const std::int64_t first = fi - 1;
    const std::int64_t last = li - 1;
    if (last < first || DisplayedX(last) < F || DisplayedX(first) > H) {
        st_.firstVisible = 0;
        st_.lastVisible = 0;
        return;
    }
    // Displayed x grows with the position: find the edges by bisection.
    auto firstAtOrRight = [&](double edge, bool strictLeft) {
        std::int64_t lo = first, hi = last + 1;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            const double x = DisplayedX(mid);
            if (strictLeft ? x < edge : !(x >= edge)) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        return lo;
    };
    int fv = static_cast<int>(firstAtOrRight(F, true) - first + 1);
    if (fv > 1) {
        --fv;
    }
    const std::int64_t atH = firstAtOrRight(H, false);
    st_.firstVisible = fv;
    st_.lastVisible = static_cast<int>(atH > last ? last - first + 1 : atH - first + 1);
}

void CGraphModel::ResetZoom() {
    st_.readoutEnabled = false;
    st_.zoomed = false;
    st_.fullView = true;
    st_.scrollShift = 0;
    st_.scrollAnchor = 0;
    st_.vScrollOffset[0] = 0;
    st_.vMiddle = 0;
    st_.hScrollEnabled = false;
    st_.vScrollEnabled = false;
    InvalidateGraph();
}

void CGraphModel::InvalidateGraph() {
    if (host_ != nullptr) {
        host_->Invalidate(st_.layout.frame, true);
    }
}

void CGraphModel::InvalidateFrame() {
    InvalidateGraph();
}

namespace {

// Scroll arithmetic in 64 bits, stored back saturated: the page size and the
// vertical range come from pixel conversions that may sit at the int limits.
int ClampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

void CGraphModel::HScroll(ScrollAction action, int thumbPos, int pointerX) {
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    const auto [F, H, J, K] = st_.plotRect;
    const std::int64_t anchor = st_.scrollAnchor;
    std::int64_t shift = st_.scrollShift;
    const std::int64_t P = anchor - shift + 1;
    const std::int64_t T = motion ? Position(display_.lastIndex - 1)
                                  : std::int64_t{display_.lastIndex} - display_.firstIndex + 1;
    const std::int64_t d = std::int64_t{Pix((H - F) / st_.xStep)} + 1;
    switch (action) {
    case ScrollAction::LineLeft:
        if (P >= 1) {
            shift += 1;
        }
        break;
    case ScrollAction::LineRight:
        if (P < T) {
            shift -= 1;
        }
        break;
    case ScrollAction::PageLeft:
        if (d < P) {
            shift += d;
        } else {
            shift = anchor + 1; // position 0
        }
        break;
    case ScrollAction::PageRight:
        if (P < T - d) {
            shift -= d;
        } else {
            shift = anchor + 1 - T; // position T
        }
        break;
    case ScrollAction::Thumb: {
        std::int64_t q = thumbPos;
        if (T > 32767) {
            // Beyond the 16-bit positions of the bar the thumb follows the
            // pointer, with dead zones of 30 pixels at both ends.
            if (pointerX < F + 30) {
                q = 0;
            } else if (pointerX > H - 30) {
                q = T;
            } else {
                q = Pix(static_cast<double>(pointerX - F - 30) / ((H - F) - 60) *
                        static_cast<double>(T));
            }
        }
        shift = anchor + 1 - q;
        break;
    }
    }
    st_.scrollShift = ClampInt(shift);
    st_.hScrollPos = ClampInt(anchor - st_.scrollShift + 1);
    InvalidateGraph();
}

void CGraphModel::VScroll(ScrollAction action, int thumbPos) {
    st_.vScrollUsed = true;
    int& offset = st_.vScrollOffset[st_.zoomed ? 1 : 0];
    std::int64_t v = offset;
    const std::int64_t R = st_.vRangeSteps;
    const std::int64_t M = st_.vMiddle;
    const std::int64_t Q = R - M - v + 1;
    switch (action) {
    case ScrollAction::LineLeft: // up
        if (R - M - v >= 0) {
            v += 1;
        }
        break;
    case ScrollAction::LineRight: // down
        if (Q < R) {
            v -= 1;
        }
        break;
    case ScrollAction::PageLeft:
        if (Q > 10) {
            v += 10;
        } else {
            v = R - M + 1;
        }
        break;
    case ScrollAction::PageRight:
        if (Q < R - 10) {
            v -= 10;
        } else {
            v = 1 - M;
        }
        break;
    case ScrollAction::Thumb:
        v = R - M - thumbPos + 1;
        break;
    }
    offset = ClampInt(v);
    InvalidateGraph();
}

bool CGraphModel::UseAutomaticRange() {
    if (display_.autoRange && display_.yHigh == display_.autoHigh &&
        display_.yLow == display_.autoLow) {
        return false;
    }
    display_.autoRange = true;
    display_.yHigh = display_.autoHigh;
    display_.yLow = display_.autoLow;
    if (host_ != nullptr) {
        host_->Invalidate(QRect(0, 0, buffer_.width(), buffer_.height()), true);
    }
    return true;
}

bool CGraphModel::UseConfiguredRange() {
    if (!display_.autoRange) {
        return false;
    }
    display_.autoRange = false;
    display_.yHigh = display_.axisHigh;
    display_.yLow = display_.axisLow;
    if (host_ != nullptr) {
        host_->Invalidate(QRect(0, 0, buffer_.width(), buffer_.height()), true);
    }
    return true;
}

// ---------------------------------------------------------------- mouse

void CGraphModel::MousePress(int x, int y) {
    if (display_.shownCount <= 0 || display_.displayMode == 0) {
        return;
    }
    const auto [F, H, J, K] = st_.plotRect;
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    y = std::clamp(y, std::min(J, K), std::max(J, K));
    if (st_.cursorShown) {
        st_.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(st_.cursorX, J, 1, K - J + 1), false);
        }
    }
    st_.x1 = x;
    st_.y1 = y;
    st_.dragging = true;
    st_.clickOnly = true;
    st_.dragStart = QPoint(x, y);
    st_.dragLast = QPoint(x, y);
    if (host_ != nullptr) {
        host_->StartTimer(3, 10);
    }
}

void CGraphModel::MouseMove(int x, int y) {
    if (display_.shownCount <= 0 || display_.displayMode == 0 || !st_.readoutEnabled) {
        return;
    }
    const auto [F, H, J, K] = st_.plotRect;
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    if (st_.dragging) {
        st_.dragMoved = true;
        y = std::clamp(y, std::min(J, K), std::max(J, K));
        const QPoint pt(x, y);
        if (pt != st_.dragStart) {
            const QRect before = QRect(st_.dragStart, st_.dragLast).normalized();
            st_.clickOnly = false;
            st_.dragLast = pt;
            if (host_ != nullptr) {
                const QRect after = QRect(st_.dragStart, st_.dragLast).normalized();
                host_->Invalidate(before.united(after).adjusted(-1, -1, 1, 1), false);
            }
        }
        return;
    }
    if (J + 1 <= y && y <= K) {
        if (host_ != nullptr) {
            host_->StartTimer(1, 100);
        }
        const int p = ReadoutPoint(x);
        st_.readoutPoint = p;
        if (host_ != nullptr && st_.cursorShown) {
            host_->Invalidate(QRect(st_.cursorX, J, 1, K - J + 1), false);
        }
        st_.cursorX = x;
        st_.cursorShown = true;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(x, J, 1, K - J + 1), false);
        }
        if (FormatReadout(p) && !buffer_.isNull()) {
            DrawReadout(buffer_);
            if (host_ != nullptr) {
                host_->Invalidate(QRect(F - 80, K + 75, std::max(H - F + 80, 1) + 700, 23), false);
            }
        }
    } else if (st_.cursorShown) {
        st_.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(st_.cursorX, J, 1, K - J + 1), false);
        }
    }
}

void CGraphModel::MouseRelease(int x, int y) {
    st_.dragMoved = false;
    if (display_.shownCount <= 0 || display_.displayMode == 0) {
        return;
    }
    const auto [F, H, J, K] = st_.plotRect;
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    y = std::clamp(y, std::min(J, K), std::max(J, K));
    if (st_.dragging) {
        const QRect band = QRect(st_.dragStart, st_.dragLast).normalized();
        st_.dragging = false;
        if (host_ != nullptr) {
            host_->Invalidate(band.adjusted(-1, -1, 1, 1), false);
            host_->StopTimer(3);
        }
    }
    if (!st_.clickOnly) {
        if (x - st_.x1 > 3 || x - st_.x1 < -3) {
            st_.x2 = x;
            st_.y2 = y;
            if (st_.zoomed) {
                st_.baseTicks = st_.zoomTicks;
                tables_->Rebase(display_.firstIndex - 1, display_.shownCount - 1);
            }
            if (st_.x2 < st_.x1) {
                std::swap(st_.x1, st_.x2);
            }
            if (st_.y2 < st_.y1) {
                std::swap(st_.y1, st_.y2);
            }
            const double X0 = tables_->X(0, 0);
            const int w = H - F;
            const double left = F - (st_.x1 - X0) * w / (st_.x2 - st_.x1);
            const double next = F - (st_.x1 - X0 - st_.xStep) * w / (st_.x2 - st_.x1);
            double A = 0.0, D = 0.0;
            ComputeZoomCorners(A, D);
            if (D - A >= 0.001 && w > next - left) {
                st_.zoomed = true;
                st_.vScrollOffset[1] = 0;
                st_.applyZoom = true;
                st_.fullView = false;
                st_.scrollReady = false;
                st_.clickOnly = true;
                st_.xStep = next - left;
            } else {
                st_.applyZoom = false;
            }
        }
        InvalidateGraph();
    }
}

void CGraphModel::OnCursorTimer(QPoint pointer) {
    const auto [F, H, J, K] = st_.plotRect;
    if ((pointer.y() >= K || pointer.y() <= J) && st_.cursorShown) {
        st_.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(st_.cursorX, J, 1, K - J + 1), false);
        }
    }
    if (host_ != nullptr) {
        host_->StopTimer(1);
    }
}

void CGraphModel::OnDragTimer(QPoint pointer, QSize client) {
    const auto [F, H, J, K] = st_.plotRect;
    const int l = 0, t = 0, r = client.width(), b = client.height();
    const int mb = K < b ? b - K - 20 : 0;
    const int mr = H < r ? 20 : 0;
    const int x = pointer.x(), y = pointer.y();
    if (st_.dragging && (y >= b - mb || y <= t + J - 5 || x >= r - mr || x <= l + F - 50)) {
        st_.applyZoom = false;
        const QRect band = QRect(st_.dragStart, st_.dragLast).normalized();
        st_.dragging = false;
        st_.dragMoved = false;
        st_.clickOnly = true;
        if (host_ != nullptr) {
            host_->Invalidate(band.adjusted(-1, -1, 1, 1), false);
            host_->Invalidate(QRect(QPoint(F, J), QPoint(H, K)), true);
            host_->StopTimer(3);
        }
    }
}

// ---------------------------------------------------------------- readout

int CGraphModel::ReadoutPoint(int x) const {
    if (display_.shownCount <= 1) {
        return 0;
    }
    const int s = Slot();
    const int fi = display_.firstIndex;
    const bool motion = display_.header.IsMotionDetection() && !display_.frequencyView;
    int p = 0;
    if (!motion) {
        const double x0 = tables_->X(fi - 1, s);
        const double x1 = tables_->X(fi, s);
        p = Pix((x - x0) / (x1 - x0) + fi - 1 - st_.scrollShift);
        const std::int64_t k = static_cast<std::int64_t>(p) + st_.scrollShift;
        if (x - tables_->X(k, s) > tables_->X(k + 1, s) - x &&
            p < std::numeric_limits<int>::max()) {
            p = p + 1;
        }
    } else {
        const std::int64_t last = display_.lastIndex - 1;
        std::int64_t lo = fi - 1, hi = last + 1;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (DisplayedX(mid) < x) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const std::int64_t i = std::min(lo, last);
        p = static_cast<int>(i - 1);
        if (i - 1 < fi - 1 || x - DisplayedX(i - 1) > DisplayedX(i) - x) {
            p = static_cast<int>(i);
        }
    }
    return std::min(p, display_.lastIndex - 1);
}

bool CGraphModel::FormatReadout(int p) {
    if (p < 0 || p >= display_.shownCount) {
        return false;
    }
    const bool freq = display_.frequencyView;
    std::string position;
    if (freq) {
        position = FormatFixed2(p * 256.0 / 256.0);
    } else {
        position = SampleTimeLabel(record_, display_, p);
    }
    st_.readoutLines[0] =
        "Data Point No.:" + FormatInt(p + 1) + (freq ? "      Frequency:" : "    Time:") + position;
    static const char* const names[4] = {"X:", "Y:", "Z:", "Vector Sum:"};
    for (int ch = 0; ch < 4; ++ch) {
        st_.readoutLines[static_cast<std::size_t>(ch + 1)] =
            (freq && ch == 3) ? std::string() : names[ch] + FormatFixed2(ValueOf(p, ch));
    }
    return true;
}

void CGraphModel::DrawReadout(QImage& img) {
    const auto [F, H, J, K] = st_.plotRect;
    QPainter p(&img);
    p.setFont(ReadoutFont());
    const QFontMetrics fm(p.font());
    auto text = [&](int x, int y, const std::string& s, QRgb color, QRgb bg) {
        if (s.empty()) {
            return;
        }
        const QString q = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
        p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), QColor(bg));
        p.setPen(QColor(color));
        p.drawText(x, y + fm.ascent(), q);
    };
    p.fillRect(QRect(F, K + 75, H - F, 23), Qt::black);
    text(F - 80, K + 75, st_.readoutLines[0], qRgb(0, 200, 200), qRgb(0, 0, 0));
    const int o = st_.readoutOffset;
    const QRgb bg = ColorOf(colors_.index[kColorBackground]);
    p.fillRect(QRect(F + o + 250, K + 75, o + 275, 23), QColor(bg));
    const int xs[4] = {F + o + 250, F + o + 330, F + o + 410, F + o + 490};
    for (int ch = 0; ch < (display_.frequencyView ? 3 : 4); ++ch) {
        text(xs[ch], K + 75, st_.readoutLines[static_cast<std::size_t>(ch + 1)], ChannelColor(ch),
             bg);
    }
}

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
        Line(p, x0, y0, x1, y1);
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
    if (display_.header.rateCode == 0) {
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
    if (display_.displayMode == 0) {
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

// ---------------------------------------------------------------- live

void CGraphModel::AppendLivePoint() {
    tables_->Grow();
    if (buffer_.isNull()) {
        LayoutPoints();
        InvalidateGraph();
        return;
    }
    st_.layout =
        ComputeGraphLayout(0, 0, buffer_.width(), buffer_.height(), display_.summaryHeight);
    st_.plotRect = st_.layout.plot;
    LayoutPoints();
    if (st_.dragMoved) {
        return;
    }
    const auto [F, H, J, K] = st_.plotRect;
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    if (!st_.fullView) {
        if (st_.liveReading) {
            const int s = Slot();
            const double x0 = tables_->X(fi - 1, s);
            const double d = tables_->X(fi, s) - x0;
            const double xl = (st_.scrollShift + li - fi - 1) * d + x0;
            if (!(xl < H)) {
                if (!st_.vScrollUsed) {
                    st_.scrollShift -= 1;
                }
                st_.hScrollPos = st_.scrollAnchor - st_.scrollShift + 1;
            }
            st_.vScrollUsed = false;
        }
        InvalidateGraph();
        return;
    }
    if (st_.windowGrown) {
        st_.windowGrown = false;
        InvalidateFrame();
        return;
    }
    const int n = display_.shownCount;
    if (n <= 2) {
        InvalidateFrame();
        return;
    }
    for (int ch = 0; ch < 4; ++ch) {
        const int y0 = Pix(tables_->Y(n - 2, ch, 0));
        const int y1 = Pix(tables_->Y(n - 1, ch, 0));
        const auto crosses = [&](int edge) {
            return (y0 < edge && edge < y1) || (y1 < edge && edge < y0);
        };
        if (crosses(J) || crosses(K)) {
            InvalidateFrame();
            return;
        }
    }
    st_.savedStep = st_.xStep;
    QPainter p(&buffer_);
    penValid_ = false;
    target_ = &buffer_;
    const int a = n - fi;
    int left = H, right = F, top = K, bottom = J;
    for (int ch = 0; ch < 4; ++ch) {
        if (!ChannelOn(ch)) {
            continue;
        }
        DrawSegment(p, a, ch, false, a + 1);
        const int x0 = PointX(a, false), x1 = PointX(a + 1, false);
        const int y0 = Pix(tables_->Y(n - 2, ch, 0)), y1 = Pix(tables_->Y(n - 1, ch, 0));
        left = std::min({left, x0, x1});
        right = std::max({right, x0, x1});
        top = std::min({top, y0, y1});
        bottom = std::max({bottom, y0, y1});
    }
    p.end();
    if (host_ != nullptr && left <= right) {
        host_->Invalidate(QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3)), false);
    }
}

} // namespace quiver
