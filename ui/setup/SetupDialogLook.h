#pragma once
// The common look of the colour, axis and view setup dialogs: controls on
// RGB(124, 185, 200), the bold group-box font, and the OK and Cancel image
// buttons.
#include <QFont>
#include <QRect>

class QPushButton;
class QWidget;

namespace quiver {

enum class SetupButton { Ok, Cancel };

// Paints the dialog and every control on it in RGB(124, 185, 200).
void ApplySetupDialogLook(QWidget& dialog);

// "Arial bold", character height 14, weight 500 (Arial at medium weight).
QFont SetupGroupFont();

// An OK (id 1) or Cancel (id 2) push button at `rect` showing its image.
QPushButton* MakeImageButton(QWidget& dialog, SetupButton which, const QRect& rect);

} // namespace quiver
