// The printed report's pages as data: page counts, rows per page, where every
// text, rule and picture goes, and pages printed out of a range.
#include "reports/PrintLayout.h"
#include "reports/ListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace quiver {
namespace {

// A page of 1200 dpi A4 paper: h = 175, c = 167, u = 280.
constexpr PageMetrics kA4{9921, 14031};

struct Fixture {
    MeasurementRecord record;
    DisplayState state;

    explicit Fixture(int points, int events = 0) {
        record.header.rateCode = 0;
        for (int i = 0; i < points; ++i) {
            record.samples.push_back({0.01 * i, -0.02 * i, 1.0, 1.5});
        }
        for (int i = 0; i < events; ++i) {
            record.freeFallEvents.push_back("24/12/26 10:00:" + std::to_string(10 + i % 50));
        }
        state.shownCount = points;
        state.summary.startTime = "24/12/26 10:00:00";
        state.summary.samplingRate = "1/256 ";
        state.summary.samples = std::to_string(points);
        state.summary.unit = "g";
        state.summary.mode = "Normal";
        for (std::size_t ch = 0; ch < 4; ++ch) {
            state.summary.max[ch] = "1.0" + std::to_string(ch);
            state.summary.min[ch] = "-1.0" + std::to_string(ch);
            state.summary.avg[ch] = "0.0" + std::to_string(ch);
        }
        state.summary.threshold = {"NONE", "4", "NONE"};
    }

    void ShowSpectrum() {
        state.frequencyView = true;
        state.spectrum.assign(256, SpectrumRow{0.25, 0.5, 0.75, 0.0});
        state.shownCount = 256;
        state.peakFrequency = 17.0;
    }
};

ReportSource Source(PrintKind kind, const DisplayState& state, const ListModel* list,
                    std::int64_t events = 0) {
    // The view has no summary strip over the spectrum.
    return {.kind = kind,
            .state = &state,
            .summaryHeight = state.frequencyView ? 0 : kSummaryHeight,
            .list = list,
            .freeFallCount = events,
            .dateText = "24/12/26"};
}

std::optional<PageText> TextAt(const PageDescription& page, const std::string& text) {
    for (const PageText& t : page.texts) {
        if (t.text == text) {
            return t;
        }
    }
    return std::nullopt;
}

// Position of a text on the page; -1 when the page does not hold it.
int YOf(const PageDescription& page, const std::string& text) {
    const auto t = TextAt(page, text);
    return t ? t->y : -1;
}
int XOf(const PageDescription& page, const std::string& text) {
    const auto t = TextAt(page, text);
    return t ? t->x : -1;
}

int TextsAtY(const PageDescription& page, int y) {
    return static_cast<int>(std::count_if(page.texts.begin(), page.texts.end(),
                                          [y](const PageText& t) { return t.y == y; }));
}

TEST(PrintPageCount, ByKind) {
    struct Case {
        PrintKind kind;
        std::int64_t points;
        std::int64_t events;
        int pages;
    };
    const Case cases[] = {
        {PrintKind::Graph, 500, 3, 1},     {PrintKind::List, 1, 0, 1},
        {PrintKind::List, 65, 0, 1},       {PrintKind::List, 66, 0, 2},
        {PrintKind::List, 135, 0, 2},      {PrintKind::List, 136, 0, 3},
        {PrintKind::List, 256, 0, 4},      {PrintKind::FreeFall, 100, 0, 0},
        {PrintKind::FreeFall, 100, 1, 1},  {PrintKind::FreeFall, 100, 35, 1},
        {PrintKind::FreeFall, 100, 36, 2}, {PrintKind::FreeFall, 100, 70, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(ReportPageCount(c.kind, c.points, c.events), c.pages)
            << "kind " << int(c.kind) << ", " << c.points << " points, " << c.events << " events";
    }
}

TEST(PrintListPage, FirstPageOfTimeDomainListHasHeaderBlockRuleAndHeadings) {
    Fixture f(100);
    const ListModel list(ListModel::Kind::Data, f.record, f.state);
    const PageDescription page = LayoutReportPage(Source(PrintKind::List, f.state, &list), 1, kA4);
    const int h = kA4.height / 80;
    const int c = kA4.height / 84;

    ASSERT_TRUE(page.hasWhiteBand);
    EXPECT_EQ(page.whiteBand, (PageRect{0, 0, kA4.width, kA4.height / 5}));

    const auto title = TextAt(page, "Test Report");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, kA4.width / 2 - 6 * c);
    EXPECT_EQ(title->y, 0);
    EXPECT_EQ(title->cellHeight, 2 * h);

    const auto first = TextAt(page, "Start Time: 24/12/26 10:00:00  Sampling rate: 1/256 sec  "
                                    "Samplings: 100  Unit: g  Mode: Normal");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->y, 3 * h);
    const auto y = TextAt(page, "Y MAX: 1.01  Y MIN: -1.01  Y AVG: 0.01   Y Threshold: 4");
    ASSERT_TRUE(y);
    EXPECT_EQ(y->y, 5 * h);
    const auto v =
        TextAt(page, "Vector Sum MAX: 1.03  Vector Sum MIN: -1.03  Vector Sum AVG: 0.03");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->y, 7 * h);

    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_EQ(page.lines[0].y1, static_cast<int>(8.5 * h));
    EXPECT_EQ(page.lines[0].x2, kA4.width);

    // Columns advance by the heading lengths, trailing blanks included.
    const auto time = TextAt(page, "Time           ");
    ASSERT_TRUE(time);
    EXPECT_EQ(time->y, 9 * h);
    EXPECT_EQ(time->x, 5 * c);
    const auto unit = TextAt(page, "Unit");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->x, (5 + 15 + 7 + 7 + 7 + 10) * c);

    // 65 rows, the first at 10h, the last at 74h; row 66 goes to page 2.
    EXPECT_EQ(YOf(page, "1"), 10 * h);
    EXPECT_EQ(YOf(page, "65"), 74 * h);
    EXPECT_FALSE(TextAt(page, "66"));
    EXPECT_EQ(TextsAtY(page, 74 * h), 7);
}

