#pragma once
// The summary bar: a strip of twenty read-only text fields with their labels,
// docked by the graph view at the top of its client area. The fields are pushed
// in after every refresh and never read back.
#include "document/DisplayState.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;

namespace quiver {

class CSummaryDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSummaryDlg(QWidget* parent = nullptr);

    // Shows the texts in their controls.
    void SetFields(const SummaryFields& fields);

    // The edit of a control id (1014 start time ... 1098 vector sum average);
    // nullptr for an unknown id.
    QLineEdit* Field(int controlId) const;
    // The label that stands beside the control.
    QLabel* LabelOf(int controlId) const;

    // The template's size in dialog units.
    static constexpr int kWidthDu = 538;
    static constexpr int kHeightDu = 77;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Control {
        int id;
        QLineEdit* edit;
        QLabel* label;
    };
    std::array<Control, 20> controls_{};
};

} // namespace quiver
