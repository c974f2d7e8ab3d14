#include "reports/TextReport.h"
#include "document/Summary.h"
#include "support/RecordFixtures.h"
#include "support/TimeZone.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <sstream>

namespace quiver {
namespace {

using test::Refreshed;

MeasurementRecord Record(std::uint16_t rateCode, std::size_t count) {
    std::vector<Sample> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = {static_cast<double>(i % 200) / 100, -0.02, 1.0, 1.0};
    }
    return test::MakeRecord(rateCode, {2011, 5, 23, 14, 7, 9}, std::move(samples));
}

const std::string kRule(150, '-');

TEST(TextReport, OneSampleReportByteForByteWithFreeFallEvents) {
    MeasurementRecord r = Record(5, 1);
    r.samples[0] = {0.01, -0.02, 1.00, 1.00};
    const DisplayState plain = Refreshed(r);
    const std::string at = " @ 23/05/11 14:07:09";
    const std::string head = "                                 Test Report\r\n"
                             "\r\n"
                             ">>Start Time: 23/05/11 14:07:09\r\n"
                             ">>Sampling rate: 1sec    Samplings: 1\r\n"
                             ">>Unit: g   Mode: Normal\r\n"
                             ">>X MAX: 0.01" +
                             at + "  X MIN: 0.01" + at +
                             "  X AVG: 0.01   X Threshold: NONE\r\n"
                             ">>Y MAX: -0.02" +
                             at + "  Y MIN: -0.02" + at +
                             "  Y AVG: -0.02   Y Threshold: NONE\r\n"
                             ">>Z MAX: 1.00" +
                             at + "  Z MIN: 1.00" + at +
                             "  Z AVG: 1.00   Z Threshold: NONE\r\n"
                             ">>Vector Sum MAX: 1.00" +
                             at + "  Vector Sum MIN: 1.00" + at + "  Vector Sum AVG: 1.00\r\n" +
                             kRule + "\r\n";
    const std::string tail = kRule +
                             "\r\n"
                             "Vibration Data List(X,Y,Z,Vector Sum)\r\n"
                             "\r\n"
                             "NO.\tX Value\tY Value\tZ Value\tVector Sum Value\tUNIT\tTIME\t\r\n"
                             "1\t0.01\t-0.02\t1.00\t1.00\tg\t 23/05/11 14:07:09 \t\r\n";
    EXPECT_EQ(TextReportBytes(r, plain), head + tail);

    r.header.freeFallCount = 2;
    r.freeFallEvents = {"23/05/11 14:07:10", "23/05/11 14:08:00"};
    const DisplayState withEvents = Refreshed(r);
    EXPECT_EQ(TextReportBytes(r, withEvents), head +
                                                  "Free Fall Recordings: 2\r\n"
                                                  "\r\n"
                                                  "NO.\tTime\t\r\n"
                                                  "1 \t 23/05/11 14:07:10 \t\r\n"
                                                  "2 \t 23/05/11 14:08:00 \t\r\n" +
                                                  tail);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteTextReport(buffer, r, withEvents));
    EXPECT_EQ(buffer.data().toStdString(), TextReportBytes(r, withEvents));
}

struct Layout {
    int headerSets = 0;
    std::vector<std::vector<long>> rows; // the point numbers of each row's sets
};

Layout ParseLayout(const std::string& report) {
    Layout out;
    const std::size_t list = report.find("NO.\tX Value");
    std::istringstream in(report.substr(list));
    std::string line;
    std::getline(in, line);
    for (std::size_t at = line.find("NO.\t"); at != std::string::npos;
         at = line.find("NO.\t", at + 1)) {
        ++out.headerSets;
    }
    while (std::getline(in, line)) {
        std::vector<long> sets;
        std::size_t start = 0;
        while (start + 1 < line.size()) {
            sets.push_back(std::stol(line.substr(start)));
            start = line.find(" \t", start) + 2; // a set ends with the label's blank and tab
        }
        out.rows.push_back(std::move(sets));
    }
    return out;
}

