#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quiver {
namespace {

// A record-shaped document: members, nested arrays a line per element, and
// every kind of value.
void WriteSample(JsonWriter& json) {
    json.BeginObject();
    json.Key("count").Int(2).Break();
    json.Key("rows").BeginArray();
    json.Break().BeginArray().Number(0.05).Number(-1.0).EndArray();
    json.Break().BeginArray().Number(std::numeric_limits<double>::quiet_NaN()).Null().EndArray();
    json.EndArray().Break();
    json.Key("empty").BeginArray().EndArray();
    json.Key("name").String("a\"b\\c\n");
    json.Key("flag").Bool(true);
    json.Key("values").Numbers({1e21, 1.5e-7, -std::numeric_limits<double>::infinity()});
    json.Key("nested").BeginObject().Key("x").Number(std::optional<double>{}).EndObject();
    json.EndObject();
    json.EndDocument();
}

constexpr const char* kSample = "{\"count\":2,\n"
                                "\"rows\":[\n[0.05,-1],\n[null,null]],\n"
                                "\"empty\":[],\"name\":\"a\\\"b\\\\c\\u000a\",\"flag\":true,"
                                "\"values\":[1e+21,1.5e-7,null],\"nested\":{\"x\":null}}\n";

TEST(JsonWriter, PutsCommasAndLineBreaksWhereAsked) {
    std::string text;
    JsonWriter json(StringSink(text));
    WriteSample(json);
    EXPECT_TRUE(json.ok());
    EXPECT_EQ(text, kSample);
}

TEST(JsonWriter, ABreakBeforeTheClosingBracketEndsTheLastLine) {
    std::string text;
    JsonWriter json(StringSink(text));
    json.BeginArray();
    json.Break().BeginObject().Key("a").Int(1).EndObject();
    json.Break().BeginObject().EndObject();
    json.Break().EndArray();
    json.EndDocument();
    EXPECT_EQ(text, "[\n{\"a\":1},\n{}\n]\n");

    text.clear();
    JsonWriter none(StringSink(text));
    none.BeginArray().Break().EndArray();
    none.EndDocument();
    EXPECT_EQ(text, "[\n]\n");
}

TEST(JsonWriter, StreamsInPiecesOfTheFlushSizeWithTheSameBytes) {
    std::vector<std::string> pieces;
    JsonWriter json(
        [&pieces](std::string_view bytes) {
            pieces.emplace_back(bytes);
            return true;
        },
        8);
    WriteSample(json);
    ASSERT_GT(pieces.size(), 5u);
    std::string joined;
    for (const std::string& p : pieces) {
        joined += p;
    }
    EXPECT_EQ(joined, kSample);
}

TEST(JsonWriter, ASinkThatFailsStopsTheOutputAndIsReported) {
    int calls = 0;
    JsonWriter json(
        [&calls](std::string_view) {
            ++calls;
            return false;
        },
        8);
    WriteSample(json);
    EXPECT_FALSE(json.ok());
    EXPECT_FALSE(json.Flush());
    EXPECT_EQ(calls, 1) << "nothing is handed on after the first failure";
}

} // namespace
} // namespace quiver
