// The Analysis window's Verdicts page used as a user would: open the page,
// choose each standard and see its verdict, see the machine's zone change with
// its class, choose a profile through the file dialog, and find the choices
// again after a restart (the settings written and read back).
#include "ui/analysis/VerdictsPage.h"
#include "base/ScriptedPrompts.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/RecordFixtures.h"
#include "ui/analysis/AnalysisWindow.h"
#include "ui/analysis/SpectrumPlot.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quiver {
namespace {

// Eight captures at 256 Hz with readings: X a 25 Hz tone of 0.05 g peak
// (2.207 mm/s RMS: zone B of class II, zone C of class I), Z gravity and a
// 4 Hz tone of 0.2 g peak.
MeasurementRecord Bursts() {
    MeasurementRecord r = test::MakeRecord(0, {2026, 12, 24, 10, 0, 0}, {});
    for (int i = 0; i < 8 * 256; ++i) {
        const double t = (i % 256) / 256.0;
        const double x = 50.0 * std::sin(2 * std::numbers::pi * 25 * t);
        const double z = 1000.0 + 200.0 * std::sin(2 * std::numbers::pi * 4 * t);
        const Reading reading{static_cast<std::int16_t>(4 * std::lround(x / 4)), 0,
                              static_cast<std::int16_t>(4 * std::lround(z / 4))};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = 8 * 256;
    return r;
}

// Runs the event loop until the page shows the assessment it started.
void Settle(CVerdictsPage& page) {
    QElapsedTimer timer;
    timer.start();
    while (page.busy() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_FALSE(page.busy());
}

void Choose(QComboBox& box, const QString& data) {
    // As a user picks an entry: open the list, move to it, confirm.
    const int target = box.findData(data);
    ASSERT_GE(target, 0) << data.toStdString();
    box.setFocus();
    while (box.currentIndex() != target) {
        QTest::keyClick(&box, box.currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
}

QString Level(CVerdictsPage& page) {
    Settle(page);
    return page.verdictLabel().property("level").toString();
}

void OpenVerdicts(CAnalysisWindow& window) {
    QTabBar* bar = window.pages().tabBar();
    int tab = -1;
    for (int i = 0; i < window.pages().count(); ++i) {
        if (window.pages().tabText(i) == QStringLiteral("Verdicts")) {
            tab = i;
        }
    }
    ASSERT_GE(tab, 0) << "a Verdicts page";
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    ASSERT_EQ(window.pages().currentIndex(), tab);
}

TEST(VerdictsPage, EachStandardItsVerdictAndTheChoiceKeptOverARestart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString profile = dir.filePath(QStringLiteral("truck.csv"));
    {
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("frequency_hz,psd_g2_per_hz\n5,0.01\n100,0.01\n");
    }
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));

    CQMDoc doc;
    doc.ReplaceRecord(Bursts());
    {
        Settings settings;
        ScriptedPrompts prompts;
        CAnalysisWindow window(doc, settings, prompts);
        window.show();
        OpenVerdicts(window);
        CVerdictsPage& page = window.verdictsPage();
        ASSERT_TRUE(page.isVisible());

        // Whole-body vibration: 256 Hz bursts cover the band, a verdict is given.
        Choose(page.standardBox(), QStringLiteral("wbv"));
        EXPECT_TRUE(page.exposureEdit().isVisible());
        EXPECT_FALSE(page.categoryBox().isVisible());
        QTest::keyClicks(&page.exposureEdit(), QStringLiteral("8"));
        QTest::keyClick(&page.exposureEdit(), Qt::Key_Return);
        Settle(page);
        EXPECT_EQ(page.assessment().standard, Standard::WholeBody);
        EXPECT_NE(Level(page), QStringLiteral("none")) << page.verdictLabel().text().toStdString();
        EXPECT_TRUE(page.coverageLabel().text().contains(QStringLiteral("1 to 128 Hz")));
        EXPECT_GT(page.figuresTable().rowCount(), 10);
        EXPECT_EQ(page.figuresTable().horizontalHeader()->length(),
                  page.figuresTable().viewport()->width())
            << "the columns fill the table";
        EXPECT_EQ(page.plot().curves().size(), 2u) << "the spectrum and the weighted one";

        // Machine: class II is zone B (green), class I zone C (amber).
        Choose(page.standardBox(), QStringLiteral("machine"));
        ASSERT_TRUE(page.categoryBox().isVisible());
        Choose(page.categoryBox(), QStringLiteral("II"));
        Settle(page);
        EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("zone B")))
            << page.verdictLabel().text().toStdString();
        EXPECT_EQ(Level(page), QStringLiteral("green"));
        Choose(page.categoryBox(), QStringLiteral("I"));
        Settle(page);
        EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("zone C")));
        EXPECT_EQ(Level(page), QStringLiteral("amber"));

