#include "analysis/Windows.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace quiver {

namespace {

// Flat-top window of G. D'Antona and A. Ferrero, "Digital Signal Processing for
// Measurement Systems", Springer, 2006, p. 70: a0 to a4 of
// w = a0 - a1 cos(t) + a2 cos(2t) - a3 cos(3t) + a4 cos(4t).
constexpr std::array<double, 5> kFlatTop = {0.21557895, 0.41663158, 0.277263158, 0.083578947,
                                            0.006947368};
constexpr std::array<double, 2> kHann = {0.5, 0.5};

// A cosine-sum window of n periodic points. The phase runs from -pi in steps of
// 2 pi / n, so the alternating signs of the terms come from the cosines
// themselves: cos(k (t - pi)) = (-1)^k cos(k t).
std::vector<double> CosineSum(std::span<const double> a, std::size_t n) {
    std::vector<double> w(n, 0.0);
    const double pi = std::numbers::pi;
    const double step = (pi - -pi) / static_cast<double>(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double phase = static_cast<double>(j) * step + -pi;
        double sum = 0.0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            sum += a[k] * std::cos(static_cast<double>(k) * phase);
        }
        w[j] = sum;
    }
    return w;
}

} // namespace

std::vector<double> MakeWindow(WindowKind kind, std::size_t n) {
    if (n <= 1 || kind == WindowKind::Rectangular) {
        return std::vector<double>(n, 1.0);
    }
    if (kind == WindowKind::Hann) {
        return CosineSum(kHann, n);
    }
    return CosineSum(kFlatTop, n);
}

std::string_view WindowName(WindowKind kind) {
    switch (kind) {
    case WindowKind::Rectangular:
        return "rect";
    case WindowKind::Hann:
        return "hann";
    case WindowKind::FlatTop:
        return "flattop";
    }
    return {};
}

std::optional<WindowKind> WindowFromName(std::string_view name) {
    for (const WindowKind kind : {WindowKind::Rectangular, WindowKind::Hann, WindowKind::FlatTop}) {
        if (name == WindowName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace quiver
