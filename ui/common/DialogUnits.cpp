#include "ui/common/DialogUnits.h"

#include <QFontMetrics>

namespace quiver {

DialogUnits::DialogUnits(const QFont& dialogFont) {
    const QFontMetrics metrics(dialogFont);
    const int W = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    w_ = (W / 26 + 1) / 2;
    h_ = metrics.height();
}

QFont DialogUnits::DialogFont(const QString& family, int points) {
    QFont font(family);
    // Points at 96 dpi, rounded as the dialog manager does: 10 pt -> 13 px.
    font.setPixelSize((points * 96 + 36) / 72);
    return font;
}

} // namespace quiver