TEST(PrintListPage, FirstPageOfFrequencyListHasFrequencyLineAnd70Rows) {
    Fixture f(256);
    f.ShowSpectrum();
    const ListModel list(ListModel::Kind::Data, f.record, f.state);
    const PageDescription page = LayoutReportPage(Source(PrintKind::List, f.state, &list), 1, kA4);
    const int h = kA4.height / 80;

    const auto line = TextAt(page, "The frequency of the max magnitude is 17.00 HZ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->x, 0);
    EXPECT_EQ(line->y, 3 * h);
    EXPECT_FALSE(TextAt(page, "Start Time: 24/12/26 10:00:00  Sampling rate: 1/256 sec  "
                              "Samplings: 256  Unit: g  Mode: Normal"));
    EXPECT_TRUE(page.lines.empty());

    EXPECT_EQ(YOf(page, "Frequency(HZ)  "), 6 * h);
    EXPECT_EQ(YOf(page, "1"), 7 * h);
    EXPECT_EQ(YOf(page, "70"), 76 * h);
    EXPECT_EQ(YOf(page, "69.00"), 76 * h);
    EXPECT_FALSE(TextAt(page, "71"));
    // The vector sum and unit columns are empty in the spectrum: five texts a row.
    EXPECT_EQ(TextsAtY(page, 76 * h), 5);
}

TEST(PrintListPage, Page12HasItsRowsAndFooter) {
    Fixture f(1000);
    const ListModel list(ListModel::Kind::Data, f.record, f.state);
    const PageDescription page = LayoutReportPage(Source(PrintKind::List, f.state, &list), 12, kA4);
    const int h = kA4.height / 80;
    const int c = kA4.height / 84;

    const auto footer = TextAt(page, "24/12/26  page12");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->x, kA4.width / 2 - 5 * c);
    EXPECT_EQ(footer->y, kA4.height - h);
    EXPECT_EQ(footer->cellHeight, h);

    // Page 12 holds rows 65 + 70 * 10 = 765 to 834 (numbered 766 to 835).
    EXPECT_EQ(YOf(page, "No.  "), 6 * h);
    EXPECT_EQ(YOf(page, "766"), 7 * h);
    EXPECT_EQ(YOf(page, "835"), 76 * h);
    EXPECT_FALSE(TextAt(page, "765"));
    EXPECT_FALSE(TextAt(page, "836"));
    EXPECT_TRUE(page.lines.empty());
}

TEST(PrintListPage, LastPageShowsOnlyTheRowsThatExist) {
    Fixture f(136);
    const ListModel list(ListModel::Kind::Data, f.record, f.state);
    const PageDescription page = LayoutReportPage(Source(PrintKind::List, f.state, &list), 3, kA4);
    const int h = kA4.height / 80;
    EXPECT_EQ(YOf(page, "136"), 7 * h);
    EXPECT_EQ(TextsAtY(page, 7 * h), 7);
    EXPECT_EQ(TextsAtY(page, 8 * h), 0);
    EXPECT_TRUE(TextAt(page, "24/12/26  page3"));
}

TEST(PrintListPage, WithoutTheListWindowOnlyTitleHeaderAndFooterPrint) {
    Fixture f(100);
    const PageDescription page =
        LayoutReportPage(Source(PrintKind::List, f.state, nullptr), 1, kA4);
    EXPECT_EQ(page.texts.size(), 1u + 5u + 1u);
    EXPECT_TRUE(TextAt(page, "24/12/26  page1"));
}

