#include "app/MainFrame.h"
#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/CommandTable.h"
#include "app/DocumentCommands.h"
#include "app/DocumentFiles.h"
#include "app/HelpCommands.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "logger/BackendFactory.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "support/MainFrameFixture.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/analysis/AnalysisWindow.h"
#include "ui/analysis/EventsPage.h"
#include "ui/common/DialogLook.h"
#include "ui/common/ImageToolBar.h"
#include "ui/frame/HelpWindow.h"
#include "ui/frame/InstrumentView.h"
#include "ui/graph/QMView.h"
#include "ui/setup/AxisSetupDlg.h"
#include "ui/setup/ColorSetupDlg.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>

namespace quiver {
namespace {

using test::ReadAll;
using test::WriteAll;

using test::kCloseQuestion;
using test::kSaveQuestion;
using test::LiveRecord;
using test::MainFrameTest;

// Every menu entry with its text, shortcut, tips and check box, the toolbar's
// buttons and separators and the window's own accelerators, one line each.
std::string DescribeCommands(CMainFrame& frame) {
    std::string out;
    auto line = [&out](int depth, QAction* a) {
        out.append(static_cast<std::size_t>(depth) * 2, ' ');
        if (a->isSeparator()) {
            out += "---\n";
            return;
        }
        out += a->text().toStdString();
        if (a->menu() == nullptr) {
            out += " #" + std::to_string(a->data().toInt());
        }
        if (!a->shortcut().isEmpty()) {
            out += " [" + a->shortcut().toString(QKeySequence::PortableText).toStdString() + "]";
        }
        if (a->isCheckable()) {
            out += " (checkable)";
        }
        out += " \"" + a->statusTip().toStdString() + "\" \"" + a->toolTip().toStdString() + "\"\n";
    };
    std::function<void(QMenu*, int)> menu = [&](QMenu* m, int depth) {
        for (QAction* a : m->actions()) {
            line(depth, a);
            if (a->menu() != nullptr) {
                menu(a->menu(), depth + 1);
            }
        }
    };
    for (QAction* top : frame.menuBar()->actions()) {
        line(0, top);
        menu(top->menu(), 1);
    }
    out += "toolbar:\n";
    for (QAction* a : frame.mainToolBar().actions()) {
        line(1, a);
    }
    out += "window:\n";
    for (QAction* a : frame.actions()) {
        line(1, a);
    }
    return out;
}

TEST_F(MainFrameTest, MenusToolbarAndAcceleratorsAreTheTablesInOrder) {
    EXPECT_EQ(DescribeCommands(*frame), R"menus(&File "" "File"
  &Save... #32814 "Save as  record file for  Datalogger software and  xls document for Windows Office Excel " "Save"
  &Open... #32827 "Open an existing document" "Open"
  ---
  &Print Setup... #57606 "Change the printer and printing options" "Print Setup"
  &Print Preview "" "Print Preview"
    &Graph #32889 "" "Graph"
    &List #32890 "" "List"
    Free Fall Events #32904 "" "Free Fall Events"
  &Print... "" "Print"
    &Graph #32891 "Print Graph" "Print Graph"
    &List #32892 "Print List" "Print List"
    Free Fall Events #32905 "" "Free Fall Events"
  &Export "" "Export"
    Samples as &CSV... #33101 [Ctrl+E] "Export the samples as a CSV table" "Samples as CSV"
    &Spectrum as CSV... #33102 "Export the spectrum as a CSV table" "Spectrum as CSV"
    Graph as S&VG... #33103 "Export the graph as an SVG drawing" "Graph as SVG"
    Graph as &PNG... #33104 "Export the graph as a PNG picture" "Graph as PNG"
    &Analysis Report (PDF)... #33105 "Export a report of the measurement, its analysis, events and verdicts" "Analysis Report (PDF)"
  ---
  &Keep Full-Resolution Readings in Documents #33002 (checkable) "Save the logger's readings in steps of 4 mg beside the samples." "Keep Full-Resolution Readings in Documents"
  ---
  &Exit #57665 "" "Exit"
&Instrument "" "Instrument"
  Datalogger Setup... #32869 "Datalogger Setup" "Datalogger Setup"
  &Download Data... #32847 [Ctrl+D] "Download data from your datalogger" "Data Download"
  &Run... #32771 [F5] "Read real-time data at a specific sampling rate." "Read real-time data."
  &Stop Reading... #32772 [Shift+F5] "Stop Reading." "Stop Reading."
  Reading for FFT Analysis... #32909 "Read real-time spectral data for FFT analysis." "Read real-time spectral data for FFT analysis."
  ---
  Previous Measurement #32882 "Import the last measurement data." "Import the last measurement data."
  ---
  &Free Fall Events... #32903 "Free Fall Events." "Free Fall Events"
  Free-Fall Detection #33003 (checkable) "Ask the logger to record free-fall events: the bit is written with the next Datalogger Setup." "Free-Fall Detection"
&Window "" "Window"
  &Instrument #32884 (checkable) "" "Instrument"
  &Data Summary #32885 (checkable) "" "Data Summary"
  ---
  &Analysis... #33001 [Ctrl+Shift+A] "Vibration analysis of the measurement shown." "Analysis"
&Help "" "Help"
  &Help topics... #32779 "Help" "Help"
  ---
  &About... #57664 "Display program information, version number and copyright" "About"
toolbar:
  &Save... #32814 "Save as  record file for  Datalogger software and  xls document for Windows Office Excel " "Save"
  ---
  &Open... #32827 "Open an existing document" "Open"
  ---
  Datalogger Setup... #32869 "Datalogger Setup" "Datalogger Setup"
  ---
  &Download Data... #32847 [Ctrl+D] "Download data from your datalogger" "Data Download"
  ---
  &Run... #32771 [F5] "Read real-time data at a specific sampling rate." "Read real-time data."
  ---
  &Stop Reading... #32772 [Shift+F5] "Stop Reading." "Stop Reading."
  ---
  Reading for FFT Analysis... #32909 "Read real-time spectral data for FFT analysis." "Read real-time spectral data for FFT analysis."
  Time-domain Graph #32907 "" "Time-domain Graph"
  Frequency-domain Graph #32906 "" "Frequency-domain Graph"
  ---
  Import data to list #32836 "Import data to  list" "Import data to list"
  ---
  &Graph #32891 "Print Graph" "Print Graph"
  ---
  &List #32892 "Print List" "Print List"
  ---
  &Help topics... #32779 "Help" "Help"
window:
   #57600 [Ctrl+N] "" ""
   #57601 [Ctrl+O] "" ""
   #57603 [Ctrl+S] "" ""
   #57607 [Ctrl+P] "" ""
   #57680 [F6] "" ""
   #57681 [Shift+F6] "" ""
)menus");
}

TEST_F(MainFrameTest, EveryRowOfTheCommandTableIsOneActionThatRuns) {
    std::set<int> ids;
    for (const CommandRow& row : CMainFrame::Commands()) {
        SCOPED_TRACE(row.id);
        EXPECT_TRUE(ids.insert(row.id).second) << "one row per id";
        EXPECT_NE(row.run, nullptr);
        ASSERT_NE(frame->action(row.id), nullptr);
        EXPECT_EQ(frame->action(row.id)->data().toInt(), row.id);
        EXPECT_TRUE(row.menu != nullptr || row.toolbarSlot > 0 || *row.shortcut != '\0')
            << "reachable from a menu, the toolbar or a key";
    }
}

TEST_F(MainFrameTest, StatusBarSaysWhenTheLoggerMayNotBeOpened) {
    auto* label = frame->findChild<QLabel*>(QStringLiteral("accessDenied"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isHidden());
    auto& sim = static_cast<CSimulatedLogger&>(*usb);
    CLoggerLink poll(*usb);
    sim.faults().denied = true;
    EXPECT_FALSE(poll.ProbeLogger());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "Logger found, but access is denied: install the udev rule (see "
                             "Help) or run from the desktop session.");
    sim.faults().denied = false;
    EXPECT_TRUE(poll.ProbeLogger());
    EXPECT_TRUE(label->isHidden());
}

TEST_F(MainFrameTest, StartsOnTheStartScreenWithItsTitleAndRules) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quiverscope Recorder"));
    EXPECT_EQ(frame->doc().display().displayMode, DisplayMode::StartScreen);
    EXPECT_FALSE(frame->action(cmd::kSave)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::kStopReading)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::kOpen)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::kToggleTreePane)->isChecked());
    EXPECT_EQ(frame->action(cmd::kSave)->statusTip(),
              QStringLiteral("Save as  record file for  Datalogger software and  xls document "
                             "for Windows Office Excel "));
    EXPECT_EQ(frame->action(cmd::kImportList)->statusTip(), QStringLiteral("Import data to  list"));

    // Thirteen image buttons in the toolbar's order.
    const std::vector<int> expected{cmd::kSave,
                                    cmd::kOpen,
                                    cmd::kLoggerSetup,
                                    cmd::kDownload,
                                    cmd::kRun,
                                    cmd::kStopReading,
                                    cmd::kSpectralReading,
                                    cmd::kTimeDomain,
                                    cmd::kFrequencyDomain,
                                    cmd::kImportList,
                                    cmd::kPrintGraph,
                                    cmd::kPrintList,
                                    cmd::kHelpTopics};
    std::vector<int> ids;
    for (QAction* a : frame->mainToolBar().actions()) {
        if (!a->isSeparator()) {
            ids.push_back(a->data().toInt());
        }
    }
    EXPECT_EQ(ids, expected);

    ShowAcquisition(10);
    EXPECT_TRUE(frame->action(cmd::kSave)->isEnabled());
    frame->flags().readingActive = true;
    frame->RefreshCommandStates();
    EXPECT_TRUE(frame->action(cmd::kStopReading)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::kOpen)->isEnabled());
}

