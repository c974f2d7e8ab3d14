// The CSV exporter as a function over a record: the rows, the units, the
// readings, the locale and the pieces it hands on.
#include "reports/Export.h"

#include "support/RecordFixtures.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quiver {
namespace {

// UTC, and a decimal comma for printf and Qt while it lives (when de_DE is there).
class CommaLocale {
public:
    CommaLocale() {
        setenv("TZ", "UTC", 1);
        tzset();
        had_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
        unsetenv("TZ");
        tzset();
    }
    bool had() const { return had_; }

private:
    bool had_ = false;
};

std::string Csv(const MeasurementRecord& r, ExportUnit unit, std::int64_t from, std::int64_t to,
                int* pieces = nullptr) {
    std::string out;
    const DisplayState state = test::Refreshed(r);
    EXPECT_TRUE(WriteSamplesCsv(r, state, unit, from, to, [&](std::string_view piece) {
        out += piece;
        if (pieces != nullptr) {
            ++*pieces;
        }
        return true;
    }));
    return out;
}

TEST(SamplesCsv, ReadingsInTheUnitWithTheirOwnVectorSumAndDotsInACommaLocale) {
    const CommaLocale locale;
    EXPECT_TRUE(locale.had()) << "de_DE.UTF-8 is not installed: the comma case is not proven";
    // 50 ms per sample.
    MeasurementRecord r = test::MakeRecord(50u << 2, {2026, 1, 15, 9, 30, 0},
                                           {{0.01, -0.02, 1.0, 1.0}, {0.5, 0.0, 1.01, 1.12}});
    EXPECT_EQ(Csv(r, ExportUnit::G, 0, 1),
              "# units=g source=hundredths\n"
              "index,time,elapsed_s,x,y,z,vector_sum\n"
              "0,2026-01-15T09:30:00.000+00:00,0,0.01,-0.02,1,1\n"
              "1,2026-01-15T09:30:00.050+00:00,0.05,0.5,0,1.01,1.12\n");
    r.readings = {{12, -24, 1004}, {500, 0, 1012}};
    const double x = 500 / 1000.0 * 9.80665, z = 1012 / 1000.0 * 9.80665;
    const std::string row = "1,2026-01-15T09:30:00.050+00:00,0.05,";
    const std::string csv = Csv(r, ExportUnit::MetersPerSecond2, 1, 1);
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "# units=m/s2 source=readings");
    const std::string line = csv.substr(csv.rfind('\n', csv.size() - 2) + 1);
    ASSERT_EQ(line.substr(0, row.size()), row);
    std::vector<std::string> texts;
    std::string rest = line.substr(row.size());
    rest.pop_back();
    std::size_t at = 0;
    while (at <= rest.size()) {
        const std::size_t comma = std::min(rest.find(',', at), rest.size());
        texts.push_back(rest.substr(at, comma - at));
        at = comma + 1;
    }
    std::setlocale(LC_ALL, "C"); // strtod reads the dotted texts
    std::vector<double> values;
    for (const std::string& t : texts) {
        values.push_back(std::strtod(t.c_str(), nullptr));
    }
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0], x);
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[2], z);
    EXPECT_EQ(values[3], std::sqrt(x * x + z * z));
}

TEST(SamplesCsv, MotionRowsCarryPositionsAndLongTablesComeInPieces) {
    setenv("TZ", "UTC", 1);
    tzset();
    MeasurementRecord r = test::MakeRecord((2u << 2) | 1u, {2026, 3, 29, 1, 59, 50},
                                           {{0.5, 0.1, 1.0, 1.12}, {0.2, -0.3, 0.98, 1.04}});
    r.header.recordFlags = 1;
    r.samplePositions = {0, 4};
    EXPECT_EQ(Csv(r, ExportUnit::G, 0, 1),
              "# units=g source=hundredths\n"
              "index,time,elapsed_s,x,y,z,vector_sum,position\n"
              "0,2026-03-29T01:59:50.000+00:00,0,0.5,0.1,1,1.12,0\n"
              "1,2026-03-29T01:59:58.000+00:00,8,0.2,-0.3,0.98,1.04,4\n");

    std::vector<Sample> many(100000, Sample{0.01, 0.02, 0.03, 0.04});
    const MeasurementRecord big = test::MakeRecord(1u << 2, {2026, 1, 15, 9, 30, 0}, many);
    int pieces = 0;
    const std::string all = Csv(big, ExportUnit::G, 0, 99999, &pieces);
    EXPECT_GT(pieces, 10) << "handed on in pieces, not built whole";
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 100002);
    EXPECT_NE(all.find("\n99999,2026-01-15T09:31:39.999+00:00,99.999,0.01,"), std::string::npos);
    unsetenv("TZ");
    tzset();
}

TEST(SamplesCsv, RowsFormattedOnSeveralThreadsArriveInTheirOrder) {
    setenv("TZ", "UTC", 1);
    tzset();
    // Many runs of rows (threads when the machine has processors to spare): the
    // whole table is its ranges' tables one after the other, each short enough
    // to be formatted in one piece.
    std::vector<Sample> many(70001);
    for (std::size_t i = 0; i < many.size(); ++i) {
        const double v = static_cast<double>(i % 977) / 100.0;
        many[i] = {v, -v, 1.0 + v, 2.0 * v};
    }
    const MeasurementRecord big = test::MakeRecord(50u << 2, {2026, 1, 15, 9, 30, 0}, many);
    const std::string all = Csv(big, ExportUnit::MetersPerSecond2, 0, 70000);
    std::string pieces;
    for (std::int64_t from = 0; from <= 70000; from += 1000) {
        std::string part = Csv(big, ExportUnit::MetersPerSecond2, from, from + 999);
        // Without the two lines of comment and column names.
        part.erase(0, part.find('\n', part.find('\n') + 1) + 1);
        pieces += part;
    }
    const std::string header = all.substr(0, all.find('\n', all.find('\n') + 1) + 1);
    EXPECT_EQ(all, header + pieces);
    unsetenv("TZ");
    tzset();
}

TEST(SamplesCsv, AFailedPieceEndsTheExport) {
    std::vector<Sample> many(100000, Sample{0.01, 0.02, 0.03, 0.04});
    const MeasurementRecord big = test::MakeRecord(1u << 2, {2026, 1, 15, 9, 30, 0}, many);
    int calls = 0;
    EXPECT_FALSE(WriteSamplesCsv(big, test::Refreshed(big), ExportUnit::G, 0, 99999,
                                 [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

} // namespace
} // namespace quiver
