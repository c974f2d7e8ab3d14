#include "ui/lists/FreeFallDlg.h"

#include "document/QMDoc.h"
#include "reports/ListTableModel.h"
#include "ui/common/DialogUnits.h"
#include "ui/lists/VirtualListView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quiver {

namespace {

bool IsCloseKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

CFreeFallDlg::CFreeFallDlg(CQMDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Free Fall Events"));
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 10));
    const DialogUnits du(font());
    setFixedSize(du.X(249), du.Y(345));

    auto* label = new QLabel(QStringLiteral("Free Fall Recordings:"), this);
    label->setGeometry(du.Rect(7, 6, 72, 8));
    count_ = new QLineEdit(this);
    count_->setReadOnly(true);
    count_->setGeometry(du.Rect(86, 5, 119, 12));

    model_ = new CListTableModel(ListModel::Kind::FreeFall, doc_.record(), doc_.display(), this);
    list_ = new CVirtualListView(this);
    list_->setGeometry(du.Rect(7, 24, 235, 314));
    list_->setModel(model_);
    // The columns are set once: the free-fall list's headings never change.
    list_->SetColumnWidths(model_->ColumnWidths());
    list_->SetGridLines(true);
    count_->installEventFilter(this);
    list_->installEventFilter(this);

    connect(&doc_, &CQMDoc::recordReplaced, this, &CFreeFallDlg::OnRecordReplaced);
}

void CFreeFallDlg::MarkForRefresh() {
    refreshPending_ = true;
    update();
}

bool CFreeFallDlg::RefreshIfPending() {
    count_->setText(QString::fromStdString(model_->list().FreeFallCountText()));
    if (!refreshPending_) {
        return false;
    }
    refreshPending_ = false;
    model_->Rebuild();
    return true;
}

void CFreeFallDlg::OnRecordReplaced() {
    if (doc_.record().freeFallEvents.empty()) {
        reject();
        return;
    }
    MarkForRefresh();
}

void CFreeFallDlg::paintEvent(QPaintEvent* event) {
    RefreshIfPending();
    QDialog::paintEvent(event);
}

bool CFreeFallDlg::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == list_ || watched == count_) && event->type() == QEvent::KeyPress &&
        IsCloseKey(static_cast<QKeyEvent*>(event)->key())) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CFreeFallDlg::keyPressEvent(QKeyEvent* event) {
    if (IsCloseKey(event->key())) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quiver
