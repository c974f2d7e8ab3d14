#include "reports/ListTableModel.h"

#include <algorithm>
#include <limits>

namespace quiver {

CListTableModel::CListTableModel(ListModel::Kind kind, const MeasurementRecord& record,
                                 const DisplayState& state, QObject* parent)
    : QAbstractTableModel(parent), list_(kind, record, state), columns_(list_.Columns()) {}

int CListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemCount_;
}

int CListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant CListTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= itemCount_) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(list_.Cell(index.row(), index.column()));
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

QVariant CListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns_.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(columns_[static_cast<std::size_t>(section)].heading);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

void CListTableModel::Rebuild() {
    beginResetModel();
    columns_ = list_.Columns();
    itemCount_ =
        static_cast<int>(std::min<std::int64_t>(list_.RowCount(), std::numeric_limits<int>::max()));
    endResetModel();
}

void CListTableModel::GrowTo(int count) {
    count = static_cast<int>(std::min<std::int64_t>(count, list_.RowCount()));
    if (count <= itemCount_) {
        return;
    }
    beginInsertRows(QModelIndex(), itemCount_, count - 1);
    itemCount_ = count;
    endInsertRows();
}

std::vector<int> CListTableModel::ColumnWidths() const {
    std::vector<int> widths;
    for (const ListColumn& column : columns_) {
        widths.push_back(column.width);
    }
    return widths;
}

} // namespace quiver
