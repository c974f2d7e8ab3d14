#include "reports/PrintLayout.h"

#include "base/NumberFormat.h"
#include "reports/ListModel.h"

#include <algorithm>

namespace quiver {

namespace {

constexpr const char* kTitle = "Test Report";
// A heading is read from the list's header with a buffer of this many characters.
constexpr std::size_t kMaxHeadingLength = 100;

std::vector<std::string> Headings(const ListModel* list) {
    std::vector<std::string> headings;
    if (list == nullptr) {
        return headings;
    }
    for (const ListColumn& column : list->Columns()) {
        headings.push_back(column.heading.substr(0, kMaxHeadingLength));
    }
    return headings;
}

void AddText(PageDescription& page, int x, int y, int cellHeight, std::string text,
             bool white = false) {
    if (text.empty()) {
        return;
    }
    page.texts.push_back({x, y, cellHeight, std::move(text), white});
}

// The graph's drawing sits unscaled in the page corner, and the band over it is
// white. Clipping the drawing to the band keeps a drawing taller than a fifth of
// the page (a large window on a low-resolution printer) from showing below it.
void AddBand(PageDescription& page, PageMetrics m) {
    const PageRect band{0, 0, m.width, m.height / 5};
    page.graph = GraphPlacement::CornerClipped;
    page.graphClip = band;
    page.hasWhiteBand = true;
    page.whiteBand = band;
}

// The cells of rows [rows.first, rows.end) at the columns' x positions, the row
// at `firstY` and every next one a line `unit` lower.
void AddRows(PageDescription& page, const ListModel* list, const std::vector<int>& columnX,
             PageRows rows, int firstY, int unit) {
    if (list == nullptr) {
        return;
    }
    for (std::int64_t r = rows.first; r < rows.end; ++r) {
        const int y = firstY + static_cast<int>(r - rows.first) * unit;
        for (std::size_t k = 0; k < columnX.size(); ++k) {
            AddText(page, columnX[k], y, unit, list->Cell(r, static_cast<int>(k)));
        }
    }
}

std::int64_t ItemCount(const ReportSource& source) {
    if (source.list == nullptr) {
        return 0;
    }
    return source.itemCount >= 0 ? source.itemCount : source.list->RowCount();
}

void LayoutGraphPage(const ReportSource& source, PageDescription& page) {
    const int W = page.metrics.width;
    const int H = page.metrics.height;
    page.graph = GraphPlacement::Stretched;
    const int titleX = W / 2 - (3 * W) / 35;
    if (source.summaryHeight == 0) {
        // No summary strip above the plot: the title goes over the graph's frame
        // and the header block is left out. In black: the printer's picture of
        // the view is white there, so a white title would not be seen.
        AddText(page, titleX, 120, H / 40, kTitle);
        return;
    }
    AddText(page, titleX, 0, H / 40, kTitle);
    const int h = H / 80;
    const std::vector<std::string> lines = ReportHeaderLines(source.state->summary);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        AddText(page, 0, static_cast<int>(3 + 2 * i) * h, h, lines[i]);
    }
}

void LayoutListPage(const ReportSource& source, int p, PageDescription& page) {
    const int W = page.metrics.width;
    const int H = page.metrics.height;
    AddBand(page, page.metrics);
    const int h = H / 80; // line unit
    const int c = H / 84; // character unit
    const bool frequency = source.state->frequencyView;

    const std::vector<std::string> headings = Headings(source.list);
    std::vector<int> columnX;
    int chars = 0;
    for (const std::string& heading : headings) {
        columnX.push_back(c * chars);
        chars += static_cast<int>(heading.size());
    }

    AddText(page, W / 2 - 6 * c, 0, 2 * h, kTitle);

    const bool headerBlock = p == 1 && !frequency;
    if (p == 1 && frequency) {
        AddText(page, 0, 3 * h, h,
                "The frequency of the max magnitude is " +
                    FormatFixed2(source.state->peakFrequency) + " HZ");
    } else if (headerBlock) {
        const std::vector<std::string> lines = ReportHeaderLines(source.state->summary);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            AddText(page, 0, static_cast<int>(3 + i) * h, h, lines[i]);
        }
        const int ruleY = static_cast<int>(8.5 * h);
        page.lines.push_back({0, ruleY, W, ruleY});
    }

    const PageRows rows = ListPageRows(p, frequency, ItemCount(source));
    const int headingY = headerBlock ? 9 * h : 6 * h;
    for (std::size_t k = 0; k < headings.size(); ++k) {
        AddText(page, columnX[k], headingY, h, headings[k]);
    }
    AddRows(page, source.list, columnX, rows, headingY + h, h);

    AddText(page, W / 2 - 5 * c, H - h, h, ReportFooterText(source.dateText, p));
}

