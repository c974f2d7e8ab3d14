#pragma once
// The fourteen named colours of the graph and of the colour dialogs.
#include <QColor>

#include <array>
#include <string_view>

namespace quiver {

struct NamedColor {
    std::string_view name;
    QRgb rgb;
};

constexpr std::array<NamedColor, 14> kNamedColors{{
    {"Red", qRgb(255, 0, 0)},
    {"Green", qRgb(0, 255, 0)},
    {"Blue", qRgb(0, 0, 255)},
    {"Grey", qRgb(200, 200, 200)},
    {"Magenta", qRgb(255, 0, 255)},
    {"Cyan", qRgb(0, 255, 255)},
    {"Dark Red", qRgb(128, 0, 0)},
    {"Dark Green", qRgb(0, 128, 0)},
    {"Dark Blue", qRgb(0, 0, 128)},
    {"Dark Yellow", qRgb(128, 128, 0)},
    {"Dark Magenta", qRgb(128, 0, 128)},
    {"Dark Cyan", qRgb(0, 128, 128)},
    {"White", qRgb(255, 255, 255)},
    {"Black", qRgb(0, 0, 0)},
}};

// Colour of an index 0 to 13; any other index is black.
constexpr QRgb ColorOf(int index) {
    return (index >= 0 && index < 14) ? kNamedColors[static_cast<std::size_t>(index)].rgb
                                      : qRgb(0, 0, 0);
}

} // namespace quiver
