// Settings files in shapes an editor or a hand leaves them, read, written and
// read again as two runs of the program would. Regressions: a UTF-8
// byte-order mark hid [LOGGERInfo] (its values ignored, a second section
// appended at close), and an axis limit of about 1e257 or more was written as
// a text longer than the read limit, so that it read back as another number on
// every run.
#include "base/SettingsFile.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace quiver {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct ProgramRun {
    Settings settings;
    std::string text; // the file as the run leaves it
};

// One run: read at start, written back at close.
ProgramRun OneRun(const std::string& text) {
    ProfileFile file;
    file.Parse(text);
    ProgramRun run;
    ReadFrameSettings(file, run.settings);
    ReadViewSettings(file, run.settings);
    WriteSettings(file, run.settings);
    run.text = file.Text();
    return run;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(SettingsShapes, EachShapeReadsAsWrittenAndReachesAFixedPointAfterOneRun) {
    struct Shape {
        const char* what;
        std::string text;
        double low, high;
        const char* lowText;
        const char* highText;
    };
    const std::string body = "[LOGGERInfo]\nLOGGERINFOR1=9\n[Mine]\nnote=kept\n[Y AXISInfo]\n";
    const Shape shapes[] = {
        {"a byte-order mark before the first section",
         kBom + body + "Y TEMPLOW=-5\nY TEMPHI=7.256\n", -5.0, 7.256, "-5.00", "7.26"},
        {"a byte-order mark and CR LF line ends",
         kBom + "[LOGGERInfo]\r\nLOGGERINFOR1=9\r\n[Mine]\r\nnote=kept\r\n", -20.0, 20.0, "-20.00",
         "20.00"},
        {"limits far beyond the axis dialog's range", body + "Y TEMPLOW=-1e300\nY TEMPHI=1e257\n",
         -20000.0, 20000.0, "-20000.00", "20000.00"},
        {"a limit with 300 digits", body + "Y TEMPLOW=-1\nY TEMPHI=" + std::string(300, '9') + "\n",
         -1.0, 20000.0, "-1.00", "20000.00"},
        {"limits that are no numbers", body + "Y TEMPLOW=-inf\nY TEMPHI=nan\n", -20000.0, 20.0,
         "-20000.00", "20.00"},
        {"limits just inside the range", body + "Y TEMPLOW=-20000\nY TEMPHI=19999.99\n", -20000.0,
         19999.99, "-20000.00", "19999.99"},
    };
    for (const Shape& s : shapes) {
        const std::string eol = s.text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
        const ProgramRun first = OneRun(s.text);
        EXPECT_EQ(first.settings.setupBytes[0], 9) << s.what << ": [LOGGERInfo] is read";
        EXPECT_EQ(first.settings.axisLow, s.low) << s.what;
        EXPECT_EQ(first.settings.axisHigh, s.high) << s.what;
        EXPECT_EQ(first.text.starts_with(kBom), s.text.starts_with(kBom)) << s.what;
        EXPECT_EQ(Count(first.text, "[LOGGERInfo]"), 1u) << s.what;
        EXPECT_EQ(Count(first.text, "note=kept"), 1u) << s.what;
        EXPECT_EQ(Count(first.text, "Y TEMPLOW=" + std::string(s.lowText) + eol), 1u)
            << s.what << "\n"
            << first.text;
        EXPECT_EQ(Count(first.text, "Y TEMPHI=" + std::string(s.highText) + eol), 1u)
            << s.what << "\n"
            << first.text;

        // What the first run wrote reads back the same on every later run.
        const ProgramRun second = OneRun(first.text);
        const ProgramRun third = OneRun(second.text);
        EXPECT_EQ(second.text, first.text) << s.what;
        EXPECT_EQ(third.settings.axisLow, second.settings.axisLow) << s.what;
        EXPECT_EQ(third.settings.axisHigh, second.settings.axisHigh) << s.what;
    }
}

TEST(SettingsShapes, FileThatCannotBeReadIsNeverSavedOver) {
    QTemporaryDir dir;
    const QString path = dir.filePath("QUIVERSCOPERECORDER.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const test::ChildOutcome outcome = test::RunInChild(
        [&] {
            QString error;
            const bool saved = SaveSettings(path, LoadSettings(path), &error);
            return std::to_string(saved) + "|" + error.toStdString();
        },
        test::ChildLimits{.timeoutMs = 10000});
    ASSERT_TRUE(outcome.exited) << "reading a FIFO must not wait for a writer";
    EXPECT_EQ(outcome.text, "0|Cannot write " + path.toStdString() +
                                ": it could not be read, and its lines would be lost.");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
} // namespace quiver
