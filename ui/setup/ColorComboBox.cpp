#include "ui/setup/ColorComboBox.h"

#include "base/Colors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace quiver {

namespace {

constexpr int kColorRole = Qt::UserRole;

// Draws the items of the drop-down list as swatches.
class SwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRgb color = index.data(kColorRole).value<QRgb>();
        CColorComboBox::PaintItem(
            *painter, option.rect, color, (option.state & QStyle::State_Selected) != 0,
            (option.state & QStyle::State_Enabled) == 0, QGuiApplication::palette());
    }
};

} // namespace

CColorComboBox::CColorComboBox(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new SwatchDelegate(this));
}

void CColorComboBox::Fill(int selected) {
    for (const NamedColor& named : kNamedColors) {
        AddColor(named.rgb,
                 QString::fromLatin1(named.name.data(), static_cast<qsizetype>(named.name.size())));
    }
    setCurrentIndex(selected >= 0 && selected < count() ? selected : -1);
}

int CColorComboBox::AddColor(QRgb color, const QString& name) {
    for (int i = 0; i < count(); ++i) {
        if (ColorAt(i) == color) {
            return -1;
        }
    }
    addItem(QString(), QVariant::fromValue<QRgb>(color));
    const int position = count() - 1;
    setItemData(position, name, Qt::AccessibleTextRole);
    return position;
}

QRgb CColorComboBox::ColorAt(int index) const {
    if (index < 0 || index >= count()) {
        return qRgb(0, 0, 0);
    }
    return itemData(index, kColorRole).value<QRgb>();
}

QRgb CColorComboBox::SelectedColor() const {
    return ColorAt(currentIndex());
}

void CColorComboBox::PaintItem(QPainter& painter, const QRect& itemRect, QRgb color, bool selected,
                               bool disabled, const QPalette& palette) {
    QColor text = palette.color(QPalette::Active, QPalette::Text);
    QColor background = palette.color(QPalette::Active, QPalette::Base);
    if (selected) {
        background = palette.color(QPalette::Active, QPalette::Highlight);
        text = QColor::fromRgb(~text.rgb() & 0xFFFFFFu);
    }
    QColor swatch = QColor::fromRgb(color);
    if (disabled) {
        swatch = palette.color(QPalette::Disabled, QPalette::WindowText);
        text = swatch;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(itemRect, background);
    if (selected) {
        painter.setPen(QPen(text, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(itemRect.adjusted(0, 0, -1, -1));
    }
    // The swatch spans left + 1 .. left + 50 and top + 1 .. bottom - 1, outlined
    // in the window-text colour.
    const QRect box(itemRect.left() + 1, itemRect.top() + 1, 50, itemRect.height() - 2);
    if (box.height() > 0) {
        painter.fillRect(box, swatch);
        painter.setPen(palette.color(QPalette::Active, QPalette::WindowText));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void CColorComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0) {
        return;
    }
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    PaintItem(painter, field, SelectedColor(), hasFocus(), !isEnabled(),
              QGuiApplication::palette());
}

} // namespace quiver