        // Structure: line 3, 4 mg readings present.
        Choose(page.standardBox(), QStringLiteral("structure"));
        Choose(page.lineBox(), QStringLiteral("3"));
        Settle(page);
        EXPECT_EQ(page.assessment().standard, Standard::Structure);
        EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("line 3")));
        EXPECT_NE(Level(page), QStringLiteral("none"));

        // Profile: none chosen yet, then one through the file dialog.
        Choose(page.standardBox(), QStringLiteral("profile"));
        EXPECT_EQ(Level(page), QStringLiteral("none"));
        prompts.fileAnswers.push_back(profile);
        QTest::mouseClick(&page.profileButton(), Qt::LeftButton);
        EXPECT_EQ(page.profileLabel().text(), QStringLiteral("truck.csv"));
        EXPECT_NE(Level(page), QStringLiteral("none")) << page.verdictLabel().text().toStdString();

        // Back to the machine of class I, and the program ends.
        Choose(page.standardBox(), QStringLiteral("machine"));
        EXPECT_EQ(Level(page), QStringLiteral("amber"));
        ASSERT_TRUE(SaveSettings(ini, settings));
    }

    Settings restarted = LoadSettings(ini);
    ScriptedPrompts prompts;
    CAnalysisWindow window(doc, restarted, prompts);
    window.show();
    OpenVerdicts(window);
    CVerdictsPage& page = window.verdictsPage();
    Settle(page);
    EXPECT_EQ(page.standardBox().currentData().toString(), QStringLiteral("machine"));
    EXPECT_EQ(page.categoryBox().currentData().toString(), QStringLiteral("I"));
    EXPECT_EQ(page.lineBox().currentData().toString(), QStringLiteral("3"));
    EXPECT_EQ(page.exposureEdit().text(), QStringLiteral("8"));
    EXPECT_EQ(page.profileLabel().text(), QStringLiteral("truck.csv"));
    EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("zone C")));
}

TEST(VerdictsPage, BadParametersAndRefusalsAreSaidOnThePage) {
    CQMDoc doc;
    MeasurementRecord r = Bursts();
    r.readings.clear(); // hundredths only
    doc.ReplaceRecord(std::move(r));
    Settings settings;
    ScriptedPrompts prompts;
    CVerdictsPage page(doc, settings, prompts);
    page.show();
    Choose(page.standardBox(), QStringLiteral("structure"));
    EXPECT_EQ(Level(page), QStringLiteral("none"));
    EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("hundredths")));
    EXPECT_EQ(page.figuresTable().rowCount(), 0);

    // Requests made before the last result came overtake it: the page shows
    // the last choice (zone B of class II, not C of class I).
    Choose(page.standardBox(), QStringLiteral("machine"));
    Choose(page.categoryBox(), QStringLiteral("I"));
    Choose(page.categoryBox(), QStringLiteral("II"));
    Settle(page);
    EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("zone B")))
        << page.verdictLabel().text().toStdString();

    Choose(page.standardBox(), QStringLiteral("wbv"));
    page.axisKEdit().clear();
    QTest::keyClicks(&page.axisKEdit(), QStringLiteral("1.4,x,1"));
    QTest::keyClick(&page.axisKEdit(), Qt::Key_Return);
    EXPECT_TRUE(page.verdictLabel().text().contains(QStringLiteral("axis factors")));
    EXPECT_EQ(Level(page), QStringLiteral("none"));
}

TEST(VerdictsPage, FiguresWithoutAVerdictAreGrey) {
    // 40 samples a second: whole-body figures over 0.16 to 20 Hz, no verdict.
    CQMDoc doc;
    MeasurementRecord r = test::MakeRecord((25 << 2) | 0, {2026, 12, 24, 10, 0, 0}, {});
    for (int i = 0; i < 256; ++i) {
        const double z = 1000.0 + 200.0 * std::sin(2 * std::numbers::pi * 4 * i / 40.0);
        const Reading reading{0, 0, static_cast<std::int16_t>(4 * std::lround(z / 4))};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = 256;
    doc.ReplaceRecord(std::move(r));
    Settings settings;
    ScriptedPrompts prompts;
    CVerdictsPage page(doc, settings, prompts);
    page.show();
    Choose(page.standardBox(), QStringLiteral("wbv"));
    EXPECT_EQ(Level(page), QStringLiteral("none"));
    EXPECT_TRUE(page.verdictLabel().text().startsWith(QStringLiteral("No verdict")));
    EXPECT_TRUE(page.coverageLabel().text().contains(QStringLiteral("to 20 Hz")))
        << page.coverageLabel().text().toStdString();
    ASSERT_GT(page.figuresTable().rowCount(), 0);
    EXPECT_EQ(page.figuresTable().item(0, 1)->foreground().color(), QColor(128, 128, 128));
}

} // namespace
} // namespace quiver