// What the user sees of the dialogs and the toolbar: the run dialog's Cancel
// image says CANCEL while the setup dialogs keep Cancel; the group captions of
// the colour and axis dialogs are bold; the main toolbar (only it) has a
// handle to move it by; a disabled toolbar button is drawn greyed.
TEST_F(MainFrameTest, DialogCaptionsGroupFontsAndToolbarLook) {
    frame->show();
    CRunDlg& run = frame->acquisition().runDialog();
    CColorSetupDlg color(frame->settings().colors);
    CAxisSetupDlg axis(frame->doc().display(), frame->settings(), false, prompts);
    struct ImageCase {
        QWidget* dialog;
        const char* button;
        ButtonImage image;
        const char* caption;
    } images[] = {
        {&run, "CANCEL", ButtonImage::RunCancel, "CANCEL"},
        {&color, "Cancel", ButtonImage::Cancel, "Cancel"},
        {&axis, "Cancel", ButtonImage::Cancel, "Cancel"},
    };
    for (const ImageCase& c : images) {
        auto* button = c.dialog->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(ButtonImageCaption(c.image), QString::fromLatin1(c.caption));
        EXPECT_EQ(button->icon().pixmap(QSize(99, 28)).toImage(),
                  MaskedPixmap(ButtonImageOf(c.image)).toImage())
            << c.dialog->windowTitle().toStdString();
    }
    for (QWidget* dialog : {static_cast<QWidget*>(&color), static_cast<QWidget*>(&axis)}) {
        for (const QGroupBox* group : dialog->findChildren<QGroupBox*>()) {
            EXPECT_EQ(group->font().weight(), QFont::Bold) << group->title().toStdString();
        }
    }

    QToolBar& main = frame->mainToolBar();
    EXPECT_TRUE(main.isMovable());
    EXPECT_FALSE(frame->view().graphToolBar()->isMovable());
    const int handle = main.style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, &main);
    ASSERT_GT(handle, 0);
    QWidget* save = main.widgetForAction(frame->action(cmd::kSave));
    ASSERT_NE(save, nullptr);
    EXPECT_GE(save->x(), handle) << "the buttons start after the handle";

    // Save is disabled at start: its button is drawn unlike the enabled one.
    ASSERT_FALSE(frame->action(cmd::kSave)->isEnabled());
    const QImage disabled = save->grab().toImage();
    ShowAcquisition(10);
    ASSERT_TRUE(frame->action(cmd::kSave)->isEnabled());
    EXPECT_NE(save->grab().toImage(), disabled);
}

