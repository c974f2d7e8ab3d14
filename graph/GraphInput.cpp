// Mouse, timers and the cursor readout of the graph model.
#include "graph/GraphModel.h"

#include "base/NumberFormat.h"
#include "document/Summary.h"
#include "graph/Pixel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace quiver {

namespace {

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

// ---------------------------------------------------------------- mouse

void CGraphModel::MousePress(int x, int y) {
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen) {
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
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen ||
        !st_.readoutEnabled) {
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
    if (display_.shownCount <= 0 || display_.displayMode == DisplayMode::StartScreen) {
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
    QPainter p(&img);
    DrawReadout(p);
}

void CGraphModel::DrawReadout(QPainter& p) {
    const auto [F, H, J, K] = st_.plotRect;
    p.save();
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
    p.restore();
}

} // namespace quiver
