#include "base/MachineText.h"
#include "base/TimeFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace quiver {
namespace {

// The same table is in python/tests: both sides must write the same texts.
TEST(MachineText, ShortestRoundTripNumbersLaidOutAsJavaScriptPrintsThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.05, "0.05"},
        {1.0, "1"},
        {-0.0, "-0"},
        {0.0, "0"},
        {123.25, "123.25"},
        {58978800.0, "58978800"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {-2.5e-7, "-2.5e-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        // Whole thousandths take a shorter path; their neighbours do not.
        {-3.82, "-3.82"},
        {0.001, "0.001"},
        {0.0005, "0.0005"},
        {999999999999.999, "999999999999.999"},
        {1234567.5, "1234567.5"},
        {3 * 0.05, "0.15000000000000002"},
        {0.5 * 9.80665, "4.903325"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {-std::numeric_limits<double>::infinity(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = FormatShortest(c.value);
        EXPECT_EQ(text, c.text) << c.text;
        if (!text.empty()) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << "reads back: " << text;
        }
    }
}

class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST(MachineText, IsoLocalTimesCarryTheOffsetOfTheirInstant) {
    const ZoneGuard zone("Europe/Berlin");
    const std::time_t start = *MakeLocalTime(2026, 3, 29, 1, 59, 30);
    const struct {
        double elapsed;
        const char* text;
    } cases[] = {
        {0.0, "2026-03-29T01:59:30.000+01:00"},
        {0.05, "2026-03-29T01:59:30.050+01:00"},
        {29.9999, "2026-03-29T01:59:59.999+01:00"}, // truncated, never rounded up
        {30.0, "2026-03-29T03:00:00.000+02:00"},    // the clock jumps at 02:00
        {-0.25, "2026-03-29T01:59:29.750+01:00"},   // before the start
        {1e16, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(FormatIsoLocalTime(start, c.elapsed), c.text) << c.elapsed;
    }
    const std::time_t lastSecond = *MakeLocalTime(9999, 12, 31, 23, 59, 59);
    EXPECT_EQ(FormatIsoLocalTime(lastSecond, 0.5), "9999-12-31T23:59:59.500+01:00");
    EXPECT_EQ(FormatIsoLocalTime(lastSecond, 1.0), "") << "year 10000 has no four-digit form";
}

TEST(MachineText, CsvFieldsAndJsonStrings) {
    const struct {
        const char* field;
        const char* csv;
    } fields[] = {
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
    };
    for (const auto& f : fields) {
        std::string out;
        AppendCsvField(out, f.field);
        EXPECT_EQ(out, f.csv);
    }
    std::string json;
    AppendJsonString(json, "a\"b\\c\n\x01\xc3\xa9");
    EXPECT_EQ(json, "\"a\\\"b\\\\c\\u000a\\u0001\xc3\xa9\"");
}

} // namespace
} // namespace quiver
