#pragma once
// The about box: the program icon, name and version, a notice line and OK.
#include <QDialog>

namespace quiver {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace quiver
