#include "ui/common/NumericEdit.h"

#include <QKeyEvent>

namespace quiver {

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent) {}

bool CNumericEdit::AcceptsCharacter(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
           c == QLatin1Char('.') || c == QLatin1Char('\b');
}

void CNumericEdit::keyPressEvent(QKeyEvent* event) {
    // Only printable characters are filtered: control characters (backspace,
    // Ctrl+V and the other shortcuts) and keys without text (arrows, Delete)
    // keep their usual effect.
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    const bool shortcut =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (printable && !shortcut) {
        for (QChar c : text) {
            if (!AcceptsCharacter(c)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace quiver
