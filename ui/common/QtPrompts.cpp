#include "ui/common/QtPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>

#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <algorithm>

#include <functional>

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

namespace {

// A file dialog set up from `request`.
void SetUp(QFileDialog& dialog, const FileDialogRequest& request) {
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
}

} // namespace

std::optional<QString> QtPrompts::AskFileName(const FileDialogRequest& request) {
    QFileDialog dialog(owner_, request.title);
    SetUp(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<FileChoice> QtPrompts::AskFileNameWithOption(const FileDialogRequest& request,
                                                           bool checked) {
    QFileDialog dialog(owner_, request.title);
    // The platform's own dialogs take no extra control: Qt's dialog does.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    SetUp(dialog, request);
    auto* box = new QCheckBox(request.optionText, &dialog);
    box->setChecked(checked);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FileChoice{dialog.selectedFiles().constFirst(), box->isChecked()};
}

std::optional<FileFieldsChoice>
QtPrompts::AskFileNameWithFields(const FileDialogRequest& request,
                                 const std::vector<DialogField>& fields) {
    QFileDialog dialog(owner_, request.title);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    SetUp(dialog, request);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Each field reads its value back when the dialog is accepted.
    std::vector<std::function<int()>> readers;
    std::vector<std::function<QString()>> textReaders;
    for (const DialogField& field : fields) {
        QWidget* widget = nullptr;
        switch (field.kind) {
        case DialogField::Kind::Check: {
            auto* box = new QCheckBox(field.label, &dialog);
            box->setChecked(field.value != 0);
            readers.emplace_back([box] { return box->isChecked() ? 1 : 0; });
            textReaders.emplace_back([] { return QString(); });
            widget = box;
            break;
        }
        case DialogField::Kind::Choice: {
            auto* box = new QComboBox(&dialog);
            box->addItems(field.choices);
            box->setCurrentIndex(field.value);
            readers.emplace_back([box] { return box->currentIndex(); });
            textReaders.emplace_back([] { return QString(); });
            widget = box;
            break;
        }
        case DialogField::Kind::Number: {
            auto* box = new QSpinBox(&dialog);
            box->setRange(field.minimum, field.maximum);
            box->setValue(field.value);
            readers.emplace_back([box] { return box->value(); });
            textReaders.emplace_back([] { return QString(); });
            widget = box;
            break;
        }
        case DialogField::Kind::Text: {
            auto* edit = new QLineEdit(field.text, &dialog);
            readers.emplace_back([] { return 0; });
            textReaders.emplace_back([edit] { return edit->text(); });
            widget = edit;
            break;
        }
        }
        if (grid == nullptr) {
            continue;
        }
        const int row = grid->rowCount();
        if (field.kind == DialogField::Kind::Check) {
            grid->addWidget(widget, row, 0, 1, grid->columnCount());
        } else {
            grid->addWidget(new QLabel(field.label, &dialog), row, 0);
            grid->addWidget(widget, row, 1, 1, grid->columnCount() - 1);
        }
    }
    // The fields take their room below the file list, not from it: the
    // dialog grows by their height, within the screen.
    if (!fields.empty()) {
        const int wanted = dialog.sizeHint().height() + grid->sizeHint().height() / 2;
        const QScreen* screen = dialog.screen();
        const int room = screen != nullptr ? screen->availableGeometry().height() * 9 / 10 : wanted;
        dialog.resize(dialog.sizeHint().width(), std::min(wanted, room));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    FileFieldsChoice choice{dialog.selectedFiles().constFirst(), {}, {}};
    for (const auto& read : readers) {
        choice.values.push_back(read());
    }
    for (const auto& read : textReaders) {
        choice.texts.push_back(read());
    }
    return choice;
}

} // namespace quiver