// Regression: the graph's drawing, copied unscaled to the page corner, showed
// below the white band whenever it was taller than a fifth of the page.
TEST(PrintListPage, GraphDrawingIsClippedToTheWhiteBand) {
    Fixture f(10, 3);
    const ListModel data(ListModel::Kind::Data, f.record, f.state);
    const ListModel events(ListModel::Kind::FreeFall, f.record, f.state);
    const PageMetrics lowRes{2480, 3508}; // 300 dpi: the band is 701 pixels tall
    for (const auto& [kind, list] :
         {std::pair{PrintKind::List, &data}, std::pair{PrintKind::FreeFall, &events}}) {
        const PageDescription page = LayoutReportPage(Source(kind, f.state, list, 3), 1, lowRes);
        EXPECT_EQ(page.graph, GraphPlacement::CornerClipped);
        EXPECT_EQ(page.graphClip, (PageRect{0, 0, 2480, 701}));
        EXPECT_EQ(page.whiteBand, page.graphClip);
    }
}

TEST(PrintGraphPage, WithSummaryStripHasTitleAndHeaderBlock) {
    Fixture f(100);
    const PageDescription page =
        LayoutReportPage(Source(PrintKind::Graph, f.state, nullptr), 1, kA4);
    const int h = kA4.height / 80;
    EXPECT_EQ(page.graph, GraphPlacement::Stretched);
    EXPECT_FALSE(page.hasWhiteBand);
    ASSERT_EQ(page.texts.size(), 6u);
    EXPECT_EQ(page.texts[0].text, "Test Report");
    EXPECT_EQ(page.texts[0].x, kA4.width / 2 - (3 * kA4.width) / 35);
    EXPECT_EQ(page.texts[0].y, 0);
    EXPECT_EQ(page.texts[0].cellHeight, kA4.height / 40);
    EXPECT_FALSE(page.texts[0].white);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(page.texts[i].x, 0);
        EXPECT_EQ(page.texts[i].y, (2 * i + 1) * h) << "header line " << i;
        EXPECT_EQ(page.texts[i].cellHeight, h);
    }
    EXPECT_EQ(page.texts[2].text, "X MAX: 1.00  X MIN: -1.00  X AVG: 0.00   X Threshold: NONE");
    EXPECT_FALSE(TextAt(page, "24/12/26  page1")) << "the graph page has no footer";
}

// The printer's picture is white above the frame: the title is black there.
TEST(PrintGraphPage, WithoutSummaryStripHasOnlyABlackTitleAt120) {
    Fixture f(256);
    f.ShowSpectrum();
    const PageDescription page =
        LayoutReportPage(Source(PrintKind::Graph, f.state, nullptr), 1, kA4);
    ASSERT_EQ(page.texts.size(), 1u);
    EXPECT_EQ(page.texts[0].text, "Test Report");
    EXPECT_FALSE(page.texts[0].white);
    EXPECT_EQ(page.texts[0].y, 120);
    EXPECT_TRUE(page.lines.empty());
}

TEST(PrintFreeFallPage, ColumnsCountLineAndRows) {
    Fixture f(10, 40);
    const ListModel list(ListModel::Kind::FreeFall, f.record, f.state);
    const ReportSource source = Source(PrintKind::FreeFall, f.state, &list, 40);
    const PageDescription page = LayoutReportPage(source, 1, kA4);
    const int u = kA4.height / 50;
    const int left = kA4.width / 4;

    EXPECT_EQ(XOf(page, "Test Report"), kA4.width / 2 - 6 * u);
    EXPECT_EQ(TextAt(page, "Test Report").value_or(PageText{}).cellHeight, 2 * u);
    const auto count = TextAt(page, "Free Fall Recordings:40");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->x, left + 3 * u);
    EXPECT_EQ(count->y, 4 * u);
    // Each column's position includes its own heading.
    EXPECT_EQ(XOf(page, "No."), left + 3 * u);
    EXPECT_EQ(XOf(page, "Time"), left + 7 * u);
    EXPECT_EQ(YOf(page, "Time"), 6 * u);
    EXPECT_EQ(YOf(page, "1"), 7 * u);
    EXPECT_EQ(YOf(page, "35"), 41 * u);
    EXPECT_FALSE(TextAt(page, "36"));
    const auto footer = TextAt(page, "24/12/26  page1");
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->x, kA4.width / 2 - 5 * u);
    EXPECT_EQ(footer->y, kA4.height - u);
}

// Regression: rows past the end of the event list were read from beyond the
// list; they print as empty cells, as on the list pages.
TEST(PrintFreeFallPage, RowsPastTheLastEventAreEmpty) {
    Fixture f(10, 36);
    const ListModel list(ListModel::Kind::FreeFall, f.record, f.state);
    const PageDescription page =
        LayoutReportPage(Source(PrintKind::FreeFall, f.state, &list, 36), 2, kA4);
    const int u = kA4.height / 50;
    EXPECT_EQ(YOf(page, "36"), 7 * u);
    EXPECT_EQ(TextsAtY(page, 7 * u), 2);
    for (int line = 8; line < 42; ++line) {
        EXPECT_EQ(TextsAtY(page, line * u), 0) << "line " << line;
    }
    EXPECT_TRUE(TextAt(page, "24/12/26  page2"));
}

} // namespace
} // namespace quiver