TEST_F(MainFrameTest, WindowTogglesHideAndRestoreTheirPanes) {
    frame->show();
    ASSERT_EQ(frame->splitter().sizes().value(0), 130);
    frame->RunCommand(cmd::kToggleTreePane);
    EXPECT_EQ(frame->splitter().sizes().value(0), 0);
    EXPECT_FALSE(frame->flags().treePaneVisible);
    EXPECT_FALSE(frame->action(cmd::kToggleTreePane)->isChecked());
    EXPECT_NE(frame->splitter().widget(0), nullptr) << "the tree is kept";
    frame->RunCommand(cmd::kToggleTreePane);
    EXPECT_EQ(frame->splitter().sizes().value(0), 130);
    EXPECT_TRUE(frame->action(cmd::kToggleTreePane)->isChecked());

    frame->RunCommand(cmd::kToggleSummary);
    EXPECT_TRUE(frame->view().summaryVisible()) << "disabled on the start screen";
    ShowAcquisition(4);
    frame->RunCommand(cmd::kToggleSummary);
    EXPECT_FALSE(frame->view().summaryVisible());
    EXPECT_EQ(frame->view().summaryHeight(), 0);
    EXPECT_FALSE(frame->action(cmd::kToggleSummary)->isChecked());
    frame->RunCommand(cmd::kToggleSummary);
    EXPECT_TRUE(frame->view().summaryVisible());
    EXPECT_EQ(frame->view().summaryHeight(), frame->view().model().strip().heightDefault);
}

