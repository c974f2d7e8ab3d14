#include "ui/setup/ViewSetupDlg.h"

#include "ui/common/DialogUnits.h"
#include "ui/setup/SetupDialogLook.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace quiver {

CViewSetupDlg::CViewSetupDlg(ViewOptions& options, QWidget* parent)
    : QDialog(parent), options_(options) {
    setWindowTitle(QStringLiteral("View "));
    setFont(DialogUnits::DialogFont(QStringLiteral("Tahoma"), 11));
    const DialogUnits du(font());
    setFixedSize(du.X(151), du.Y(98));
    ApplySetupDialogLook(*this);

    auto* group = new QGroupBox(this);
    group->setGeometry(du.Rect(7, 2, 92, 89));

    const auto box = [&](const char* text, int x, int y, int w, int h) {
        auto* check = new QCheckBox(QString::fromLatin1(text), this);
        check->setGeometry(du.Rect(x, y, w, h));
        return check;
    };
    x_ = box("X Value", 11, 10, 41, 10);
    y_ = box("Y Value", 11, 23, 41, 10);
    z_ = box("Z Value", 11, 36, 41, 10);
    vectorSum_ = box("Vector Sum Value", 11, 49, 79, 10);
    markPoints_ = box("Mark Points", 11, 54, 49, 10);
    markPoints_->setVisible(false);
    markPoints_->setEnabled(false);
    horizontalAxis_ = box("Horizontal Axis", 11, 62, 63, 10);
    verticalAxis_ = box("Vertical Axis", 11, 75, 55, 10);

    // A box is ticked when the graph draws what it stands for: the channels and
    // the horizontal grid only for the value 1, the vertical axis for any value
    // but 0.
    x_->setChecked(options_.showX == 1);
    y_->setChecked(options_.showY == 1);
    z_->setChecked(options_.showZ == 1);
    vectorSum_->setChecked(options_.showVectorSum == 1);
    markPoints_->setChecked(options_.markPoints != 0);
    horizontalAxis_->setChecked(options_.horizontalAxis == 1);
    verticalAxis_->setChecked(options_.verticalAxis != 0);

    ok_ = MakeImageButton(*this, SetupButton::Ok, du.Rect(107, 31, 34, 14));
    cancel_ = MakeImageButton(*this, SetupButton::Cancel, du.Rect(107, 50, 34, 14));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void CViewSetupDlg::accept() {
    const auto bit = [](const QCheckBox* check) -> std::uint8_t {
        return check->isChecked() ? 1 : 0;
    };
    options_.showX = bit(x_);
    options_.showY = bit(y_);
    options_.showZ = bit(z_);
    options_.showVectorSum = bit(vectorSum_);
    options_.horizontalAxis = bit(horizontalAxis_);
    options_.verticalAxis = bit(verticalAxis_);
    // markPoints is left as it came in: its box cannot be reached.
    QDialog::accept();
}

} // namespace quiver
