#pragma once
// The look shared by the logger setup, run and download dialogs: the dialog font,
// controls on RGB(124, 185, 200) and the image push buttons.
#include <QFont>
#include <QPoint>

class QPushButton;
class QWidget;

namespace quiver {

enum class AcquisitionButton {
    RunOk,          // "RUN"
    RunCancel,      // "CANCEL"
    DownloadOk,     // "Download"
    DownloadCancel, // "Cancel"
    SetupDefault,   // "Default"
    SetupOk,        // "Setup"
    SetupCancel,    // "Cancel"
};

// Arial 10, the font the three dialogs are laid out in.
QFont AcquisitionDialogFont();

// Paints the dialog and every control on it in RGB(124, 185, 200).
void ApplyAcquisitionDialogLook(QWidget& dialog);

// Top-left corner of button i of `count` image buttons spread evenly over the
// pixels `left` to `right` at `top`, the outer ones flush with the edges.
QPoint ButtonRowPosition(int left, int right, int top, int count, int i);

// The button's image is 99 x 28 pixels; the button is exactly that size.
QPushButton* MakeAcquisitionButton(QWidget& dialog, AcquisitionButton which, QPoint topLeft);

} // namespace quiver
