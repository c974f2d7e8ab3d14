#include "ui/common/DialogLook.h"

#include <QBitmap>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace quiver {

namespace {

// Never used inside a button face, so it is safe as the transparent colour.
const QColor kKeyColor{255, 0, 255};

struct ButtonStyle {
    const char* caption;
    QColor top;
    QColor bottom;
};

ButtonStyle StyleOf(ButtonImage which) {
    switch (which) {
    case ButtonImage::Ok:
        return {"OK", QColor(96, 176, 96), QColor(40, 112, 48)};
    case ButtonImage::Cancel:
        return {"Cancel", QColor(200, 110, 100), QColor(140, 48, 40)};
    case ButtonImage::Run:
        return {"RUN", QColor(96, 176, 96), QColor(40, 112, 48)};
    case ButtonImage::RunCancel:
        return {"CANCEL", QColor(200, 110, 100), QColor(140, 48, 40)};
    case ButtonImage::Download:
        return {"Download", QColor(96, 150, 210), QColor(32, 80, 150)};
    case ButtonImage::DownloadCancel:
        return {"Cancel", QColor(200, 110, 100), QColor(140, 48, 40)};
    case ButtonImage::Default:
        return {"Default", QColor(200, 180, 100), QColor(140, 116, 32)};
    case ButtonImage::Setup:
        return {"Setup", QColor(96, 150, 210), QColor(32, 80, 150)};
    case ButtonImage::SetupCancel:
        return {"Cancel", QColor(200, 110, 100), QColor(140, 48, 40)};
    }
    return {"", QColor(160, 160, 160), QColor(96, 96, 96)};
}

} // namespace

void ApplyDialogLook(QWidget& dialog, const QColor& color) {
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

QString ButtonImageCaption(ButtonImage which) {
    return QString::fromLatin1(StyleOf(which).caption);
}

QImage ButtonImageOf(ButtonImage which) {
    const ButtonStyle style = StyleOf(which);
    QImage image(kButtonImageWidth, kButtonImageHeight, QImage::Format_RGB32);
    image.fill(kKeyColor);
    QPainter painter(&image);
    // The face has hard edges so that no blended pixel carries the key colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect face(1, 1, kButtonImageWidth - 3, kButtonImageHeight - 3);
    QLinearGradient gradient(face.topLeft(), face.bottomLeft());
    gradient.setColorAt(0.0, style.top);
    gradient.setColorAt(1.0, style.bottom);
    painter.setPen(QColor(32, 32, 32));
    painter.setBrush(gradient);
    painter.drawRoundedRect(face, 6, 6);
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawLine(face.left() + 6, face.top() + 2, face.right() - 6, face.top() + 2);

    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(face.translated(1, 1), Qt::AlignCenter, ButtonImageCaption(which));
    painter.setPen(Qt::white);
    painter.drawText(face, Qt::AlignCenter, ButtonImageCaption(which));
    painter.end();
    return image;
}

QPixmap MaskedPixmap(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb key = rgb.pixel(0, rgb.height() - 1);
    QPixmap pixmap = QPixmap::fromImage(rgb);
    pixmap.setMask(QBitmap::fromImage(rgb.createMaskFromColor(key, Qt::MaskInColor)));
    return pixmap;
}

QPushButton* MakeDialogImageButton(QWidget& dialog, ButtonImage which, const QRect& rect,
                                   const QString& text) {
    auto* button = new QPushButton(&dialog);
    button->setObjectName(text);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setIcon(QIcon(MaskedPixmap(ButtonImageOf(which))));
    button->setIconSize(QSize(kButtonImageWidth, kButtonImageHeight));
    button->setGeometry(rect);
    return button;
}

} // namespace quiver
