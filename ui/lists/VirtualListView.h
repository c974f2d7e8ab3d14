#pragma once
// A report list that keeps nothing per row: it asks its model for the text of
// the cells it draws, and only for those, so a list of millions of rows opens
// and scrolls as fast as a short one and costs no memory per row. It shows a
// header of columns with fixed widths (0 hides a column), optional grid lines,
// and one selected row highlighted across its full width.
#include <QAbstractScrollArea>

#include <vector>

class QAbstractItemModel;
class QHeaderView;

namespace quiver {

class CVirtualListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CVirtualListView(QWidget* parent = nullptr);

    // The model's row count is the item count; its horizontal header data gives
    // the headings. The model must outlive the view or be replaced first.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }

    void SetColumnWidths(const std::vector<int>& widths);
    int ColumnWidth(int column) const;
    void SetGridLines(bool on);
    bool gridLines() const { return gridLines_; }

    int rowCount() const;
    int rowHeight() const { return rowHeight_; }
    // First row at the top of the list, and how many rows fit fully.
    int topRow() const;
    int visibleRowCount() const;
    bool IsRowVisible(int row) const;
    // Scrolls as little as possible so that `row` is fully in view.
    void ScrollToRow(int row);

    // The selected row, -1 for none.
    int currentRow() const { return current_; }
    void SetCurrentRow(int row);

    QHeaderView* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnRowsChanged();
    void UpdateGeometries();

    QAbstractItemModel* model_ = nullptr;
    QHeaderView* header_ = nullptr;
    int rowHeight_ = 0;
    int current_ = -1;
    bool gridLines_ = false;
};

} // namespace quiver
