#pragma once
// Prompts that never block: answers come from queues filled in advance, every
// question and message is recorded. Used by the tests; the command-line tool uses
// the same class with empty queues and prints the messages.
#include "base/Prompts.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace quiver {

class ScriptedPrompts : public IPrompts {
public:
    struct Entry {
        enum class Kind { Message, Question, FileDialog };
        Kind kind;
        QString text; // message or question text; the filter for a file dialog
        PromptIcon icon = PromptIcon::None;
        FileDialogRequest request; // for file dialogs
    };

    void ShowMessage(const QString& text, PromptIcon icon = PromptIcon::None) override;
    bool AskYesNo(const QString& text, PromptIcon icon = PromptIcon::Question) override;
    std::optional<QString> AskFileName(const FileDialogRequest& request) override;
    // Takes the path from fileAnswers and the box's state from optionAnswers
    // (kept as it was shown when that queue is empty).
    std::optional<FileChoice> AskFileNameWithOption(const FileDialogRequest& request,
                                                    bool checked) override;
    // Takes the path from fileAnswers and the values from fieldAnswers (the
    // values shown when that queue is empty).
    std::optional<FileFieldsChoice>
    AskFileNameWithFields(const FileDialogRequest& request,
                          const std::vector<DialogField>& fields) override;

    // Answers used in order; when a queue is empty, questions get `defaultYes`
    // and file dialogs are cancelled.
    std::deque<bool> yesNoAnswers;
    // An empty text cancels the dialog.
    std::deque<QString> fileAnswers;
    std::deque<bool> optionAnswers;
    // The check box states the dialogs with one were shown with, in order.
    std::vector<bool> optionsShown;
    std::deque<std::vector<int>> fieldAnswers;
    // The fields the dialogs with fields were shown with, in order.
    std::vector<std::vector<DialogField>> fieldsShown;
    bool defaultYes = false;

    // Called for every message as it is shown (the command-line tool prints it).
    std::function<void(const QString&, PromptIcon)> onMessage;

    std::vector<Entry> log;

    // Texts of the messages (not questions) shown so far, in order.
    QStringList Messages() const;
    // Texts of the Yes/No questions asked so far, in order.
    QStringList Questions() const;
    void Clear() { log.clear(); }
};

} // namespace quiver
