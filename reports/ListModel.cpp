#include "reports/ListModel.h"

#include "base/NumberFormat.h"
#include "document/Summary.h"

#include <algorithm>

namespace quiver {

std::vector<ListColumn> ListModel::DataColumns(bool frequencyView) {
    if (frequencyView) {
        return {{"No.  ", 50},    {"Frequency(HZ)  ", 200}, {"X Value", 130},
                {"Y Value", 130}, {"Z Value", 130},         {"", 0},
                {"", 0}};
    }
    return {{"No.  ", 50},    {"Time           ", 200}, {"X Value", 130}, {"Y Value", 130},
            {"Z Value", 130}, {"Vector Sum", 130},      {"Unit", 130}};
}

std::vector<ListColumn> ListModel::FreeFallColumns() {
    return {{"No.", 50}, {"Time", 200}};
}

int ListModel::ColumnCount() const {
    return kind_ == Kind::Data ? kDataColumnCount : kFreeFallColumnCount;
}

std::vector<ListColumn> ListModel::Columns() const {
    return kind_ == Kind::Data ? DataColumns(state_->frequencyView) : FreeFallColumns();
}

ListColumn ListModel::Column(int column) const {
    if (column < 0 || column >= ColumnCount()) {
        return {};
    }
    return Columns()[static_cast<std::size_t>(column)];
}

std::int64_t ListModel::RowCount() const {
    if (kind_ == Kind::FreeFall) {
        return static_cast<std::int64_t>(record_->freeFallEvents.size());
    }
    return state_->shownCount > 0 ? state_->shownCount : 0;
}

std::string ListModel::Cell(std::int64_t row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) {
        return {};
    }
    return kind_ == Kind::Data ? DataCell(row, column) : FreeFallCell(row, column);
}

std::string ListModel::DataCell(std::int64_t row, int column) const {
    const bool frequency = state_->frequencyView;
    if (column == 0) {
        return FormatInt(row + 1);
    }
    if (frequency) {
        // One row per spectral line of the 256-point transform of a 256 Hz capture.
        if (column == 1) {
            return FormatFixed2(static_cast<double>(row) * 256.0 / 256.0);
        }
        const auto index = static_cast<std::size_t>(row);
        if (column > 4 || index >= state_->spectrum.size()) {
            return {};
        }
        return FormatFixed2(state_->spectrum[index][static_cast<std::size_t>(column - 2)]);
    }
    if (column == 1) {
        return SampleTimeLabel(*record_, *state_, row);
    }
    if (column == 6) {
        return "g";
    }
    const auto index = static_cast<std::size_t>(row);
    if (index >= record_->samples.size()) {
        return {};
    }
    return FormatFixed2(record_->samples[index].Channel(column - 2));
}

std::string ListModel::FreeFallCell(std::int64_t row, int column) const {
    if (column == 0) {
        return FormatInt(row + 1);
    }
    return record_->freeFallEvents[static_cast<std::size_t>(row)];
}

std::string ListModel::RowText(std::int64_t row) const {
    std::string out;
    for (int column = 0; column < ColumnCount(); ++column) {
        if (column > 0) {
            out += '\t';
        }
        out += Cell(row, column);
    }
    return out;
}

void ListModel::AppendRows(std::string& out, std::int64_t first, std::int64_t end, char lineEnd,
                           SampleTimeLabeler& labels) const {
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, RowCount());
    if (kind_ != Kind::Data || state_->frequencyView) {
        for (std::int64_t row = first; row < end; ++row) {
            out += RowText(row);
            out += lineEnd;
        }
        return;
    }
    for (std::int64_t row = first; row < end; ++row) {
        AppendInt(out, row + 1);
        out += '\t';
        labels.Append(out, row);
        const auto index = static_cast<std::size_t>(row);
        if (index < record_->samples.size()) {
            const Sample& s = record_->samples[index];
            for (const double v : {s.x, s.y, s.z, s.vectorSum}) {
                out += '\t';
                AppendFixed2(out, v);
            }
        } else {
            out += "\t\t\t\t";
        }
        out += "\tg";
        out += lineEnd;
    }
}

std::string ListModel::FreeFallCountText() const {
    return FormatInt(static_cast<std::int64_t>(record_->freeFallEvents.size()));
}

} // namespace quiver
