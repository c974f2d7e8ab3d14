#pragma once
// "Color Setup": six colour pickers for the graph's background, grid and axes,
// and the X, Y, Z and vector-sum curves. OK writes the chosen positions back into
// the colour settings; Cancel leaves them untouched. The caller repaints the
// graph when the dialog ends with OK.
#include "base/Settings.h"

#include <QDialog>

#include <array>

class QPushButton;

namespace quiver {

class CColorComboBox;

class CColorSetupDlg : public QDialog {
    Q_OBJECT
public:
    // `colors` is read when the dialog is built and written on OK; it must
    // outlive the dialog.
    explicit CColorSetupDlg(ColorSettings& colors, QWidget* parent = nullptr);

    // The picker that edits one colour role.
    CColorComboBox* Picker(ColorRole role) const {
        return pickers_[static_cast<std::size_t>(role)];
    }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

private:
    ColorSettings& colors_;
    std::array<CColorComboBox*, 6> pickers_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quiver
