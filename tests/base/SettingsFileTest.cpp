#include "base/SettingsFile.h"
#include "base/Paths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace quiver {
namespace {

// Settings as a fresh first run writes them, in the program's write order.
const char kDefaultFile[] =
    "[LOGGERInfo]\n"
    "LOGGERINFOR1=200\nLOGGERINFOR2=0\nLOGGERINFOR3=0\nLOGGERINFOR4=0\nLOGGERINFOR5=0\n"
    "LOGGERINFOR6=0\nLOGGERINFOR7=0\nLOGGERINFOR8=0\nLOGGERINFOR9=0\nLOGGERINFOR10=0\n"
    "LOGGERINFOR11=0\nLOGGERINFOR12=0\nLOGGERINFOR13=0\nLOGGERINFOR14=10\nLOGGERINFOR15=0\n"
    "\n[VIEWInfo]\n"
    "VIEW1=1\nVIEW2=1\nVIEW3=1\nVIEW4=0\nVIEW5=1\nVIEW6=1\nVIEW7=1\n"
    "\n[ColorInfo]\n"
    "BGColor=13\nXColor=0\nYColor=3\nZColor=5\nVColor=1\nGRIDColor=2\n"
    "\n[Y AXISInfo]\n"
    "Y TEMPLOW=-20.00\nY TEMPHI=20.00\n"
    "\n[RTSAMPInfo]\n"
    "RTSAMP=2\nRTSAMPPONT=10000\n";

Settings Read(std::string_view text) {
    ProfileFile f;
    f.Parse(text);
    Settings s;
    ReadFrameSettings(f, s);
    ReadViewSettings(f, s);
    return s;
}

TEST(SettingsFile, NoFileGivesTheDefaultsAndAFirstWriteHoldsEveryKeyWithLfEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/QUIVERSCOPERECORDER.ini");
    const Settings s = LoadSettings(path);
    const Settings defaults;
    EXPECT_EQ(s.setupBytes, defaults.setupBytes);
    EXPECT_EQ(s.colors.index, (std::array<std::uint8_t, 6>{13, 0, 3, 5, 1, 2}));
    EXPECT_EQ(s.rtSampIndex, 2);
    EXPECT_EQ(s.rtSampPoints, "10000");
    EXPECT_EQ(s.axisLow, -20.0);
    EXPECT_EQ(s.axisHigh, 20.0);
    EXPECT_EQ(s.view.showX + s.view.showY + s.view.showZ + s.view.showVectorSum, 4);
    EXPECT_EQ(s.view.markPoints, 0);

    ASSERT_TRUE(SaveSettings(path, s));
    EXPECT_EQ(test::ReadAll(path).toStdString(), kDefaultFile);
    // Nothing but the file is left in the folder (the temporary file is renamed).
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SettingsFile, ReadsWrapBytesMatchNamesWithoutCaseAndSkipWriteOnlyKeys) {
    const Settings s = Read("[coloRINFO]\r\n"
                            "bgcolor = 269\r\n"
                            "XColor=abc\r\n"  // not a number: default
                            "YColor=7xyz\r\n" // leading digits count
                            "[LOGGERInfo]\r\n"
                            "LOGGERINFOR1=500\r\n" // 500 % 256
                            "LOGGERINFOR7=11\r\n"  // start fields are not read back
                            "LOGGERINFOR14=-1\r\n"
                            "[y axisinfo]\r\n"
                            "Y TEMPLOW=-5\r\n"
                            "y temphi=20.50\r\n"
                            "[RTSAMPInfo]\r\n"
                            "RTSAMP=4\r\n"
                            "RTSAMPPONT= 250 \r\n");
    EXPECT_EQ(s.colors.index[kColorBackground], 13);
    EXPECT_EQ(s.colors.index[kColorX], 0);
    EXPECT_EQ(s.colors.index[kColorY], 7);
    EXPECT_EQ(s.setupBytes[0], 500 % 256);
    EXPECT_EQ(s.setupBytes[6], 0);
    EXPECT_EQ(s.setupBytes[13], 255);
    EXPECT_EQ(s.axisLow, -5.0);
    EXPECT_EQ(s.axisHigh, 20.5);
    EXPECT_EQ(s.rtSampIndex, 4);
    EXPECT_EQ(s.rtSampPoints, "250");
}

TEST(SettingsFile, ExistingFileKeepsItsLinesReplacesValuesInPlaceAndAppendsNewKeys) {
    ProfileFile f;
    f.Parse("; written by hand\r\n"
            "[ColorInfo]\r\n"
            "XColor=4\r\n"
            "Other=keep me\r\n"
            "\r\n"
            "[Mine]\r\n"
            "a=1\r\n");
    Settings s;
    s.colors.index[kColorX] = 6;
    s.axisLow = -5.0;
    WriteSettings(f, s);
    const std::string text = f.Text();
    EXPECT_EQ(text.rfind("; written by hand\r\n[ColorInfo]\r\nXColor=6\r\nOther=keep me\r\n"
                         "BGColor=13\r\nYColor=3\r\nZColor=5\r\nVColor=1\r\nGRIDColor=2\r\n"
                         "\r\n[Mine]\r\na=1\r\n\r\n[LOGGERInfo]\r\nLOGGERINFOR1=200\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Y TEMPLOW=-5.00\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(text.begin(), text.end(), '\r'))
        << "an existing file keeps its CR LF line ends";
}

TEST(SettingsFile, KeepReadingsIsWrittenOnlyOnceItLeavesItsDefault) {
    // On by default and absent from the file, so a classic file stays as it was.
    ProfileFile f;
    Settings s;
    ReadFrameSettings(f, s);
    EXPECT_TRUE(s.keepReadings);
    WriteSettings(f, s);
    EXPECT_EQ(f.Text(), kDefaultFile);

    s.keepReadings = false;
    WriteSettings(f, s);
    EXPECT_EQ(f.Text(), std::string(kDefaultFile) + "\n[FullResolution]\nKeepReadings=0\n");
    Settings back;
    ReadFrameSettings(f, back);
    EXPECT_FALSE(back.keepReadings);
    // Switched on again, the key stays and says so.
    s.keepReadings = true;
    WriteSettings(f, s);
    ReadFrameSettings(f, back);
    EXPECT_TRUE(back.keepReadings);
    EXPECT_EQ(f.Value("FullResolution", "KeepReadings"), "1");
}

TEST(SettingsFile, TheAnalysisWindowsPlaceIsKeptOnceItHasOne) {
    ProfileFile f;
    Settings s;
    WriteSettings(f, s);
    EXPECT_EQ(f.Text(), kDefaultFile) << "no place yet: no key";
    s.analysisWindow = {-20, 40, 900, 700};
    WriteSettings(f, s);
    EXPECT_EQ(f.Value("AnalysisWindow", "Place"), "-20,40,900,700");
    Settings back;
    ReadFrameSettings(f, back);
    EXPECT_EQ(back.analysisWindow.x, -20);
    EXPECT_EQ(back.analysisWindow.height, 700);
    // A damaged value leaves the window where the system puts it.
    for (const char* bad : {"1,2,3", "1,2,3,x", "1,2,0,5", "1,2,3,4,5", ""}) {
        f.SetValue("AnalysisWindow", "Place", bad);
        ReadFrameSettings(f, back);
        EXPECT_FALSE(back.analysisWindow.Valid()) << bad;
    }
}

TEST(SettingsFile, TheFreeFallChoiceIsKeptInOurLoggerSectionOnceMade) {
    ProfileFile f;
    Settings s;
    WriteSettings(f, s);
    EXPECT_EQ(f.Text(), kDefaultFile) << "no choice yet: no key";
    Settings back;
    for (const bool on : {true, false}) {
        s.freeFallDetection = on;
        WriteSettings(f, s);
        EXPECT_EQ(f.Value("Logger", "FreeFallDetection"), on ? "1" : "0");
        ReadFrameSettings(f, back);
        EXPECT_EQ(back.freeFallDetection, std::optional<bool>(on));
    }
}

TEST(SettingsFile, NumbersIgnoreACommaLocale) {
    const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    bool comma = false;
    for (const char* name : candidates) {
        comma = comma || std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const Settings s = Read("[Y AXISInfo]\nY TEMPLOW=-20.50\nY TEMPHI=7.25\n");
    ProfileFile f;
    WriteSettings(f, s);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(s.axisLow, -20.5);
    EXPECT_NE(f.Text().find("Y TEMPLOW=-20.50\nY TEMPHI=7.25\n"), std::string::npos);
}

TEST(SettingsFile, SettingsLiveInTheXdgConfigFolder) {
    EXPECT_EQ(SettingsFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME") +
                                      "/QuiverscopeRecorder/QUIVERSCOPERECORDER.ini");
}

} // namespace
} // namespace quiver
