// The graph model: layout computation, zoom and scroll state and arithmetic,
// the range commands and the live append.
#include "graph/GraphModel.h"

#include "graph/GraphPainter.h"
#include "graph/Pixel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quiver {

CGraphModel::CGraphModel(const MeasurementRecord& record, const DisplayState& display,
                         Settings& settings)
    : record_(record), display_(display), tables_(std::make_unique<CChainPixelTables>()),
      settings_(settings), colors_(settings.colors), options_(settings.view) {
    OnNewRecord();
}

CGraphModel::CGraphModel(const MeasurementRecord& record, const DisplayState& display)
    : CGraphModel(record, display, std::make_unique<Settings>()) {}

CGraphModel::CGraphModel(const MeasurementRecord& record, const DisplayState& display,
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
    LiveWindow& live = st_.live;
    live.reading = true;
    live.sizes.assign(1, 100);
    live.index = 0;
    live.grown = false;
}

void CGraphModel::LayoutPoints() {
    const auto [F, H, J, K] = plot();
    const int w = H - F;
    const bool motion = Motion();
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    AxisScale& scale = st_.scale;
    LiveWindow& live = st_.live;
    if (live.reading) {
        if (display_.shownCount == 1) {
            st_.zoom.zoomed = false;
            st_.zoom.fullView = true;
            live.index = 0;
            st_.scroll.shift = 0;
            st_.scroll.anchor = 0;
            st_.scroll.verticalOffset[0] = 0;
            st_.scroll.verticalMiddle = 0;
        }
        if (live.sizes.empty()) {
            live.sizes.push_back(100);
        }
        live.index = std::clamp(live.index, 0, static_cast<int>(live.sizes.size()) - 1);
        const int size = live.sizes[static_cast<std::size_t>(live.index)];
        scale.pendingStep = static_cast<double>(w) / (size - 1);
        if (display_.shownCount - fi >= size) {
            const int grown = GrownWindow(size, w);
            ++live.index;
            if (static_cast<std::size_t>(live.index) < live.sizes.size()) {
                live.sizes[static_cast<std::size_t>(live.index)] = grown;
            } else {
                live.sizes.push_back(grown);
            }
            live.grown = true;
        }
    } else if (display_.shownCount < 2) {
        scale.pendingStep = w;
    } else if (motion) {
        scale.pendingStep = static_cast<double>(w) / (static_cast<double>(Position(li - 1)) - 1);
    } else {
        scale.pendingStep = static_cast<double>(w) / (li - fi);
    }
    if (!st_.zoom.fullView) {
        return;
    }
    scale.xStep = scale.pendingStep;
    st_.previousPlot = plot();
    for (int i = 0; i <= 10; ++i) {
        scale.baseTicks[static_cast<std::size_t>(i)] =
            display_.yLow + (display_.yHigh - display_.yLow) / 10 * i;
    }
    FullLayoutParams p;
    p.first = fi - 1;
    p.last = li - 1;
    p.F = F;
    p.step = scale.xStep;
    p.motion = motion;
    p.J = J;
    p.K = K;
    p.t0 = scale.baseTicks[0];
    p.t10 = scale.baseTicks[10];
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

namespace {

// Scroll arithmetic in 64 bits, stored back saturated: the anchor, the page size
// and the vertical range come from pixel conversions that may sit at the int
// limits, and crafted positions reach them.
int ClampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

} // namespace

void CGraphModel::ComputeZoomCorners(double& A, double& D) const {
    const auto [F, H, J, K] = plot();
    const double t0 = st_.scale.baseTicks[0];
    const double t10 = st_.scale.baseTicks[10];
    const ZoomRectangle& r = st_.zoom.rect;
    A = (K - r.y2) * (t10 - t0) / (K - J) + t0;
    D = (K - r.y2 + (r.y2 - r.y1) / 10) * (t10 - t0) / (K - J) + t0;
}

void CGraphModel::ZoomAndScroll() {
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    ZoomState& zoom = st_.zoom;
    if (zoom.fullView || fi >= li) {
        return;
    }
    AxisScale& scale = st_.scale;
    ScrollState& scroll = st_.scroll;
    const bool motion = Motion();
    const auto [F, H, J, K] = plot();
    scroll.horizontalMax = motion ? static_cast<int>(Position(li - 1)) : li - fi + 1;
    const bool rectChanged = !(plot() == st_.previousPlot);
    if (rectChanged) {
        zoom.applyZoom = false;
    }
    if (zoom.applyZoom) {
        double A = 0.0, D = 0.0;
        ComputeZoomCorners(A, D);
        zoom.tickLow = std::trunc(A * 1000) * 0.001;
        zoom.tickNext = std::trunc(D * 1000) * 0.001;
    }
    for (int k = 0; k <= 10; ++k) {
        scale.zoomTicks[static_cast<std::size_t>(k)] =
            zoom.tickLow +
            (k + static_cast<double>(scroll.verticalOffset[1])) * (zoom.tickNext - zoom.tickLow);
    }
    if (zoom.applyZoom) {
        tables_->ZoomX(fi - 1, li - 1, F, H, zoom.rect.x1, zoom.rect.x2);
        // Used once: a later press moves the rectangle's first corner, and
        // the next paint must not derive the zoom again from it.
        zoom.applyZoom = false;
    }
    tables_->ZoomY(fi - 1, li - 1, J, K, scale.zoomTicks[0], scale.zoomTicks[10]);
    const int oldWidth = st_.previousPlot.right - st_.previousPlot.left;
    if (rectChanged && oldWidth > 0 && H - F > 0) {
        // The stored x and the step of the per-point pieces and the ticks
        // follow the new plot width together.
        tables_->RescaleX(fi - 1, li - 1, st_.previousPlot, plot());
        scale.xStep *= static_cast<double>(H - F) / oldWidth;
    }
    if (!zoom.scrollReady && display_.shownCount >= 2) {
        const double x0 = tables_->X(fi - 1, 1);
        const double d = motion ? scale.xStep : tables_->X(fi, 1) - x0;
        scroll.anchor = Pix((F - (x0 + scroll.shift * d)) / d + scroll.shift);
        scroll.horizontalPos = ClampInt(std::int64_t{scroll.anchor} - scroll.shift + 1);
        const auto& t = scale.Ticks(zoom.zoomed);
        const double tick = t[1] - t[0];
        scroll.verticalMiddle = Pix((t[5] - display_.yLow) / tick);
        scroll.verticalRange = Pix((display_.yHigh - display_.yLow) / tick);
        zoom.scrollReady = true;
        scroll.horizontalEnabled = true;
        scroll.verticalEnabled = true;
    }
}

double CGraphModel::DisplayedX(std::int64_t i) const {
    return tables_->X(i, Slot()) + st_.scroll.shift * st_.scale.xStep;
}

void CGraphModel::VisiblePoints() {
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    const auto [F, H, J, K] = plot();
    VisibleRange& visible = st_.visible;
    if (!Motion()) {
        visible.first = ClampInt(std::int64_t{st_.scroll.anchor} - st_.scroll.shift + 1);
        visible.last = Pix(visible.first + (H - F) / st_.scale.xStep + 2);
        return;
    }
    const std::int64_t first = fi - 1;
    const std::int64_t last = li - 1;
    if (last < first || DisplayedX(last) < F || DisplayedX(first) > H) {
        visible.first = 0;
        visible.last = 0;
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
    visible.first = fv;
    visible.last = static_cast<int>(atH > last ? last - first + 1 : atH - first + 1);
}

void CGraphModel::ResetZoom() {
    st_.readout.enabled = false;
    st_.zoom.zoomed = false;
    st_.zoom.fullView = true;
    st_.scroll.shift = 0;
    st_.scroll.anchor = 0;
    st_.scroll.verticalOffset[0] = 0;
    st_.scroll.verticalMiddle = 0;
    st_.scroll.horizontalEnabled = false;
    st_.scroll.verticalEnabled = false;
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

void CGraphModel::HScroll(ScrollAction action, int thumbPos, int pointerX) {
    const auto [F, H, J, K] = plot();
    ScrollState& scroll = st_.scroll;
    HorizontalScroll s;
    s.anchor = scroll.anchor;
    s.shift = scroll.shift;
    s.total = Motion() ? Position(display_.lastIndex - 1)
                       : std::int64_t{display_.lastIndex} - display_.firstIndex + 1;
    s.page = std::int64_t{Pix((H - F) / st_.scale.xStep)} + 1;
    s.plotLeft = F;
    s.plotRight = H;
    scroll.shift = ClampInt(HorizontalShiftAfter(action, s, thumbPos, pointerX));
    scroll.horizontalPos = ClampInt(s.anchor - scroll.shift + 1);
    InvalidateGraph();
}

void CGraphModel::VScroll(ScrollAction action, int thumbPos) {
    ScrollState& scroll = st_.scroll;
    scroll.verticalUsed = true;
    int& offset = scroll.verticalOffset[st_.zoom.zoomed ? 1 : 0];
    offset = ClampInt(
        VerticalOffsetAfter(action, offset, scroll.verticalRange, scroll.verticalMiddle, thumbPos));
    InvalidateGraph();
}

void CGraphModel::RangeChanged() {
    if (host_ != nullptr) {
        host_->Invalidate(QRect(0, 0, buffer_.width(), buffer_.height()), true);
    }
}

// ---------------------------------------------------------------- live

void CGraphModel::AppendLivePoint() {
    tables_->Grow();
    if (buffer_.isNull()) {
        LayoutPoints();
        InvalidateGraph();
        return;
    }
    st_.layout = ComputeGraphLayout(0, 0, buffer_.width(), buffer_.height(), strip_.height);
    LayoutPoints();
    if (st_.drag.moved) {
        return;
    }
    const auto [F, H, J, K] = plot();
    const int fi = display_.firstIndex;
    const int li = display_.lastIndex;
    ScrollState& scroll = st_.scroll;
    if (!st_.zoom.fullView) {
        if (st_.live.reading) {
            const int s = Slot();
            const double x0 = tables_->X(fi - 1, s);
            const double d = tables_->X(fi, s) - x0;
            const double xl = (static_cast<double>(scroll.shift) + li - fi - 1) * d + x0;
            if (!(xl < H)) {
                if (!scroll.verticalUsed) {
                    scroll.shift = ClampInt(std::int64_t{scroll.shift} - 1);
                }
                scroll.horizontalPos = ClampInt(std::int64_t{scroll.anchor} - scroll.shift + 1);
            }
            scroll.verticalUsed = false;
        }
        InvalidateGraph();
        return;
    }
    if (st_.live.grown) {
        st_.live.grown = false;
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
    // The newest piece fits: drawn straight into the image, without a paint.
    st_.scale.savedStep = st_.scale.xStep;
    GraphFrame piece;
    PrepareData(piece);
    const LivePieceResult drawn =
        CGraphPainter(piece, colors(), viewOptions()).DrawLivePiece(buffer_, n - fi);
    st_.marks = drawn.marks;
    if (host_ != nullptr && drawn.touched) {
        host_->Invalidate(*drawn.touched, false);
    }
}

} // namespace quiver
