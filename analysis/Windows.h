#pragma once
// The data windows of the spectral analysis, in their periodic form (the
// symmetric window of n + 1 points without its last point), the form that
// suits segments whose transforms are averaged.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quiver {

enum class WindowKind {
    Rectangular, // every weight 1
    Hann,        // 0.5 - 0.5 cos(2 pi k / n)
    FlatTop,     // five-term cosine sum, amplitude error below 0.15 % between bins
};

// The n weights of a window (dimensionless). One point or none: all ones.
std::vector<double> MakeWindow(WindowKind kind, std::size_t n);

// The option names of the windows: "rect", "hann", "flattop".
std::string_view WindowName(WindowKind kind);
std::optional<WindowKind> WindowFromName(std::string_view name);

} // namespace quiver