TEST(TextReport, BlocksOfSixtyThousandStandSideBySideAndNoPointIsLeftOut) {
    struct Case {
        std::size_t points;
        int headerSets;
        std::size_t rows;
        std::size_t setsInFirstRow;
        std::size_t setsInLastRow;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0},         {3, 1, 3, 1, 1},          {60000, 1, 60000, 1, 1},
        {60001, 2, 60000, 2, 1}, {150000, 3, 60000, 3, 2}, {200000, 4, 60000, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        const MeasurementRecord r = Record(5, c.points);
        const Layout layout = ParseLayout(TextReportBytes(r, Refreshed(r)));
        EXPECT_EQ(layout.headerSets, c.headerSets) << c.points;
        ASSERT_EQ(layout.rows.size(), c.rows) << c.points;
        if (c.rows == 0) {
            continue;
        }
        EXPECT_EQ(layout.rows.front().size(), c.setsInFirstRow) << c.points;
        EXPECT_EQ(layout.rows.back().size(), c.setsInLastRow) << c.points;
        std::vector<int> seen(c.points + 1, 0);
        for (std::size_t row = 0; row < layout.rows.size(); ++row) {
            for (std::size_t k = 0; k < layout.rows[row].size(); ++k) {
                const long p = layout.rows[row][k];
                ASSERT_EQ(p, static_cast<long>(row + 1 + 60000 * k)) << c.points;
                ++seen[static_cast<std::size_t>(p)];
            }
        }
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), static_cast<long>(c.points));
    }
}

// The device writer hands the report on in chunks; the bytes must be those of the
// whole report, chunk boundaries included.
TEST(TextReport, StreamedReportEqualsTheWholeReport) {
    const MeasurementRecord r = Record(5, 150000);
    const DisplayState s = Refreshed(r);
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WriteTextReport(buffer, r, s));
    const std::string whole = TextReportBytes(r, s);
    ASSERT_GT(whole.size(), std::size_t{3} << 20);
    EXPECT_TRUE(buffer.data().toStdString() == whole);
}

// Every block's labels step their own clock; across both clock changes of a
// year every TIME cell must read as the label of that one sample does.
TEST(TextReport, TimesAcrossClockChangesReadAsSingleSampleLabels) {
    const test::ScopedTimeZone tz("Europe/Berlin");
    if (!tz.available()) {
        GTEST_SKIP() << "no zone rules for Europe/Berlin";
    }
    struct Case {
        std::uint16_t rateCode;
        std::time_t lead; // seconds from the start to the change
    };
    const Case cases[] = {{5, 90000}, {4, 30}}; // 1 s (second block), 1 ms (first block)
    for (const std::time_t change : {test::kBerlinSpringForward2026, test::kBerlinFallBack2026}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rateCode);
            const MeasurementRecord r = Record(c.rateCode, 130000);
            DisplayState s = Refreshed(r);
            s.startTime = change - c.lead;
            const std::string report = TextReportBytes(r, s);
            std::istringstream in(report.substr(report.find("NO.\tX Value")));
            std::string line;
            std::getline(in, line);
            std::size_t sets = 0;
            while (std::getline(in, line)) {
                std::vector<std::string> fields;
                std::istringstream cells(line);
                for (std::string cell; std::getline(cells, cell, '\t');) {
                    fields.push_back(cell);
                }
                for (std::size_t k = 0; k + 6 < fields.size(); k += 7, ++sets) {
                    const long p = std::stol(fields[k]);
                    ASSERT_EQ(fields[k + 6], SampleTimeLabel(r, s, p - 1) + " ")
                        << c.rateCode << " change " << change << " point " << p;
                }
            }
            EXPECT_EQ(sets, 130000u);
        }
    }
}

TEST(TextReport, SpectralRecordListsTheHalfItShowsWith256HzLabels) {
    const MeasurementRecord r = Record(0, 256);
    const std::string report = TextReportBytes(r, Refreshed(r));
    EXPECT_NE(report.find(">>Sampling rate: 1/256 sec    Samplings: 128\r\n"), std::string::npos);
    const Layout layout = ParseLayout(report);
    EXPECT_EQ(layout.rows.size(), 128u);
    EXPECT_NE(report.find("\r\n17\t0.16\t-0.02\t1.00\t1.00\tg\t 14:07:09+16/256 \t\r\n"),
              std::string::npos);
}

} // namespace
} // namespace quiver
