#pragma once
// The main window's pictures, drawn in code: the main toolbar's button rows
// (367 x 28: thirteen 28-px images and 3 px left over; normal and hot) and the
// program icon. Each row's bottom-left pixel holds its transparent colour.
#include <QImage>

namespace quiver {

inline constexpr int kMainToolbarButtons = 13;
inline constexpr int kMainToolbarButtonWidth = 28;

QImage MainToolbarImage(bool hot);
// The program icon at `size` x `size` pixels, with an alpha channel.
QImage ProgramIconImage(int size);

} // namespace quiver
