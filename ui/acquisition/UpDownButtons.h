#pragma once
// An up-down control beside an edit: two arrow buttons that ask their owner for
// one step up or down. The owner decides what a step does to the edit's number
// (range, floors), so the rules stay in the dialog that knows them.
#include <QWidget>

class QToolButton;

namespace quiver {

class CUpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownButtons(QWidget* parent = nullptr);

    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // +1 for the up arrow, -1 for the down arrow.
    void stepRequested(int delta);

private:
    QToolButton* up_;
    QToolButton* down_;
};

// The number an up-down step leaves in its edit: value + delta kept in
// [low, high].
int SteppedValue(int value, int delta, int low, int high);

} // namespace quiver
