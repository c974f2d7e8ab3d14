#include "ui/lists/DataListDlg.h"

#include "document/QMDoc.h"
#include "reports/ListTableModel.h"
#include "ui/common/DialogUnits.h"
#include "ui/lists/VirtualListView.h"

#include <QEvent>
#include <QKeyEvent>

namespace quiver {

CDataListDlg::CDataListDlg(CQMDoc& doc, QWidget* parent) : QDialog(parent), doc_(doc) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Vibration Data List"));
    setFont(DialogUnits::DialogFont(QStringLiteral("Arial"), 10));
    const DialogUnits du(font());
    resize(du.X(507), du.Y(266));

    model_ = new CListTableModel(ListModel::Kind::Data, doc_.record(), doc_.display(), this);
    list_ = new CVirtualListView(this);
    list_->setGeometry(du.Rect(0, 0, 507, 264));
    list_->setModel(model_);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);

    // A new record and a switch of the graph type both reach the list as a
    // rebuild at its next paint; a live sample only adds rows.
    connect(&doc_, &CQMDoc::recordReplaced, this, &CDataListDlg::MarkForRebuild);
    connect(&doc_, &CQMDoc::displayChanged, this, &CDataListDlg::OnDisplayChanged);
    connect(&doc_, &CQMDoc::liveSampleAppended, this, &CDataListDlg::OnLiveSample);
}

CDataListDlg::~CDataListDlg() {
    list_->viewport()->removeEventFilter(this);
    list_->removeEventFilter(this);
}

void CDataListDlg::MarkForRebuild() {
    rebuildPending_ = true;
    list_->viewport()->update();
}

bool CDataListDlg::RebuildIfPending() {
    if (!rebuildPending_) {
        return false;
    }
    rebuildPending_ = false;
    builtFrequencyView_ = doc_.display().frequencyView;
    list_->SetGridLines(true);
    model_->Rebuild();
    list_->SetColumnWidths(model_->ColumnWidths());
    if (ReadingActive()) {
        KeepNewestInView();
    }
    return true;
}

void CDataListDlg::OnDisplayChanged() {
    const DisplayState& display = doc_.display();
    // The columns change with the graph type, and a shorter list starts over;
    // anything else (a live reading widening its range) keeps the rows, the
    // selection and the scroll position.
    if (display.frequencyView != builtFrequencyView_ || display.shownCount < model_->rowCount()) {
        MarkForRebuild();
        return;
    }
    model_->GrowTo(display.shownCount);
    list_->viewport()->update();
}

void CDataListDlg::OnLiveSample() {
    model_->GrowTo(doc_.display().shownCount);
    KeepNewestInView();
}

void CDataListDlg::KeepNewestInView() {
    list_->ScrollToRow(model_->rowCount() - 1);
}

bool CDataListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Paint) {
        RebuildIfPending();
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CDataListDlg::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDataListDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    list_->setGeometry(rect());
}

} // namespace quiver
