#pragma once
// The one door through which the program asks the user something or tells them
// something: message boxes and file dialogs. The window build answers with real
// dialogs (QtPrompts); tests and the command-line tool answer without blocking.
#include <QString>

#include <optional>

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
};

} // namespace quiver
