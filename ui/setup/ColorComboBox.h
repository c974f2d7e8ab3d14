#pragma once
// A drop-down list of colour swatches: each item carries its colour value and is
// drawn as a filled rectangle, without text. Filled with the fourteen named
// colours, an item's position is its index in that table.
#include <QComboBox>
#include <QRgb>

class QPainter;

namespace quiver {

class CColorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CColorComboBox(QWidget* parent = nullptr);

    // Adds the fourteen named colours in table order and selects `selected`;
    // an index outside the table selects nothing.
    void Fill(int selected);

    // Adds an item for `color` and returns its position, or -1 (adding nothing)
    // when an item with this colour exists already. `name` is kept only as the
    // item's accessible text: the list shows swatches, not names.
    int AddColor(QRgb color, const QString& name);

    // Colour of the selected item; black when nothing is selected.
    QRgb SelectedColor() const;
    // Colour of the item at `index`; black outside the list.
    QRgb ColorAt(int index) const;

    // Draws one item into `itemRect` in the system colours of `palette` (the
    // application's, not the dialog's tinted one): the background (highlight when selected,
    // with the inverted text colour and a focus frame), then a 50-pixel swatch
    // one pixel inside the item. A disabled item shows the palette's disabled
    // text colour instead of its own.
    static void PaintItem(QPainter& painter, const QRect& itemRect, QRgb color, bool selected,
                          bool disabled, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quiver