void LayoutFreeFallPage(const ReportSource& source, int p, PageDescription& page) {
    const int W = page.metrics.width;
    const int H = page.metrics.height;
    AddBand(page, page.metrics);
    const int u = H / 50; // line and character unit

    // Each column's position advances by its own heading before it is drawn.
    const std::vector<std::string> headings = Headings(source.list);
    std::vector<int> columnX;
    int chars = 0;
    for (const std::string& heading : headings) {
        chars += static_cast<int>(heading.size());
        columnX.push_back(W / 4 + u * chars);
    }

    AddText(page, W / 2 - 6 * u, 0, 2 * u, kTitle);

    const int firstHeadingLength = headings.empty() ? 0 : static_cast<int>(headings[0].size());
    const std::string count = source.list != nullptr ? source.list->FreeFallCountText() : "";
    AddText(page, W / 4 + u * firstHeadingLength, 4 * u, u, "Free Fall Recordings:" + count);

    for (std::size_t k = 0; k < headings.size(); ++k) {
        AddText(page, columnX[k], 6 * u, u, headings[k]);
    }
    AddRows(page, source.list, columnX, FreeFallPageRows(p, ItemCount(source)), 7 * u, u);

    AddText(page, W / 2 - 5 * u, H - u, u, ReportFooterText(source.dateText, p));
}

} // namespace

int ReportPageCount(PrintKind kind, std::int64_t shownCount, std::int64_t freeFallCount) {
    switch (kind) {
    case PrintKind::Graph:
        return 1;
    case PrintKind::List: {
        // C division: a negative remainder (fewer than 65 points) counts as none.
        const std::int64_t a = shownCount - kListFirstPageRows;
        const std::int64_t pages =
            a % kListPageRows <= 0 ? a / kListPageRows + 1 : a / kListPageRows + 2;
        return static_cast<int>(std::clamp<std::int64_t>(pages, 1, INT32_MAX));
    }
    case PrintKind::FreeFall: {
        if (freeFallCount <= 0) {
            return 0;
        }
        const std::int64_t pages =
            freeFallCount / kFreeFallPageRows + (freeFallCount % kFreeFallPageRows != 0 ? 1 : 0);
        return static_cast<int>(std::min<std::int64_t>(pages, INT32_MAX));
    }
    }
    return 0;
}

int ReportPageCount(const ReportSource& source) {
    return ReportPageCount(source.kind, source.state != nullptr ? source.state->shownCount : 0,
                           source.freeFallCount);
}

PageRows ListPageRows(int page, bool frequencyView, std::int64_t itemCount) {
    const std::int64_t e1 = frequencyView ? kListFirstPageRowsFrequency : kListFirstPageRows;
    if (page <= 1) {
        return {0, std::clamp<std::int64_t>(itemCount, 0, e1)};
    }
    const std::int64_t first = e1 + std::int64_t{kListPageRows} * (page - 2);
    return {first, first + kListPageRows};
}

PageRows FreeFallPageRows(int page, std::int64_t itemCount) {
    if (page <= 1) {
        return {0, std::clamp<std::int64_t>(itemCount, 0, kFreeFallPageRows)};
    }
    const std::int64_t first = std::int64_t{kFreeFallPageRows} * (page - 1);
    return {first, first + kFreeFallPageRows};
}

std::vector<std::string> ReportHeaderLines(const SummaryFields& s) {
    std::vector<std::string> lines;
    lines.push_back("Start Time: " + s.startTime + "  Sampling rate: " + s.samplingRate + "sec" +
                    "  Samplings: " + s.samples + "  Unit: " + s.unit + "  Mode: " + s.mode);
    const char* axes[] = {"X", "Y", "Z"};
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const std::string a = axes[ch];
        lines.push_back(a + " MAX: " + s.max[ch] + "  " + a + " MIN: " + s.min[ch] + "  " + a +
                        " AVG: " + s.avg[ch] + "   " + a + " Threshold: " + s.threshold[ch]);
    }
    lines.push_back("Vector Sum MAX: " + s.max[3] + "  Vector Sum MIN: " + s.min[3] +
                    "  Vector Sum AVG: " + s.avg[3]);
    return lines;
}

std::string ReportFooterText(const std::string& dateText, int page) {
    return dateText + "  page" + FormatInt(page);
}

PageDescription LayoutReportPage(const ReportSource& source, int page, PageMetrics metrics) {
    PageDescription out;
    out.pageNumber = page;
    out.metrics = metrics;
    if (source.state == nullptr) {
        return out;
    }
    switch (source.kind) {
    case PrintKind::Graph:
        LayoutGraphPage(source, out);
        break;
    case PrintKind::List:
        LayoutListPage(source, page, out);
        break;
    case PrintKind::FreeFall:
        LayoutFreeFallPage(source, page, out);
        break;
    }
    return out;
}

} // namespace quiver
