// Mouse, timers and the cursor readout of the graph model.
#include "base/NumberFormat.h"
#include "document/Summary.h"
#include "graph/GraphModel.h"
#include "graph/GraphPainter.h"
#include "graph/Pixel.h"

#include <algorithm>
#include <limits>

namespace quiver {

// ---------------------------------------------------------------- mouse

void CGraphModel::MousePress(int x, int y) {
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen) {
        return;
    }
    const auto [F, H, J, K] = plot();
    CursorReadout& readout = st_.readout;
    DragState& drag = st_.drag;
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    y = std::clamp(y, std::min(J, K), std::max(J, K));
    if (readout.cursorShown) {
        readout.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(readout.cursorX, J, 1, K - J + 1), false);
        }
    }
    st_.zoom.rect.x1 = x;
    st_.zoom.rect.y1 = y;
    drag.active = true;
    drag.clickOnly = true;
    drag.start = QPoint(x, y);
    drag.last = QPoint(x, y);
    if (host_ != nullptr) {
        host_->StartTimer(GraphTimer::DragWatch);
    }
}

void CGraphModel::MouseMove(int x, int y) {
    CursorReadout& readout = st_.readout;
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen ||
        !readout.enabled) {
        return;
    }
    const auto [F, H, J, K] = plot();
    DragState& drag = st_.drag;
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    if (drag.active) {
        drag.moved = true;
        y = std::clamp(y, std::min(J, K), std::max(J, K));
        const QPoint pt(x, y);
        if (pt != drag.start) {
            const QRect before = QRect(drag.start, drag.last).normalized();
            drag.clickOnly = false;
            drag.last = pt;
            if (host_ != nullptr) {
                const QRect after = QRect(drag.start, drag.last).normalized();
                host_->Invalidate(before.united(after).adjusted(-1, -1, 1, 1), false);
            }
        }
        return;
    }
    if (J + 1 <= y && y <= K) {
        if (host_ != nullptr) {
            host_->StartTimer(GraphTimer::CursorWatch);
        }
        const int p = ReadoutPoint(x);
        readout.point = p;
        if (host_ != nullptr && readout.cursorShown) {
            host_->Invalidate(QRect(readout.cursorX, J, 1, K - J + 1), false);
        }
        readout.cursorX = x;
        readout.cursorShown = true;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(x, J, 1, K - J + 1), false);
        }
        if (FormatReadout(p) && !buffer_.isNull()) {
            CGraphPainter::DrawReadout(buffer_, Readout(), colors());
            if (host_ != nullptr) {
                host_->Invalidate(QRect(F - 80, K + 75, std::max(H - F + 80, 1) + 700, 23), false);
            }
        }
    } else if (readout.cursorShown) {
        readout.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(readout.cursorX, J, 1, K - J + 1), false);
        }
    }
}

void CGraphModel::MouseRelease(int x, int y) {
    DragState& drag = st_.drag;
    drag.moved = false;
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen) {
        return;
    }
    const auto [F, H, J, K] = plot();
    x = std::clamp(x, std::min(F, H), std::max(F, H));
    y = std::clamp(y, std::min(J, K), std::max(J, K));
    if (drag.active) {
        const QRect band = QRect(drag.start, drag.last).normalized();
        drag.active = false;
        if (host_ != nullptr) {
            host_->Invalidate(band.adjusted(-1, -1, 1, 1), false);
            host_->StopTimer(GraphTimer::DragWatch);
        }
    }
    if (!drag.clickOnly) {
        ZoomState& zoom = st_.zoom;
        ZoomRectangle& r = zoom.rect;
        AxisScale& scale = st_.scale;
        if (x - r.x1 > 3 || x - r.x1 < -3) {
            r.x2 = x;
            r.y2 = y;
            if (zoom.zoomed) {
                scale.baseTicks = scale.zoomTicks;
                tables_->Rebase(display_.firstIndex - 1, display_.shownCount - 1);
            }
            if (r.x2 < r.x1) {
                std::swap(r.x1, r.x2);
            }
            if (r.y2 < r.y1) {
                std::swap(r.y1, r.y2);
            }
            const double X0 = tables_->X(0, 0);
            const int w = H - F;
            const double left = F - (r.x1 - X0) * w / (r.x2 - r.x1);
            const double next = F - (r.x1 - X0 - scale.xStep) * w / (r.x2 - r.x1);
            double A = 0.0, D = 0.0;
            ComputeZoomCorners(A, D);
            if (D - A >= 0.001 && w > next - left) {
                zoom.zoomed = true;
                st_.scroll.verticalOffset[1] = 0;
                zoom.applyZoom = true;
                zoom.fullView = false;
                zoom.scrollReady = false;
                drag.clickOnly = true;
                scale.xStep = next - left;
            } else {
                zoom.applyZoom = false;
            }
        }
        InvalidateGraph();
    }
}

void CGraphModel::OnCursorTimer(QPoint pointer) {
    const auto [F, H, J, K] = plot();
    CursorReadout& readout = st_.readout;
    if ((pointer.y() >= K || pointer.y() <= J) && readout.cursorShown) {
        readout.cursorShown = false;
        if (host_ != nullptr) {
            host_->Invalidate(QRect(readout.cursorX, J, 1, K - J + 1), false);
        }
    }
    if (host_ != nullptr) {
        host_->StopTimer(GraphTimer::CursorWatch);
    }
}

void CGraphModel::OnDragTimer(QPoint pointer, QSize client) {
    const auto [F, H, J, K] = plot();
    DragState& drag = st_.drag;
    const int l = 0, t = 0, r = client.width(), b = client.height();
    const int mb = K < b ? b - K - 20 : 0;
    const int mr = H < r ? 20 : 0;
    const int x = pointer.x(), y = pointer.y();
    if (drag.active && (y >= b - mb || y <= t + J - 5 || x >= r - mr || x <= l + F - 50)) {
        st_.zoom.applyZoom = false;
        const QRect band = QRect(drag.start, drag.last).normalized();
        drag.active = false;
        drag.moved = false;
        drag.clickOnly = true;
        if (host_ != nullptr) {
            host_->Invalidate(band.adjusted(-1, -1, 1, 1), false);
            host_->Invalidate(QRect(QPoint(F, J), QPoint(H, K)), true);
            host_->StopTimer(GraphTimer::DragWatch);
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
    const int shift = st_.scroll.shift;
    int p = 0;
    if (!Motion()) {
        const double x0 = tables_->X(fi - 1, s);
        const double x1 = tables_->X(fi, s);
        p = Pix((x - x0) / (x1 - x0) + fi - 1 - shift);
        const std::int64_t k = static_cast<std::int64_t>(p) + shift;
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

void CGraphModel::ClearReadout() {
    st_.readout.lines = {};
}

void CGraphModel::RefreshReadout() {
    if (st_.readout.lines[0].empty()) {
        return;
    }
    if (!FormatReadout(st_.readout.point)) {
        ClearReadout();
    }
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
    auto& lines = st_.readout.lines;
    lines[0] =
        "Data Point No.:" + FormatInt(p + 1) + (freq ? "      Frequency:" : "    Time:") + position;
    static const char* const names[4] = {"X:", "Y:", "Z:", "Vector Sum:"};
    for (int ch = 0; ch < 4; ++ch) {
        lines[static_cast<std::size_t>(ch + 1)] =
            (freq && ch == 3) ? std::string() : names[ch] + FormatFixed2(ValueOf(p, ch));
    }
    return true;
}

} // namespace quiver
