// The list windows and the setup dialogs as the main window runs them: the
// commands, the list timer, the print commands they enable, the graph
// repainted after OK, and the values kept for the settings file.
#include "app/ListWindows.h"
#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/ScriptedPrompts.h"
#include "base/SettingsFile.h"
#include "document/QMDoc.h"
#include "logger/SimulatedLogger.h"
#include "reports/ListTableModel.h"
#include "support/ListFixtures.h"
#include "support/PollWait.h"
#include "support/TestSupport.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"
#include "ui/lists/VirtualListView.h"
#include "ui/setup/AxisSetupDlg.h"
#include "ui/setup/ColorComboBox.h"
#include "ui/setup/ColorSetupDlg.h"
#include "ui/setup/ViewSetupDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quiver {
namespace {

class ListWindowsTest : public ::testing::Test {
protected:
    ListWindowsTest()
        : clock(1301615998), frame(prompts, clock, sim, dir.filePath("QUIVERSCOPERECORDER.ini")) {
        frame.resize(1200, 800);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
        lists().runModal = [this](QDialog& dialog) {
            answer(dialog);
            return dialog.result();
        };
    }

    ListWindows& lists() { return frame.lists(); }
    bool Enabled(int id) {
        frame.RefreshCommandStates();
        return frame.action(id)->isEnabled();
    }
    void Load(MeasurementRecord record) {
        frame.doc().ReplaceRecord(std::move(record));
        frame.RefreshCommandStates();
    }
    // Opens the data list the way the command does: the command, then the list timer.
    CDataListDlg* OpenDataList() {
        frame.RunCommand(cmd::kImportList);
        lists().OnListTimer();
        return lists().dataList();
    }
    // Lets deferred deletes of closed windows happen.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    CSimulatedLogger sim;
    ScriptedPrompts prompts;
    FixedClock clock;
    CMainFrame frame;
    std::function<void(QDialog&)> answer = [](QDialog& dialog) { dialog.reject(); };
};

TEST_F(ListWindowsTest, ImportDataToListOpensThroughTheListTimer) {
    EXPECT_FALSE(Enabled(cmd::kImportList)) << "nothing to list yet";
    Load(test::TimeRecord(20));
    ASSERT_TRUE(Enabled(cmd::kImportList));
    EXPECT_FALSE(Enabled(cmd::kPrintList));

    frame.RunCommand(cmd::kImportList);
    EXPECT_TRUE(lists().listWindowOpened());
    EXPECT_EQ(lists().dataList(), nullptr) << "the window opens when the timer fires";
    EXPECT_TRUE(lists().listTimer().isActive());
    EXPECT_EQ(lists().listTimer().interval(), 10);

    lists().OnListTimer();
    EXPECT_FALSE(lists().listTimer().isActive());
    CDataListDlg* window = lists().dataList();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), nullptr) << "a window without owner";
    window->grab();
    EXPECT_EQ(window->model()->rowCount(), 20);
    EXPECT_TRUE(Enabled(cmd::kPrintList));

    frame.RunCommand(cmd::kImportList);
    lists().OnListTimer();
    EXPECT_EQ(lists().dataList(), window) << "an open list is not opened twice";
}

// Regression: the opened flag was cleared only at the graph's next paint, so
// Print > List stayed enabled (and printed empty tables) after the list closed.
TEST_F(ListWindowsTest, ClosingTheListDisablesPrintListAtOnce) {
    Load(test::TimeRecord(20));
    CDataListDlg* window = OpenDataList();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Enabled(cmd::kPrintList));
    QTest::keyClick(window->list(), Qt::Key_Return);
    EXPECT_FALSE(lists().listWindowOpened());
    EXPECT_FALSE(frame.action(cmd::kPrintList)->isEnabled());
    Settle();
    EXPECT_EQ(lists().dataList(), nullptr);
}

