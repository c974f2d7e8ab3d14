#pragma once
// "Free Fall Events": the modeless window with the number of free-fall events
// and a virtual list of them (number and time text, in stored order). It
// refreshes at its next paint after it was marked, closes on Escape or Enter,
// and closes by itself when a record without events replaces the current one.
#include <QDialog>

class QLineEdit;

namespace quiver {

class CQMDoc;
class CListTableModel;
class CVirtualListView;

class CFreeFallDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFreeFallDlg(CQMDoc& doc, QWidget* parent = nullptr);

    // Asks for one reload of the list at the next paint (and schedules it).
    void MarkForRefresh();
    bool refreshPending() const { return refreshPending_; }
    // The paint's work: the count field, then the pending reload. Returns true
    // when the list was reloaded.
    bool RefreshIfPending();

    QLineEdit* countField() const { return count_; }
    CVirtualListView* list() const { return list_; }
    CListTableModel* model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnRecordReplaced();

    CQMDoc& doc_;
    QLineEdit* count_ = nullptr;
    CListTableModel* model_ = nullptr;
    CVirtualListView* list_ = nullptr;
    bool refreshPending_ = true;
};

} // namespace quiver
