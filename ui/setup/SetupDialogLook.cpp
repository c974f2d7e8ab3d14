#include "ui/setup/SetupDialogLook.h"

#include "ui/common/DialogLook.h"

#include <QPushButton>
#include <QWidget>

namespace quiver {

void ApplySetupDialogLook(QWidget& dialog) {
    ApplyDialogLook(dialog, kSetupDialogColor);
}

QFont SetupGroupFont() {
    // "Arial bold" is no family name: Arial in its bold face.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    return font;
}

QPushButton* MakeImageButton(QWidget& dialog, SetupButton which, const QRect& rect) {
    return which == SetupButton::Ok
               ? MakeDialogImageButton(dialog, ButtonImage::Ok, rect, QStringLiteral("OK"))
               : MakeDialogImageButton(dialog, ButtonImage::Cancel, rect, QStringLiteral("Cancel"));
}

} // namespace quiver