TEST_F(ListWindowsTest, TheListGrowsDuringALiveReadingFromTheSimulatedLogger) {
    frame.acquisition().SetModalRunner([this](QDialog&) {
        CRunDlg& run = frame.acquisition().runDialog();
        ASSERT_TRUE(PollAndWait(run));
        run.pointsEdit()->setText(QStringLiteral("60"));
        QTest::mouseClick(run.runButton(), Qt::LeftButton);
    });
    frame.RunCommand(cmd::kRun);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.acquisition().LinkBusy(); }, 20000));
    ASSERT_TRUE(frame.flags().readingActive);
    CDataListDlg* window = OpenDataList();
    ASSERT_NE(window, nullptr);
    window->resize(600, 200); // room for a few rows only
    window->grab();
    const int first = window->model()->rowCount();
    EXPECT_EQ(first, frame.doc().display().shownCount);

    for (int tick = 0; tick < 40; ++tick) {
        frame.acquisition().OnLiveTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.acquisition().LinkBusy(); }, 20000));
    }
    const int shown = frame.doc().display().shownCount;
    EXPECT_EQ(shown, first + 40);
    EXPECT_EQ(window->model()->rowCount(), shown);
    EXPECT_TRUE(window->list()->IsRowVisible(shown - 1)) << "the newest row stays in view";
    EXPECT_GT(window->list()->topRow(), 0);
    frame.RunCommand(cmd::kStopReading);
}

TEST_F(ListWindowsTest, FreeFallWindowAndItsPrintCommands) {
    EXPECT_FALSE(Enabled(cmd::kFreeFallEvents));
    Load(test::TimeRecord(5, {"09/03/24 14:06:01", "08/03/24 09:00:00", "10/03/24 23:59:59"}));
    ASSERT_TRUE(Enabled(cmd::kFreeFallEvents));
    QAction* command = frame.action(cmd::kFreeFallEvents);
    EXPECT_EQ(command->text().remove(QLatin1Char('&')), "Free Fall Events...");
    const auto menus = command->associatedObjects();
    const bool inInstrumentMenu = std::any_of(menus.begin(), menus.end(), [](QObject* o) {
        auto* menu = qobject_cast<QMenu*>(o);
        return menu != nullptr && menu->title() == "&Instrument";
    });
    EXPECT_TRUE(inInstrumentMenu);
    EXPECT_EQ(frame.action(cmd::kFreeFallEvents)->statusTip(), "Free Fall Events.");
    EXPECT_EQ(frame.action(cmd::kFreeFallEvents)->toolTip(), "Free Fall Events");

    frame.RunCommand(cmd::kFreeFallEvents);
    CFreeFallDlg* window = lists().freeFall();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->grab();
    EXPECT_EQ(window->countField()->text(), "3");
    EXPECT_TRUE(Enabled(cmd::kPrintFreeFall));
    EXPECT_TRUE(Enabled(cmd::kPreviewFreeFall));

    QTest::keyClick(window->list(), Qt::Key_Escape);
    EXPECT_FALSE(lists().freeFallWindowOpened());
    EXPECT_FALSE(frame.action(cmd::kPrintFreeFall)->isEnabled());
    EXPECT_FALSE(frame.action(cmd::kPreviewFreeFall)->isEnabled());
}

TEST_F(ListWindowsTest, ARecordWithoutEventsClosesTheFreeFallWindow) {
    Load(test::TimeRecord(5, {"09/03/24 14:06:01"}));
    frame.RunCommand(cmd::kFreeFallEvents);
    ASSERT_NE(lists().freeFall(), nullptr);
    Load(test::TimeRecord(5));
    EXPECT_FALSE(lists().freeFallWindowOpened());
    EXPECT_FALSE(Enabled(cmd::kPrintFreeFall));
    Settle();
    EXPECT_EQ(lists().freeFall(), nullptr);
}

TEST_F(ListWindowsTest, WhiteBackgroundTakesEffectAtOnceAndCancelChangesNothing) {
    Load(test::TimeRecord(50));
    CQMView& view = frame.view();
    const QSize size = view.size();
    const auto backgroundPixel = [&] {
        const QImage image = view.RenderImage(size, false);
        const QRect plot = view.layout().plotBackground;
        return image.pixel(plot.left() + 1, plot.top() + 1);
    };
    ASSERT_EQ(backgroundPixel(), qRgb(0, 0, 0));

    answer = [](QDialog& dialog) {
        static_cast<CColorSetupDlg&>(dialog).Picker(kColorBackground)->setCurrentIndex(12);
        dialog.reject();
    };
    emit view.colorSetupRequested();
    EXPECT_EQ(view.colors().index[kColorBackground], 13);
    EXPECT_EQ(backgroundPixel(), qRgb(0, 0, 0));

    answer = [](QDialog& dialog) {
        auto& colors = static_cast<CColorSetupDlg&>(dialog);
        colors.Picker(kColorBackground)->setCurrentIndex(12);
        QTest::mouseClick(colors.okButton(), Qt::LeftButton);
    };
    emit view.colorSetupRequested();
    EXPECT_EQ(view.colors().index[kColorBackground], 12);
    EXPECT_EQ(frame.settings().colors.index[kColorBackground], 12);
    EXPECT_EQ(backgroundPixel(), qRgb(255, 255, 255));
}

