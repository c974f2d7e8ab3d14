#pragma once
// "Vibration Data List": the modeless window that lists the measurement, one row
// per shown point (number, time or frequency, X, Y, Z, vector sum, unit). The
// list is virtual: it holds the item count only and formats each cell it draws.
// It rebuilds (columns and item count) at its next paint after it was marked,
// follows a live reading with the newest row in view, and closes on Escape or
// Enter.
#include <QDialog>

#include <functional>

namespace quiver {

class CQMDoc;
class CListTableModel;
class CVirtualListView;

class CDataListDlg : public QDialog {
    Q_OBJECT
public:
    // A top-level window without owner; it reads the document's record and
    // display state and follows their signals.
    explicit CDataListDlg(CQMDoc& doc, QWidget* parent = nullptr);
    ~CDataListDlg() override;

    // Asks for one rebuild at the list's next paint (and schedules the paint).
    void MarkForRebuild();
    bool rebuildPending() const { return rebuildPending_; }
    // Runs the pending rebuild now; false when none was pending.
    bool RebuildIfPending();

    // Tells the window whether a reading runs: while one does, the newest row is
    // kept in view.
    void SetReadingActiveQuery(std::function<bool()> readingActive) {
        readingActive_ = std::move(readingActive);
    }

    CVirtualListView* list() const { return list_; }
    CListTableModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnLiveSample();
    void OnDisplayChanged();
    bool ReadingActive() const { return readingActive_ && readingActive_(); }
    void KeepNewestInView();

    CQMDoc& doc_;
    CListTableModel* model_ = nullptr;
    CVirtualListView* list_ = nullptr;
    bool rebuildPending_ = true;
    bool builtFrequencyView_ = false;
    std::function<bool()> readingActive_;
};

} // namespace quiver
