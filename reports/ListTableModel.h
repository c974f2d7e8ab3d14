#pragma once
// The list model of the two list windows as a Qt table: rows are formatted on
// request in data() from the record and the display state, nothing is stored
// per row. The row count is the list's item count: it changes only when the
// window rebuilds the list (Rebuild) or a live reading grows it (GrowTo), as a
// virtual list's item count does.
#include "reports/ListModel.h"

#include <QAbstractTableModel>

namespace quiver {

class CListTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CListTableModel(ListModel::Kind kind, const MeasurementRecord& record,
                    const DisplayState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Takes the columns and the item count from the record as it is now.
    void Rebuild();
    // Raises the item count to `count` (a live reading appended rows).
    void GrowTo(int count);

    const ListModel& list() const { return list_; }
    // Column widths in pixels, as the list shows them after the last rebuild.
    std::vector<int> ColumnWidths() const;

private:
    ListModel list_;
    int itemCount_ = 0;
    std::vector<ListColumn> columns_;
};

} // namespace quiver