TEST_F(ListWindowsTest, ViewOptionsTakeEffectAndCancelChangesNothing) {
    Load(test::TimeRecord(50));
    CQMView& view = frame.view();
    const ViewOptions before = view.viewOptions();
    answer = [](QDialog& dialog) {
        static_cast<CViewSetupDlg&>(dialog).yBox()->setChecked(false);
        dialog.reject();
    };
    emit view.viewSetupRequested();
    EXPECT_EQ(view.viewOptions().showY, before.showY);

    answer = [](QDialog& dialog) {
        auto& options = static_cast<CViewSetupDlg&>(dialog);
        options.yBox()->setChecked(false);
        options.verticalAxisBox()->setChecked(false);
        QTest::mouseClick(options.okButton(), Qt::LeftButton);
    };
    emit view.viewSetupRequested();
    EXPECT_EQ(view.viewOptions().showY, 0);
    EXPECT_EQ(view.viewOptions().verticalAxis, 0);
    EXPECT_EQ(view.viewOptions().showX, 1);
    EXPECT_EQ(frame.settings().view.showY, 0);
}

TEST_F(ListWindowsTest, AxisSetupWritesTheRangeAndResetsTheZoom) {
    Load(test::TimeRecord(50));
    CQMView& view = frame.view();
    answer = [](QDialog& dialog) {
        auto& axis = static_cast<CAxisSetupDlg&>(dialog);
        axis.minimumEdit()->setText("-5.00");
        axis.maximumEdit()->setText("7.50");
        QTest::mouseClick(axis.okButton(), Qt::LeftButton);
    };
    emit view.axisSetupRequested();
    const DisplayState& display = frame.doc().display();
    EXPECT_EQ(display.firstIndex, 1);
    EXPECT_EQ(display.lastIndex, 50);
    // The configured range lives in the one settings struct.
    EXPECT_EQ(frame.settings().axisLow, -5.0);
    EXPECT_EQ(frame.settings().axisHigh, 7.5);
    EXPECT_FALSE(view.model().state().zoom.zoomed);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(ListWindowsTest, TheSettingsFileHoldsTheNewValuesAfterAClose) {
    Load(test::TimeRecord(50));
    CQMView& view = frame.view();
    answer = [](QDialog& dialog) {
        auto& colors = static_cast<CColorSetupDlg&>(dialog);
        colors.Picker(kColorBackground)->setCurrentIndex(12);
        colors.Picker(kColorVectorSum)->setCurrentIndex(9);
        colors.accept();
    };
    emit view.colorSetupRequested();
    answer = [](QDialog& dialog) {
        auto& axis = static_cast<CAxisSetupDlg&>(dialog);
        axis.minimumEdit()->setText("-5.00");
        axis.maximumEdit()->setText("12.25");
        axis.accept();
    };
    emit view.axisSetupRequested();
    answer = [](QDialog& dialog) {
        auto& options = static_cast<CViewSetupDlg&>(dialog);
        options.zBox()->setChecked(false);
        options.horizontalAxisBox()->setChecked(false);
        options.accept();
    };
    emit view.viewSetupRequested();

    frame.RequestClose();
    const Settings stored = LoadSettings(frame.settingsPath());
    EXPECT_EQ(stored.colors.index[kColorBackground], 12);
    EXPECT_EQ(stored.colors.index[kColorVectorSum], 9);
    EXPECT_EQ(stored.colors.index[kColorX], 0) << "untouched colours keep their values";
    EXPECT_EQ(stored.axisLow, -5.0);
    EXPECT_EQ(stored.axisHigh, 12.25);
    EXPECT_EQ(stored.view.showZ, 0);
    EXPECT_EQ(stored.view.horizontalAxis, 0);
    EXPECT_EQ(stored.view.showX, 1);
    const QByteArray text = test::ReadAll(frame.settingsPath());
    EXPECT_TRUE(text.contains("Y TEMPHI=12.25")) << text.toStdString();
}

} // namespace
} // namespace quiver
