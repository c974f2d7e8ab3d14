#include "ui/setup/ColorSetupDlg.h"

#include "ui/common/DialogUnits.h"
#include "ui/setup/ColorComboBox.h"
#include "ui/setup/SetupDialogLook.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace quiver {

namespace {

struct PickerPlace {
    ColorRole role;
    int y; // dialog units
    const char* label;
};

// Top to bottom as the dialog shows them.
constexpr std::array<PickerPlace, 6> kPickers{{
    {kColorBackground, 17, "Background:"},
    {kColorGrid, 33, "Grid Axis:"},
    {kColorX, 49, "X Value:"},
    {kColorY, 65, "Y Value:"},
    {kColorZ, 81, "Z Value:"},
    {kColorVectorSum, 99, "Vector Sum:"},
}};

} // namespace

CColorSetupDlg::CColorSetupDlg(ColorSettings& colors, QWidget* parent)
    : QDialog(parent), colors_(colors) {
    setWindowTitle(QStringLiteral("Color Setup"));
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 11));
    const DialogUnits du(font());
    setFixedSize(du.X(175), du.Y(128));
    ApplySetupDialogLook(*this);

    auto* group = new QGroupBox(QStringLiteral("Color Setup"), this);
    group->setFont(SetupGroupFont());
    group->setGeometry(du.Rect(10, 2, 109, 117));
    group->lower();

    for (const PickerPlace& place : kPickers) {
        auto* label = new QLabel(QString::fromLatin1(place.label), this);
        label->setGeometry(du.Rect(18, place.y + 2, 50, 8));
        auto* picker = new CColorComboBox(this);
        // The template's 65-unit height includes the drop-down list; the
        // closed field keeps the control's own height.
        const QRect rect = du.Rect(69, place.y, 39, 12);
        picker->setGeometry(rect.x(), rect.y(), rect.width(), picker->sizeHint().height());
        picker->Fill(colors_.index[static_cast<std::size_t>(place.role)]);
        pickers_[static_cast<std::size_t>(place.role)] = picker;
    }

    ok_ = MakeImageButton(*this, SetupButton::Ok, du.Rect(129, 46, 35, 14));
    cancel_ = MakeImageButton(*this, SetupButton::Cancel, du.Rect(129, 64, 35, 14));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void CColorSetupDlg::accept() {
    for (std::size_t role = 0; role < pickers_.size(); ++role) {
        const int position = pickers_[role]->currentIndex();
        // A picker left without a selection (an index beyond the table came
        // from the settings) keeps the stored index instead of writing -1.
        if (position >= 0) {
            colors_.index[role] = static_cast<std::uint8_t>(position);
        }
    }
    QDialog::accept();
}

} // namespace quiver
