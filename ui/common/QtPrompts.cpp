#include "ui/common/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace quiver {

namespace {

const char* const kTitle = "Quiverscope Recorder";

QMessageBox::Icon ToQt(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtPrompts::QtPrompts(QWidget* owner) : owner_(owner) {}

void QtPrompts::ShowMessage(const QString& text, PromptIcon icon) {
    QMessageBox box(ToQt(icon), QString::fromLatin1(kTitle), text, QMessageBox::Ok, owner_);
    box.exec();
}

bool QtPrompts::AskYesNo(const QString& text, PromptIcon icon) {
    QMessageBox box(ToQt(icon), QString::fromLatin1(kTitle), text,
                    QMessageBox::Yes | QMessageBox::No, owner_);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompts::AskFileName(const FileDialogRequest& request) {
    QFileDialog dialog(owner_, request.title);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.directory.isEmpty()) {
        dialog.setDirectory(request.directory);
    }
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!request.initialName.isEmpty()) {
        dialog.selectFile(request.initialName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace quiver
