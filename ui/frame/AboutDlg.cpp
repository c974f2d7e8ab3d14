#include "ui/frame/AboutDlg.h"

#include "base/Version.h"
#include "ui/frame/AppImages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace quiver {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Quiverscope Recorder"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QPixmap::fromImage(ProgramIconImage(32)));
    auto* name = new QLabel(
        QStringLiteral("Quiverscope Recorder Version ") + QLatin1String(kVersionMajorMinor), this);
    auto* notice =
        new QLabel(QStringLiteral("Companion of the three-axis vibration data logger."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace quiver
