#include "graph/ScrollSteps.h"

#include "graph/Pixel.h"

namespace quiver {

std::int64_t HorizontalShiftAfter(ScrollAction action, const HorizontalScroll& s, int thumbPos,
                                  int pointerX) {
    const std::int64_t anchor = s.anchor;
    const std::int64_t P = anchor - s.shift + 1;
    const std::int64_t T = s.total;
    const std::int64_t d = s.page;
    const int F = s.plotLeft, H = s.plotRight;
    std::int64_t shift = s.shift;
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
    return shift;
}

std::int64_t VerticalOffsetAfter(ScrollAction action, std::int64_t offset, std::int64_t range,
                                 std::int64_t middle, int thumbPos) {
    std::int64_t v = offset;
    const std::int64_t R = range;
    const std::int64_t M = middle;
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
    return v;
}

} // namespace quiver
