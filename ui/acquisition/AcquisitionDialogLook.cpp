#include "ui/acquisition/AcquisitionDialogLook.h"

#include "ui/common/DialogLook.h"
#include "ui/common/DialogUnits.h"

#include <QPushButton>
#include <QWidget>

namespace quiver {

namespace {

struct ButtonLook {
    ButtonImage image;
    const char* text;
};

ButtonLook LookOf(AcquisitionButton which) {
    switch (which) {
    case AcquisitionButton::RunOk:
        return {ButtonImage::Run, "RUN"};
    case AcquisitionButton::RunCancel:
        return {ButtonImage::RunCancel, "CANCEL"};
    case AcquisitionButton::DownloadOk:
        return {ButtonImage::Download, "Download"};
    case AcquisitionButton::DownloadCancel:
        return {ButtonImage::DownloadCancel, "Cancel"};
    case AcquisitionButton::SetupDefault:
        return {ButtonImage::Default, "Default"};
    case AcquisitionButton::SetupOk:
        return {ButtonImage::Setup, "Setup"};
    case AcquisitionButton::SetupCancel:
        return {ButtonImage::SetupCancel, "Cancel"};
    }
    return {ButtonImage::Ok, ""};
}

} // namespace

QFont AcquisitionDialogFont() {
    return DialogUnits::DialogFont(QStringLiteral("Arial"), 10);
}

void ApplyAcquisitionDialogLook(QWidget& dialog) {
    ApplyDialogLook(dialog, kSetupDialogColor);
}

QPoint ButtonRowPosition(int left, int right, int top, int count, int i) {
    if (count <= 1) {
        return {left + (right - left - kButtonImageWidth) / 2, top};
    }
    const int free = right - left - count * kButtonImageWidth;
    return {left + i * kButtonImageWidth + free * i / (count - 1), top};
}

QPushButton* MakeAcquisitionButton(QWidget& dialog, AcquisitionButton which, QPoint topLeft) {
    const ButtonLook look = LookOf(which);
    return MakeDialogImageButton(dialog, look.image,
                                 QRect(topLeft, QSize(kButtonImageWidth, kButtonImageHeight)),
                                 QString::fromLatin1(look.text));
}

} // namespace quiver