TEST_F(MainFrameTest, WindowMenuOpensOneModelessAnalysisWindowThatFollowsTheDocument) {
    QMenu* window = nullptr;
    for (QAction* a : frame->menuBar()->actions()) {
        if (a->text() == QStringLiteral("&Window")) {
            window = a->menu();
        }
    }
    ASSERT_NE(window, nullptr);
    QStringList items;
    for (QAction* a : window->actions()) {
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    EXPECT_EQ(items, QStringList({QStringLiteral("&Instrument"), QStringLiteral("&Data Summary"),
                                  QStringLiteral("-"), QStringLiteral("&Analysis...")}));
    EXPECT_TRUE(frame->action(cmd::kAnalysisWindow)->isEnabled());

    frame->show();
    ShowAcquisition(12);
    frame->RunCommand(cmd::kAnalysisWindow);
    ASSERT_TRUE(frame->hasAnalysisWindow());
    CAnalysisWindow& analysis = frame->analysisWindow();
    EXPECT_TRUE(analysis.isVisible());
    EXPECT_FALSE(analysis.isModal());
    frame->RunCommand(cmd::kAnalysisWindow);
    EXPECT_EQ(&frame->analysisWindow(), &analysis) << "one window, raised again";
    QElapsedTimer timer;
    timer.start();
    while ((analysis.refreshing() || !analysis.runner().outcome()) && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(analysis.runner().outcome(), nullptr);
    EXPECT_EQ(analysis.runner().outcome()->result.samples, 12u);
}

TEST_F(MainFrameTest, FreeFallDetectionIsACheckableInstrumentItemKeptInTheSettings) {
    QMenu* instrument = nullptr;
    for (QAction* a : frame->menuBar()->actions()) {
        if (a->text() == QStringLiteral("&Instrument")) {
            instrument = a->menu();
        }
    }
    ASSERT_NE(instrument, nullptr);
    QAction* item = instrument->actions().back();
    EXPECT_EQ(item->text(), QStringLiteral("Free-Fall Detection"));
    ASSERT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked()) << "the default setup has the bit cleared";
    EXPECT_FALSE(frame->settings().freeFallDetection);
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(frame->settings().freeFallDetection, std::optional<bool>(true));
}

// Opens a document, the Analysis window's Events page, double-clicks the shock
// in the event table: the graph then shows what the Axis setup's range of the
// shock's samples (and a margin of its length each side) shows.
TEST_F(MainFrameTest, DoubleClickingAnEventZoomsTheGraphToIt) {
    std::vector<Sample> samples(400, Sample{0.0, 0.0, 1.0, 1.0});
    for (std::size_t i = 200; i < 210; ++i) {
        samples[i] = {0.0, 0.0, 3.0, 3.0};
    }
    const MeasurementRecord record = test::MakeRecord((50 << 2) | 0, {2026, 3, 10, 14}, samples);
    const QString path = Path(QStringLiteral("shock.Quiver"));
    WriteAll(path, WriteDocument(record, 400));
    frame->show();
    prompts.fileAnswers = {path};
    frame->RunCommand(cmd::kOpen);
    ASSERT_EQ(frame->doc().record().samples.size(), 400u);
    CQMView& view = frame->view();
    const auto shot = [&view] {
        (void)view.grab();
        return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage whole = shot();

    frame->RunCommand(cmd::kAnalysisWindow);
    CAnalysisWindow& analysis = frame->analysisWindow();
    auto* events = analysis.findChild<CEventsPage*>();
    ASSERT_NE(events, nullptr);
    CEventsPage& page = *events;
    analysis.pages().setCurrentWidget(&page);
    QElapsedTimer timer;
    timer.start();
    while ((page.busy() || !page.result()) && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_NE(page.result(), nullptr);
    QTableWidget& table = page.eventTable();
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("shock"));
    EXPECT_EQ(table.item(0, 3)->text(), QStringLiteral("2.000"));
    EXPECT_TRUE(page.factsLabel().text().contains(QStringLiteral("Threshold: 0.5 g")));

    const QRect cell = table.visualItemRect(table.item(0, 1));
    ASSERT_TRUE(table.isVisible());
    // A double click as the system delivers it: press, release, double click, release.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, cell.center());
    const DisplayState& display = frame->doc().display();
    EXPECT_EQ(display.firstIndex, 191) << "10 samples of margin before sample 200 (1-based 201)";
    EXPECT_EQ(display.lastIndex, 220);
    const QImage zoomed = shot();

    // The same range through the Axis setup's road.
    const DisplayState& shown = frame->doc().display();
    frame->doc().SetAxisRanges(shown.yLow, shown.yHigh, 1, 400);
    view.ResetZoom();
    EXPECT_EQ(shot(), whole);
    frame->doc().SetAxisRanges(shown.yLow, shown.yHigh, 191, 220);
    view.ResetZoom();
    view.InvalidateGraph();
    const QImage expected = shot();
    ASSERT_EQ(zoomed.size(), expected.size());
    int differentRows = 0, rowsUnlikeWhole = 0;
    for (int y = 0; y < zoomed.height(); ++y) {
        const auto* a = zoomed.constScanLine(y);
        const auto* b = expected.constScanLine(y);
        const auto* w = whole.constScanLine(y);
        const auto bytes = static_cast<std::size_t>(zoomed.bytesPerLine());
        differentRows += std::memcmp(a, b, bytes) != 0 ? 1 : 0;
        rowsUnlikeWhole += std::memcmp(a, w, bytes) != 0 ? 1 : 0;
    }
    EXPECT_EQ(differentRows, 0);
    EXPECT_GT(rowsUnlikeWhole, 50) << "the zoomed graph is not the whole record's";
}

TEST_F(MainFrameTest, ShortcutsOfOurOwnAreInTheMenusAndNoKeyServesTwoCommands) {
    const struct {
        int id;
        const char* keys;
    } cases[] = {{cmd::kAnalysisWindow, "Ctrl+Shift+A"},
                 {cmd::kExportSamplesCsv, "Ctrl+E"},
                 {cmd::kDownload, "Ctrl+D"},
                 {cmd::kRun, "F5"},
                 {cmd::kStopReading, "Shift+F5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(frame->action(c.id)->shortcut(), QKeySequence(QString::fromLatin1(c.keys)));
    }
    QStringList keys;
    for (const QAction* a : frame->findChildren<QAction*>()) {
        if (!a->shortcut().isEmpty()) {
            keys << a->shortcut().toString();
        }
    }
    keys.sort();
    EXPECT_EQ(keys.removeDuplicates(), 0) << keys.join(' ').toStdString();

    // Ctrl+Shift+A opens the Analysis window.
    frame->show();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(frame->hasAnalysisWindow());
    EXPECT_TRUE(frame->analysisWindow().isVisible());
}

TEST_F(MainFrameTest, SaveCapturesOfTheAnalysisWindowIsASaveOfTheFrame) {
    CQMDoc& doc = frame->doc();
    doc.ClearCaptureHistory();
    for (int c = 0; c < 3; ++c) {
        MeasurementRecord r =
            test::MakeRecord(0, {2026, 12, 24, 10, 0, static_cast<std::uint8_t>(2 * c)}, {});
        for (int i = 0; i < 256; ++i) {
            const Reading reading{static_cast<std::int16_t>(4 * (i % 50)), 0, 1000};
            r.readings.push_back(reading);
            r.samples.push_back(SampleOfReading(reading));
        }
        r.header.sampleCount = 256;
        doc.AppendCapture({r.header, 1'000'000 + 2000 * c, r.samples, r.readings});
        doc.ReplaceRecord(r);
    }
    // The status bar says how the main window shows several captures.
    auto* note = frame->findChild<QLabel*>(QStringLiteral("capturesNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden()) << "one capture is the classic view";
    doc.ReplaceRecord(doc.captureHistory().AsRecord());
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QStringLiteral("3 captures (the time graph joins them; the Analysis "
                                           "window shows each at its time)"));

    frame->RunCommand(cmd::kAnalysisWindow);
    CAnalysisWindow& analysis = frame->analysisWindow();
    ASSERT_TRUE(analysis.saveCapturesButton().isEnabled());
    prompts.fileAnswers = {Path(QStringLiteral("captures.Quiver")),
                           Path(QStringLiteral("missing/x.Quiver"))};
    analysis.saveCapturesButton().click();
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(prompts.log[0].request.initialName, QStringLiteral("Captures"));
    MeasurementRecord saved;
    ASSERT_EQ(ReadDocument(ReadAll(Path(QStringLiteral("captures.Quiver"))), saved),
              DocumentReadStatus::Ok);
    EXPECT_EQ(saved.samples.size(), 768u);
    EXPECT_EQ(saved.readings.size(), 768u);
    // A failed write is told; with the setting off, the classic form.
    EXPECT_FALSE(analysis.SaveCaptures());
    EXPECT_EQ(prompts.Messages().size(), 1);
    frame->settings().keepReadings = false;
    prompts.fileAnswers = {Path(QStringLiteral("classic.Quiver"))};
    ASSERT_TRUE(analysis.SaveCaptures());
    ASSERT_EQ(ReadDocument(ReadAll(Path(QStringLiteral("classic.Quiver"))), saved),
              DocumentReadStatus::Ok);
    EXPECT_TRUE(saved.readings.empty());
}

// Regression: maximising the graph by a double click turned the Instrument
// window option off, and restoring turned it on whatever it had been.
TEST_F(MainFrameTest, DoubleClickMaximisingKeepsTheInstrumentWindowOption) {
    frame->show();
    ShowAcquisition(4);
    for (const bool option : {true, false}) {
        if (frame->flags().treePaneVisible != option) {
            frame->RunCommand(cmd::kToggleTreePane);
        }
        QTest::mouseDClick(&frame->view(), Qt::LeftButton, {}, QPoint(300, 300));
        EXPECT_EQ(frame->splitter().sizes().value(0), 0) << option;
        EXPECT_EQ(frame->flags().treePaneVisible, option);
        QTest::mouseDClick(&frame->view(), Qt::LeftButton, {}, QPoint(300, 300));
        EXPECT_EQ(frame->splitter().sizes().value(0), option ? 130 : 0) << option;
        EXPECT_EQ(frame->flags().treePaneVisible, option);
        frame->RefreshCommandStates();
        EXPECT_EQ(frame->action(cmd::kToggleTreePane)->isChecked(), option);
    }
}

TEST_F(MainFrameTest, TreeMenuShowsOnlyOnTheItemAndFollowsTheRules) {
    frame->show();
    CInstrumentView& tree = frame->instrumentView();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("-Datalogger"));

    std::vector<std::pair<QString, bool>> shown;
    tree.menuRunner = [&shown](QMenu& menu, const QPoint&) {
        for (QAction* a : menu.actions()) {
            if (!a->isSeparator()) {
                shown.emplace_back(a->text(), a->isEnabled());
            }
        }
    };
    const QRect item = tree.visualItemRect(tree.topLevelItem(0));
    EXPECT_FALSE(tree.ShowContextMenuAt(QPoint(item.center().x(), item.bottom() + 40)));
    EXPECT_TRUE(shown.empty()) << "empty space below the item shows no menu";

    frame->flags().readingActive = true;
    ASSERT_TRUE(tree.ShowContextMenuAt(item.center()));
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("Datalogger Setup"), false},
        {QStringLiteral("&Download Data"), false},
        {QStringLiteral("&Run..."), false},
        {QStringLiteral("&Stop Running..."), true},
        {QStringLiteral("&Previous Measurement"), false}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));

    // An entry runs the main window's command.
    tree.menuRunner = [](QMenu& menu, const QPoint&) {
        for (QAction* a : menu.actions()) {
            if (a->text() == QStringLiteral("&Stop Running...")) {
                a->trigger();
            }
        }
    };
    ASSERT_TRUE(tree.ShowContextMenuAt(item.center()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->flags().readingActive);
}

TEST_F(MainFrameTest, HelpShowsTheGuideOrSaysItIsMissing) {
    QTemporaryDir empty;
    frame->help().SetHelpFolders({empty.path()});
    frame->RunCommand(cmd::kHelpTopics);
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_TRUE(prompts.Messages()[0].contains(QStringLiteral("help.html")));
    EXPECT_EQ(frame->help().helpWindow(), nullptr);

    // The guide in the source tree is the one installed.
    frame->help().SetHelpFolders({empty.path(), QStringLiteral(QUIVER_SOURCE_DIR "/res")});
    frame->RunCommand(cmd::kHelpTopics);
    ASSERT_NE(frame->help().helpWindow(), nullptr);
    EXPECT_TRUE(frame->help().helpWindow()->isVisible());
    EXPECT_TRUE(frame->help().helpWindow()->browser()->toPlainText().contains(
        QStringLiteral("Reading for FFT analysis")));
}

TEST_F(MainFrameTest, AboutBoxNamesTheProgramAndItsVersion) {
    QStringList texts;
    QString title;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            texts << label->text();
        }
        static_cast<QDialog*>(box)->accept();
    });
    frame->RunCommand(cmd::kAbout);
    EXPECT_EQ(title, QStringLiteral("Quiverscope Recorder"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Quiverscope Recorder Version 2.7")));
}

TEST_F(MainFrameTest, GraphTypeCommandsSwitchASpectralRecord) {
    MeasurementRecord r;
    r.header.rateCode = 0;
    r.header.sampleCount = 256;
    r.samples.assign(256, Sample{0.1, 0.2, 1.0, 1.02});
    frame->doc().ReplaceRecord(r);
    frame->RefreshCommandStates();
    ASSERT_TRUE(frame->action(cmd::kFrequencyDomain)->isEnabled());
    frame->RunCommand(cmd::kFrequencyDomain);
    EXPECT_TRUE(frame->doc().display().frequencyView);
    EXPECT_EQ(frame->view().summaryHeight(), 0);
    frame->RunCommand(cmd::kTimeDomain);
    EXPECT_FALSE(frame->doc().display().frequencyView);
    EXPECT_EQ(frame->view().model().strip().heightDefault, 155);
}

} // namespace
} // namespace quiver
