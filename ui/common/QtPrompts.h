#pragma once
// Prompts answered by the user through QMessageBox and QFileDialog.
#include "base/Prompts.h"

#include <QPointer>
#include <QWidget>

namespace quiver {

class QtPrompts : public IPrompts {
public:
    // Dialogs are parented to `owner` (may be null); the title of message boxes
    // is the program's name.
    explicit QtPrompts(QWidget* owner = nullptr);
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void ShowMessage(const QString& text, PromptIcon icon = PromptIcon::None) override;
    bool AskYesNo(const QString& text, PromptIcon icon = PromptIcon::Question) override;
    std::optional<QString> AskFileName(const FileDialogRequest& request) override;
    std::optional<FileFieldsChoice>
    AskFileNameWithFields(const FileDialogRequest& request,
                          const std::vector<DialogField>& fields) override;
    std::optional<FileChoice> AskFileNameWithOption(const FileDialogRequest& request,
                                                    bool checked) override;

private:
    QPointer<QWidget> owner_;
};

} // namespace quiver
