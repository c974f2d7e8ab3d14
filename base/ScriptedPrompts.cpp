#include "base/ScriptedPrompts.h"

namespace quiver {

void ScriptedPrompts::ShowMessage(const QString& text, PromptIcon icon) {
    log.push_back({Entry::Kind::Message, text, icon, {}});
    if (onMessage) {
        onMessage(text, icon);
    }
}

bool ScriptedPrompts::AskYesNo(const QString& text, PromptIcon icon) {
    log.push_back({Entry::Kind::Question, text, icon, {}});
    if (yesNoAnswers.empty()) {
        return defaultYes;
    }
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedPrompts::AskFileName(const FileDialogRequest& request) {
    log.push_back({Entry::Kind::FileDialog, request.filter, PromptIcon::None, request});
    if (fileAnswers.empty()) {
        return std::nullopt;
    }
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (answer.isEmpty()) {
        return std::nullopt;
    }
    return answer;
}

std::optional<FileChoice> ScriptedPrompts::AskFileNameWithOption(const FileDialogRequest& request,
                                                                 bool checked) {
    optionsShown.push_back(checked);
    const std::optional<QString> path = AskFileName(request);
    if (!path) {
        return std::nullopt;
    }
    if (!optionAnswers.empty()) {
        checked = optionAnswers.front();
        optionAnswers.pop_front();
    }
    return FileChoice{*path, checked};
}

std::optional<FileFieldsChoice>
ScriptedPrompts::AskFileNameWithFields(const FileDialogRequest& request,
                                       const std::vector<DialogField>& fields) {
    fieldsShown.push_back(fields);
    const std::optional<QString> path = AskFileName(request);
    if (!path) {
        return std::nullopt;
    }
    FileFieldsChoice choice{*path, {}, {}};
    for (const DialogField& field : fields) {
        choice.values.push_back(field.value);
        choice.texts.push_back(field.text);
    }
    if (!fieldAnswers.empty()) {
        const std::vector<int> answer = fieldAnswers.front();
        fieldAnswers.pop_front();
        for (std::size_t i = 0; i < answer.size() && i < choice.values.size(); ++i) {
            choice.values[i] = answer[i];
        }
    }
    return choice;
}

QStringList ScriptedPrompts::Messages() const {
    QStringList out;
    for (const auto& e : log) {
        if (e.kind == Entry::Kind::Message) {
            out << e.text;
        }
    }
    return out;
}

QStringList ScriptedPrompts::Questions() const {
    QStringList out;
    for (const auto& e : log) {
        if (e.kind == Entry::Kind::Question) {
            out << e.text;
        }
    }
    return out;
}

} // namespace quiver
