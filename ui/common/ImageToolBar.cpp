#include "ui/common/ImageToolBar.h"

#include <QAction>
#include <QIcon>
#include <QToolButton>

namespace quiver {

CImageToolBar::CImageToolBar(QWidget* parent) : QToolBar(parent) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(false);
}

bool CImageToolBar::BuildImageList(const QImage& row, int buttonWidth, std::vector<QPixmap>& out) {
    if (row.isNull() || buttonWidth <= 0 || row.width() < buttonWidth) {
        return false;
    }
    QImage argb = row.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = argb.pixel(0, argb.height() - 1) | 0xff000000u;
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if ((line[x] | 0xff000000u) == transparent) {
                line[x] = 0;
            }
        }
    }
    const int count = argb.width() / buttonWidth;
    std::vector<QPixmap> list;
    list.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        list.push_back(
            QPixmap::fromImage(argb.copy(k * buttonWidth, 0, buttonWidth, argb.height())));
    }
    out = std::move(list);
    return true;
}

bool CImageToolBar::SetTrueColorImages(int buttonWidth, const QImage& normal, const QImage& hot,
                                       const QImage& disabled) {
    if (!BuildImageList(normal, buttonWidth, normal_)) {
        return false;
    }
    setIconSize(QSize(buttonWidth, normal.height()));
    ApplyIcons();
    if (!hot.isNull()) {
        if (!BuildImageList(hot, buttonWidth, hot_)) {
            return false;
        }
        ApplyIcons();
    }
    if (!disabled.isNull()) {
        if (!BuildImageList(disabled, buttonWidth, disabled_)) {
            return false;
        }
        ApplyIcons();
    }
    return true;
}

bool CImageToolBar::SetTrueColorImages(int buttonWidth, const QString& normalPath,
                                       const QString& hotPath, const QString& disabledPath) {
    auto load = [](const QString& path) { return path.isEmpty() ? QImage() : QImage(path); };
    const QImage normal = load(normalPath);
    if (normal.isNull()) {
        return false;
    }
    const QImage hot = load(hotPath);
    const QImage disabled = load(disabledPath);
    if ((!hotPath.isEmpty() && hot.isNull()) || (!disabledPath.isEmpty() && disabled.isNull())) {
        // Install what loads, then report the failure.
        SetTrueColorImages(buttonWidth, normal, hot, disabled);
        return false;
    }
    return SetTrueColorImages(buttonWidth, normal, hot, disabled);
}

QToolButton* CImageToolBar::AddImageButton(QAction* action) {
    addAction(action);
    actions_.push_back(action);
    ApplyIcons();
    return qobject_cast<QToolButton*>(widgetForAction(action));
}

void CImageToolBar::ApplyIcons() {
    for (std::size_t k = 0; k < actions_.size(); ++k) {
        QIcon icon;
        if (k < normal_.size()) {
            icon.addPixmap(normal_[k], QIcon::Normal);
        }
        if (k < hot_.size()) {
            icon.addPixmap(hot_[k], QIcon::Active);
        }
        if (k < disabled_.size()) {
            icon.addPixmap(disabled_[k], QIcon::Disabled);
        }
        actions_[k]->setIcon(icon);
    }
}

} // namespace quiver
