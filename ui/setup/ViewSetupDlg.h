#pragma once
// "View ": the graph's display options as check boxes. OK copies them into the
// options; Cancel leaves them untouched. "Mark Points" has a box that cannot be
// reached (the graph's paint switches the option on anyway), so its value goes
// through the dialog unchanged. The caller repaints the graph after OK.
#include "base/Settings.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace quiver {

class CViewSetupDlg : public QDialog {
    Q_OBJECT
public:
    // `options` is read now and written on OK; it must outlive the dialog.
    explicit CViewSetupDlg(ViewOptions& options, QWidget* parent = nullptr);

    QCheckBox* xBox() const { return x_; }
    QCheckBox* yBox() const { return y_; }
    QCheckBox* zBox() const { return z_; }
    QCheckBox* vectorSumBox() const { return vectorSum_; }
    QCheckBox* markPointsBox() const { return markPoints_; }
    QCheckBox* horizontalAxisBox() const { return horizontalAxis_; }
    QCheckBox* verticalAxisBox() const { return verticalAxis_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    void accept() override;

private:
    ViewOptions& options_;
    QCheckBox* x_ = nullptr;
    QCheckBox* y_ = nullptr;
    QCheckBox* z_ = nullptr;
    QCheckBox* vectorSum_ = nullptr;
    QCheckBox* markPoints_ = nullptr;
    QCheckBox* horizontalAxis_ = nullptr;
    QCheckBox* verticalAxis_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace quiver
