#pragma once
// The one table behind the data list and the free-fall list: their columns
// (headings, widths in pixels) and the text of every cell, formatted on request
// from the record and the display state. Nothing is stored per row, so a record
// of any length costs nothing to list. The list windows, the command-line tool
// and the printed list pages all read this class.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"
#include "document/Summary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

struct ListColumn {
    // Trailing blanks are part of the heading: the printed list places its
    // columns by heading length.
    std::string heading;
    int width = 0; // pixels; 0 hides the column
};

class ListModel {
public:
    enum class Kind {
        Data,    // one row per shown point (time or frequency domain)
        FreeFall // one row per free-fall event
    };

    static constexpr int kDataColumnCount = 7;
    static constexpr int kFreeFallColumnCount = 2;

    // The model reads the record and the display state when asked; both must
    // outlive it. A live reading may grow the record between calls.
    ListModel(Kind kind, const MeasurementRecord& record, const DisplayState& state)
        : kind_(kind), record_(&record), state_(&state) {}

    Kind kind() const { return kind_; }

    // Columns as they are now: for the data list they follow frequencyView.
    int ColumnCount() const;
    std::vector<ListColumn> Columns() const;
    ListColumn Column(int column) const;

    // Data list: shownCount (never negative); free-fall list: the event count.
    std::int64_t RowCount() const;

    // Text of one cell (row 0-based). Empty outside the table, for the blank
    // cells of the frequency-domain list, and for rows the record does not hold.
    std::string Cell(std::int64_t row, int column) const;

    // The cells of one row joined by tabs, exactly as they read.
    std::string RowText(std::int64_t row) const;

    // Appends rows [first, end), each as RowText followed by `lineEnd`, to
    // `out`: cells written straight into it, times from `labels` (made by
    // Labeler(); pass the same one to consecutive calls, it steps its clock).
    void AppendRows(std::string& out, std::int64_t first, std::int64_t end, char lineEnd,
                    SampleTimeLabeler& labels) const;
    SampleTimeLabeler Labeler() const { return SampleTimeLabeler(*record_, *state_); }

    // The free-fall window's count field: "%d" of the number of events.
    std::string FreeFallCountText() const;

    // The column tables on their own (also used by the windows' headers).
    static std::vector<ListColumn> DataColumns(bool frequencyView);
    static std::vector<ListColumn> FreeFallColumns();

private:
    std::string DataCell(std::int64_t row, int column) const;
    std::string FreeFallCell(std::int64_t row, int column) const;

    Kind kind_;
    const MeasurementRecord* record_;
    const DisplayState* state_;
};

} // namespace quiver
