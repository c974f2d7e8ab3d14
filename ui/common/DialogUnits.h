#pragma once
// Dialog units to pixels, as every dialog of the program is laid out: horizontal
// pixels = (x * w + 2) / 4, vertical pixels = (y * h + 4) / 8, where h is the
// dialog font's height in pixels and w = (W / 26 + 1) / 2 with W the width of the
// 52 letters "A..Za..z" in that font.
#include <QFont>
#include <QRect>

namespace quiver {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& dialogFont);
    // From measured base units (for tests and fixed layouts).
    DialogUnits(int baseWidth, int baseHeight) : w_(baseWidth), h_(baseHeight) {}

    int X(int x) const { return (x * w_ + 2) / 4; }
    int Y(int y) const { return (y * h_ + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const {
        return QRect(X(x), Y(y), X(width), Y(height));
    }
    int baseWidth() const { return w_; }
    int baseHeight() const { return h_; }

    // A dialog font: `family` at `points` taken at 96 dpi (10 pt = 13 px).
    static QFont DialogFont(const QString& family, int points);

private:
    int w_;
    int h_;
};

} // namespace quiver
