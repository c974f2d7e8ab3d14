#include "ui/SetupDialogLook.h"

#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace quiver {

void ApplySetupDialogLook(QWidget& dialog) {
    const QColor face(124, 185, 200);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Base, face);
    palette.setColor(QPalette::Button, face);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

QFont SetupGroupFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    return font;
}

QPushButton* MakeImageButton(QWidget& dialog, SetupButton which, const QRect& rect) {
    auto* button = new QPushButton(
        which == SetupButton::Ok ? QStringLiteral("OK") : QStringLiteral("Cancel"), &dialog);
    button->setGeometry(rect);
    return button;
}

} // namespace quiver
