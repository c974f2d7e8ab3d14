#include "reports/ListModel.h"
#include "base/NumberFormat.h"
#include "document/QMDoc.h"
#include "support/ListFixtures.h"
#include "support/TimeZone.h"

#include <gtest/gtest.h>

namespace quiver {
namespace {

using test::SpectralRecord;
using test::TimeRecord;

TEST(ListModel, SpectralRecordAsSpectrumListsTheFrequencies) {
    CQMDoc doc;
    doc.mutableDisplay().frequencyView = true;
    doc.ReplaceRecord(SpectralRecord());
    const ListModel list(ListModel::Kind::Data, doc.record(), doc.display());

    ASSERT_EQ(list.RowCount(), 256);
    EXPECT_EQ(list.Column(1).heading, "Frequency(HZ)  ");
    for (int k : {5, 6}) {
        EXPECT_EQ(list.Column(k).heading, "") << k;
        EXPECT_EQ(list.Column(k).width, 0) << k;
    }
    for (int row : {0, 1, 128, 255}) {
        EXPECT_EQ(list.Cell(row, 1), std::to_string(row) + ".00") << row;
        EXPECT_EQ(list.Cell(row, 5), "") << row;
        EXPECT_EQ(list.Cell(row, 6), "") << row;
    }
    // Columns 2 to 4 are the X, Y and Z magnitudes of the row's spectral line.
    const auto& spectrum = doc.display().spectrum;
    for (int row : {0, 1, 13}) {
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(list.Cell(row, 2 + ch), FormatFixed2(spectrum[row][ch])) << row << "," << ch;
        }
    }
    EXPECT_EQ(list.RowText(255).substr(0, 10), "256\t255.00");
    EXPECT_EQ(list.RowText(7).substr(list.RowText(7).size() - 2), "\t\t");
}

TEST(ListModel, SpectralRecordAsTimeDomainListsHalfTheSamplesWithFractions) {
    CQMDoc doc;
    doc.ReplaceRecord(SpectralRecord());
    const ListModel list(ListModel::Kind::Data, doc.record(), doc.display());

    ASSERT_EQ(list.RowCount(), 128);
    EXPECT_EQ(list.Column(1).heading, "Time           ");
    EXPECT_EQ(list.Column(5).heading, "Vector Sum");
    EXPECT_EQ(list.Column(6).width, 130);
    EXPECT_EQ(list.Cell(0, 1), " 14:05:30");
    EXPECT_EQ(list.Cell(1, 1), " 14:05:30+1/256");
    EXPECT_EQ(list.Cell(127, 1), " 14:05:30+127/256");
    EXPECT_EQ(list.RowText(3), "4\t 14:05:30+3/256\t0.03\t0.50\t-1.00\t1.12\tg");
    EXPECT_EQ(list.Cell(128, 0), "") << "rows beyond shownCount are empty";
}

TEST(ListModel, TimeRecordRowsAndBoundaries) {
    CQMDoc doc;
    doc.ReplaceRecord(TimeRecord(3));
    const ListModel list(ListModel::Kind::Data, doc.record(), doc.display());
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.RowText(2), "3\t 09/03/24 14:05:32\t0.02\t-0.25\t1.00\t1.03\tg");
    for (auto [row, column] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 7}}) {
        EXPECT_EQ(list.Cell(row, column), "") << row << "," << column;
    }
}

TEST(ListModel, FreeFallListKeepsTheStoredOrder) {
    CQMDoc doc;
    doc.ReplaceRecord(
        TimeRecord(2, {"09/03/24 14:06:01", "08/03/24 09:00:00", "10/03/24 23:59:59"}));
    const ListModel list(ListModel::Kind::FreeFall, doc.record(), doc.display());
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.FreeFallCountText(), "3");
    ASSERT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(list.Column(0).heading, "No.");
    EXPECT_EQ(list.Column(1).width, 200);
    EXPECT_EQ(list.RowText(0), "1\t09/03/24 14:06:01");
    EXPECT_EQ(list.RowText(1), "2\t08/03/24 09:00:00");
    EXPECT_EQ(list.RowText(2), "3\t10/03/24 23:59:59");
    EXPECT_EQ(list.Cell(3, 1), "");
}

// The command-line list appends whole rows into one buffer with a stepping
// labeler; its bytes must be those of RowText row by row, for every kind of
// list, rows past the samples held, in chunks that share the labeler, and
// across both clock changes of a year.
TEST(ListModel, AppendedRowsEqualRowTexts) {
    const test::ScopedTimeZone tz("Europe/Berlin");
    struct Case {
        const char* name;
        MeasurementRecord record;
        ListModel::Kind kind = ListModel::Kind::Data;
        bool frequency = false;
        std::time_t start = 0; // 0: the record's own start
        std::int64_t extraRows = 0;
    };
    MeasurementRecord motion = TimeRecord(50);
    motion.header.recordFlags = 0x01;
    for (int i = 0; i < 50; ++i) {
        motion.samplePositions.push_back(i * i * 37);
    }
    MeasurementRecord milliseconds = TimeRecord(5000);
    milliseconds.header.rateCode = 1u << 2; // one millisecond
    Case cases[] = {
        {"time", TimeRecord(3)},
        {"past the samples", TimeRecord(3), ListModel::Kind::Data, false, 0, 2},
        {"spectral time domain", SpectralRecord()},
        {"spectral frequency", SpectralRecord(), ListModel::Kind::Data, true},
        {"free fall", TimeRecord(2, {"09/03/24 14:06:01", "08/03/24 09:00:00"}),
         ListModel::Kind::FreeFall},
        {"motion", motion},
        {"spring forward", TimeRecord(9000), ListModel::Kind::Data, false,
         test::kBerlinSpringForward2026 - 4000},
        {"fall back", TimeRecord(9000), ListModel::Kind::Data, false,
         test::kBerlinFallBack2026 - 4000},
        {"fall back ms", milliseconds, ListModel::Kind::Data, false, test::kBerlinFallBack2026 - 2},
    };
    for (Case& c : cases) {
        CQMDoc doc;
        doc.mutableDisplay().frequencyView = c.frequency;
        doc.ReplaceRecord(std::move(c.record));
        if (c.start != 0) {
            if (!tz.available()) {
                continue;
            }
            doc.mutableDisplay().startTime = c.start;
        }
        doc.mutableDisplay().shownCount += c.extraRows;
        const ListModel list(c.kind, doc.record(), doc.display());
        std::string expected;
        for (std::int64_t row = 0; row < list.RowCount(); ++row) {
            expected += list.RowText(row) + '\n';
        }
        std::string appended;
        SampleTimeLabeler labels = list.Labeler();
        for (std::int64_t row = 0; row < list.RowCount(); row += 777) {
            list.AppendRows(appended, row, row + 777, '\n', labels);
        }
        EXPECT_TRUE(appended == expected) << c.name;
    }
}

} // namespace
} // namespace quiver
