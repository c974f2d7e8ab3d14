#pragma once
// The printed "Test Report" as plain data: how many pages each kind has and what
// goes where on one page. Every page is computed from its page number and the
// page size alone, so a print range that does not begin at page 1 gets the same
// pages as a full print. A thin painter (reports/ReportPainter.h) puts a page
// description on a printer or a PDF; tests read the descriptions directly.
#include "document/DisplayState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

class ListModel;

// The kind printed is the graph view's displayMode while the report is made.
enum class PrintKind : std::uint8_t { Graph = 1, List = 2, FreeFall = 3 };

// A page's size in device pixels, read from the printer for every page: W is the
// horizontal resolution, H the vertical one.
struct PageMetrics {
    int width = 0;
    int height = 0;
};

struct PageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// A text placed by the top-left corner of its cell. The font is Arial, weight
// 200, whose cell (ascent plus descent) is cellHeight device pixels tall; the
// background stays transparent.
struct PageText {
    int x = 0;
    int y = 0;
    int cellHeight = 0;
    std::string text;
    bool white = false; // black otherwise
};

// A line in the default pen (black, one pixel).
struct PageLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

// Where the graph view's printer drawing lands on the page.
enum class GraphPlacement {
    None,
    Stretched,    // scaled to the whole page
    CornerClipped // unscaled at the page's top-left corner, clipped to graphClip
};

struct PageDescription {
    int pageNumber = 1; // 1-based, as the footer shows it
    PageMetrics metrics;
    GraphPlacement graph = GraphPlacement::None;
    PageRect graphClip;
    // Drawn in this order: the graph image, the white band, the lines, the texts.
    bool hasWhiteBand = false;
    PageRect whiteBand;
    std::vector<PageLine> lines;
    std::vector<PageText> texts;
};

// What a report is printed from. `list` stands for the list window the report
// reads its columns and cells from (the data list for the list kind, the
// free-fall list for the event kind); null when that window is not open, which
// leaves the columns and rows out.
struct ReportSource {
    PrintKind kind = PrintKind::Graph;
    const DisplayState* state = nullptr;
    // Of the view's summary strip; 0: the graph is shown without one.
    int summaryHeight = kSummaryHeight;
    const ListModel* list = nullptr;
    // The list's item count as its window holds it; negative: the model's row count.
    std::int64_t itemCount = -1;
    std::int64_t freeFallCount = 0; // events in the record
    std::string dateText;           // today as "%d/%m/%y", for the footers
};

// Rows of the first list page (65, or 70 when the frequency line replaces the
// header block) and of every further list page; rows of an event page.
inline constexpr int kListFirstPageRows = 65;
inline constexpr int kListFirstPageRowsFrequency = 70;
inline constexpr int kListPageRows = 70;
inline constexpr int kFreeFallPageRows = 35;

// Number of pages: 1 for the graph; for the list by shownCount (up to 65 points
// fit on page 1, 70 on every further page); for the events by their count (35 a
// page, none without events).
int ReportPageCount(PrintKind kind, std::int64_t shownCount, std::int64_t freeFallCount);
int ReportPageCount(const ReportSource& source);

// The rows [first, end) of a page of the list or event kind. Rows past the
// list's end are part of the range; they print as empty cells.
struct PageRows {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
PageRows ListPageRows(int page, bool frequencyView, std::int64_t itemCount);
PageRows FreeFallPageRows(int page, std::int64_t itemCount);

// The header block shared by the graph page and the first list page: five lines
// built from the summary fields.
std::vector<std::string> ReportHeaderLines(const SummaryFields& summary);

// "date  pageN".
std::string ReportFooterText(const std::string& dateText, int page);

// Everything drawn on page `page` (1-based) of `source` with the page size `metrics`.
PageDescription LayoutReportPage(const ReportSource& source, int page, PageMetrics metrics);

} // namespace quiver
