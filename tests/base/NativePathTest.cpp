#include "base/NativePath.h"
#include "base/MachineText.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>

namespace quiver {
namespace {

// The names' bytes, and the text Python's decode("utf-8", "backslashreplace")
// gives for them: the fleet table writes the same texts.
const struct {
    const char* bytes;
    const char* printable;
} kNames[] = {
    {"plain.Quiver", "plain.Quiver"},
    {"lat\xe9.Quiver", "lat\\xe9.Quiver"},
    {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
    {"\xc0\xaf", "\\xc0\\xaf"},                   // an overlong slash
    {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
    {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
    {"\xe2\x82", "\\xe2\\x82"},                   // cut short
    {"\xe2\x82"
     "A",
     "\\xe2\\x82"
     "A"},
    {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    {"\xff\xfe", "\\xff\\xfe"},
    {"a\\b", "a\\b"},
};

TEST(NativePath, EveryNameRoundTripsAndPrintsAsPythonsBackslashReplace) {
    for (const auto& c : kNames) {
        SCOPED_TRACE(c.printable);
        const QByteArray bytes(c.bytes);
        const QString path = PathFromNative(bytes);
        EXPECT_EQ(NativeFromPath(path), bytes);
        EXPECT_EQ(PrintableUtf8(path), c.printable);
        EXPECT_EQ(PrintableText(path).toStdString(), c.printable);
        std::string replaced;
        AppendBackslashReplaced(replaced, c.bytes);
        EXPECT_EQ(replaced, c.printable);
        // In JSON the backslash of \xNN is escaped like any other.
        std::string json;
        AppendJsonString(json, c.bytes);
        std::string expected = "\"";
        for (const char ch : std::string(c.printable)) {
            expected += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        }
        EXPECT_EQ(json, expected + "\"");
    }
    EXPECT_EQ(PathFromNative(QByteArray("\xc3\xa9")), QString::fromUtf8("\xc3\xa9"))
        << "valid UTF-8 decodes as Qt decodes it";
}

TEST(NativePath, AbsolutePathsAreMadeAsTextKeepingTheBytes) {
    const QString name = PathFromNative(QByteArray("d\xe9/./x/../f\xff.csv"));
    const QString absolute = AbsoluteNativePath(name);
    EXPECT_EQ(NativeFromPath(absolute), NativeFromPath(QDir::currentPath()) + "/d\xe9/f\xff.csv");
    EXPECT_EQ(NativeFromPath(NativeFolderOf(name)), NativeFromPath(QDir::currentPath()) + "/d\xe9");
    EXPECT_EQ(NativeFromPath(NativeFileNameOf(name)), QByteArray("f\xff.csv"));
    EXPECT_EQ(AbsoluteNativePath("/a//b/../c"), "/a/c");
    EXPECT_EQ(NativeFolderOf("/top"), "/");
}

} // namespace
} // namespace quiver
