#pragma once
// The one conversion of a computed double to an integer pixel: truncation toward
// zero, also for negative values, saturating at the int range; NaN gives 0.
// (A plain cast of an infinite or out-of-range double is undefined behaviour,
// and deep zooms or zero-width plots do produce such values.)
#include <cmath>
#include <cstdint>
#include <limits>

namespace quiver {

constexpr int Pix(double v) {
    if (v != v) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return std::numeric_limits<int>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(v);
}

// The same truncation into 64 bits, saturating at the int64 range; NaN gives 0.
constexpr std::int64_t SaturatedInt64(double v) {
    if (v != v) {
        return 0;
    }
    if (v >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (v <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(v);
}

} // namespace quiver
