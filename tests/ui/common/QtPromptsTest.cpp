// The file dialog with fields as a user fills it: each field shows its value,
// the user's changes come back in order, a cancel gives nothing.
#include "ui/common/QtPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace quiver {
namespace {

// Runs `user` on the file dialog once it is open.
void WhenOpen(const std::function<void(QFileDialog&)>& user) {
    QTimer::singleShot(0, [user] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                user(*dialog);
                return;
            }
        }
        ADD_FAILURE() << "no file dialog";
    });
}

TEST(QtPromptsTest, FieldsShowTheirValuesAndReturnTheUsersChoices) {
    QTemporaryDir dir;
    QtPrompts prompts(nullptr);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("Export Graph as PNG");
    request.filter = QStringLiteral("PNG Files (*.png)");
    request.defaultSuffix = QStringLiteral("png");
    request.directory = dir.path();
    request.initialName = QStringLiteral("run.png");
    DialogField width{
        DialogField::Kind::Number, QStringLiteral("Width (pixels)"), {}, 800, 1, 16384};
    DialogField scale{DialogField::Kind::Choice,
                      QStringLiteral("Scale"),
                      {QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x")},
                      0};
    DialogField band{DialogField::Kind::Check, QStringLiteral("White band above the graph"), {}, 0};
    WhenOpen([](QFileDialog& dialog) {
        const auto spins = dialog.findChildren<QSpinBox*>();
        const auto combos = dialog.findChildren<QComboBox*>();
        const auto boxes = dialog.findChildren<QCheckBox*>();
        ASSERT_EQ(spins.size(), 1);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(spins[0]->value(), 800);
        EXPECT_EQ(spins[0]->maximum(), 16384);
        QComboBox* scaleBox = nullptr;
        for (QComboBox* c : combos) {
            if (c->count() == 3 && c->itemText(1) == QStringLiteral("2x")) {
                scaleBox = c;
            }
        }
        ASSERT_NE(scaleBox, nullptr);
        spins[0]->setValue(1200);
        scaleBox->setCurrentIndex(2);
        boxes[0]->click();
        if (const char* shot = std::getenv("QUIVER_DIALOG_SHOT")) {
            dialog.grab().save(QString::fromLocal8Bit(shot));
        }
        static_cast<QDialog&>(dialog).accept(); // the Save button
    });
    const std::optional<FileFieldsChoice> choice =
        prompts.AskFileNameWithFields(request, {width, scale, band});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->path, dir.filePath("run.png"));
    EXPECT_EQ(choice->values, (std::vector<int>{1200, 2, 1}));

    WhenOpen([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(prompts.AskFileNameWithFields(request, {band}));
}

} // namespace
} // namespace quiver
