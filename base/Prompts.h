#pragma once
// The one door through which the program asks the user something or tells them
// something: message boxes and file dialogs. The window build answers with real
// dialogs (QtPrompts); tests and the command-line tool answer without blocking.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quiver {

enum class PromptIcon { None, Question, Information, Warning, Error };

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;         // empty: the platform's default title
    QString filter;        // Qt form, e.g. "DataLogger Files (*.Quiver *.xls)"
    QString defaultSuffix; // without the dot, e.g. "Quiver"
    QString initialName;   // file name proposed in the dialog, may be empty
    QString directory;     // folder the dialog starts in, may be empty
    bool confirmOverwrite = true;
    // A check box shown with the dialog's fields when not empty, for a choice
    // that goes with the file (AskFileNameWithOption).
    QString optionText;
};

// The file chosen in a dialog with a check box, and the box's state.
struct FileChoice {
    QString path;
    bool optionChecked = false;
};

// A field of a file dialog besides the file name (AskFileNameWithFields): a
// check box, a list of choices, or a whole number in a range.
struct DialogField {
    enum class Kind { Check, Choice, Number, Text };
    Kind kind = Kind::Check;
    QString label;
    QStringList choices; // Choice: the texts, in order
    int value = 0;       // Check: 0 or 1; Choice: the index; Number: the number
    int minimum = 0;     // Number
    int maximum = 0;     // Number
    QString text;        // Text: the text proposed

    // A field of each kind, as the export and report dialogs ask them.
    static DialogField Check(const QString& label, bool on) {
        DialogField f;
        f.kind = Kind::Check;
        f.label = label;
        f.value = on ? 1 : 0;
        return f;
    }
    static DialogField Choice(const QString& label, const QStringList& choices, int index) {
        DialogField f;
        f.kind = Kind::Choice;
        f.label = label;
        f.choices = choices;
        f.value = index;
        return f;
    }
    // `value` is kept within [minimum, maximum].
    static DialogField Number(const QString& label, int value, int minimum, int maximum) {
        DialogField f;
        f.kind = Kind::Number;
        f.label = label;
        f.value = value < minimum ? minimum : value > maximum ? maximum : value;
        f.minimum = minimum;
        f.maximum = maximum;
        return f;
    }
    static DialogField Text(const QString& label, const QString& text) {
        DialogField f;
        f.kind = Kind::Text;
        f.label = label;
        f.text = text;
        return f;
    }
};

// The file chosen in a dialog with fields, and each field's value (as
// DialogField::value), in the fields' order.
struct FileFieldsChoice {
    QString path;
    std::vector<int> values;
    std::vector<QString> texts; // per field: what a Text field holds, else empty
};

class IPrompts {
public:
    virtual ~IPrompts() = default;

    // A message box with an OK button.
    virtual void ShowMessage(const QString& text, PromptIcon icon = PromptIcon::None) = 0;

    // A message box with Yes and No buttons; true for Yes.
    virtual bool AskYesNo(const QString& text, PromptIcon icon = PromptIcon::Question) = 0;

    // A file dialog; the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> AskFileName(const FileDialogRequest& request) = 0;

    // A file dialog with the check box request.optionText, checked first when
    // `checked`; nothing when cancelled.
    virtual std::optional<FileChoice> AskFileNameWithOption(const FileDialogRequest& request,
                                                            bool checked) = 0;
    // A file dialog with the fields `fields`, shown with their values; nothing
    // when cancelled.
    virtual std::optional<FileFieldsChoice>
    AskFileNameWithFields(const FileDialogRequest& request,
                          const std::vector<DialogField>& fields) = 0;
};

} // namespace quiver
