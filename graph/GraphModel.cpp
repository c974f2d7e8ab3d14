// The graph model: layout computation, zoom and scroll state and arithmetic,
// the range commands and the live append.
#include "graph/GraphModel.h"

#include "graph/Pixel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quiver {

CGraphModel::CGraphModel(const MeasurementRecord& record, DisplayState& display, Settings& settings)
    : record_(record), display_(display), tables_(std::make_unique<CChainPixelTables>()),
      settings_(settings), colors_(settings.colors), options_(settings.view) {
    OnNewRecord();
}

CGraphModel::CGraphModel(const MeasurementRecord& record, DisplayState& display)
    : CGraphModel(record, display, std::make_unique<Settings>()) {}

CGraphModel::CGraphModel(const MeasurementRecord& record, DisplayState& display,
                         std::unique_ptr<Settings> own)
    : CGraphModel(record, display, *own) {
    ownSettings_ = std::move(own);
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
    display_.yHigh = settings_.axisHigh;
    display_.yLow = settings_.axisLow;
    if (host_ != nullptr) {
        host_->Invalidate(QRect(0, 0, buffer_.width(), buffer_.height()), true);
    }
    return true;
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
