#pragma once
// A single-line edit that accepts only the characters of a number as they are
// typed: the digits, "-", "." and backspace. Other typed characters are dropped.
// Pasted text is not filtered; the dialogs that use it check the value.
#include <QLineEdit>

namespace quiver {

class CNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumericEdit(QWidget* parent = nullptr);

    // True for a typed character the edit passes on.
    static bool AcceptsCharacter(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quiver
