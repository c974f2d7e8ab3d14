#pragma once
// The arithmetic of the graph's two scroll bars: where an action moves the
// data, as plain functions of the numbers the graph model keeps.
#include <cstdint>

namespace quiver {

// Horizontal scroll actions; the vertical bar uses the same names (Left/Right
// for up/down).
enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Thumb };

// The horizontal bar shows position P = anchor - shift + 1 of `total` (the
// points of the range, or the last position of a Motion Detection record);
// a page is `page` points.
struct HorizontalScroll {
    std::int64_t anchor = 0;
    std::int64_t shift = 0;
    std::int64_t total = 0;
    std::int64_t page = 0;
    int plotLeft = 0, plotRight = 0; // where the pointer is followed
};

// The shift after `action`; `thumbPos` is the bar's thumb, `pointerX` the
// pointer's x, which the thumb follows beyond the bar's 16-bit positions.
std::int64_t HorizontalShiftAfter(ScrollAction action, const HorizontalScroll& s, int thumbPos,
                                  int pointerX);

// The vertical offset in tick steps after `action`, with the range and its
// middle in tick steps; the bar's position is range - middle - offset + 1.
std::int64_t VerticalOffsetAfter(ScrollAction action, std::int64_t offset, std::int64_t range,
                                 std::int64_t middle, int thumbPos);

} // namespace quiver
