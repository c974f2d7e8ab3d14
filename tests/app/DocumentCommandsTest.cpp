#include "app/DocumentCommands.h"
#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
#include "app/DocumentFiles.h"
#include "app/HelpCommands.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "logger/BackendFactory.h"
#include "logger/LinkThread.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
#include "support/MainFrameFixture.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/analysis/AnalysisWindow.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quiver {
namespace {

using test::ReadAll;
using test::WriteAll;

using test::kCloseQuestion;
using test::kSaveQuestion;
using test::LiveRecord;
using test::MainFrameTest;

TEST_F(MainFrameTest, SaveWritesTheDocumentBesideItsReport) {
    ShowAcquisition(10);
    prompts.fileAnswers = {Path(QStringLiteral("run1.txt"))};
    frame->RunCommand(cmd::kSave);

    ASSERT_EQ(prompts.log.size(), 1u);
    const FileDialogRequest& request = prompts.log[0].request;
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.filter, QStringLiteral("DataLogger Files (*.Quiver *.xls)"));
    EXPECT_EQ(request.initialName, QStringLiteral("25-05-18  14.07.09"));
    EXPECT_TRUE(request.confirmOverwrite);

    const QByteArray document = ReadAll(Path(QStringLiteral("run1.Quiver")));
    MeasurementRecord back;
    EXPECT_EQ(ReadDocument(document, back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.samples.size(), 10u);
    EXPECT_TRUE(ReadAll(Path(QStringLiteral("run1.xls"))).contains("Start Time"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("run1.txt"))));
    EXPECT_FALSE(frame->flags().unsavedAcquisition);
    EXPECT_FALSE(frame->flags().openPromptArmed);
    EXPECT_FALSE(frame->flags().downloadPromptArmed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

    // The next dialog starts in the folder just used.
    frame->RunCommand(cmd::kOpen);
    ASSERT_EQ(prompts.log.size(), 2u);
    EXPECT_EQ(prompts.log[1].request.directory, QFileInfo(dir.path()).absoluteFilePath());
}

TEST_F(MainFrameTest, KeepReadingsSettingChoosesTheFormSavedAndTheStoreKeepsThem) {
    // A live record with the logger's readings, as the link leaves it.
    MeasurementRecord record = LiveRecord(4);
    record.samples.clear();
    for (int i = 0; i < 4; ++i) {
        const Reading r{static_cast<std::int16_t>(8 * i), -4, 1004};
        record.readings.push_back(r);
        record.samples.push_back(SampleOfReading(r));
    }
    auto saved = [&](const QString& name) {
        MeasurementRecord back;
        EXPECT_EQ(ReadDocument(ReadAll(Path(name)), back), DocumentReadStatus::Ok);
        return back;
    };
    frame->doc().ReplaceRecord(record);
    frame->RefreshCommandStates();
    QAction* keep = frame->action(cmd::kKeepReadings);
    ASSERT_NE(keep, nullptr);
    EXPECT_TRUE(keep->isChecked()) << "on by default";
    QMenu* file = frame->menuBar()->actions().value(0)->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(keep)) << "it decides what Save writes: in the File menu";

    prompts.fileAnswers = {Path(QStringLiteral("full.Quiver"))};
    frame->RunCommand(cmd::kSave);
    EXPECT_EQ(saved(QStringLiteral("full.Quiver")).readings, record.readings);

    keep->trigger(); // the File menu's item, unchecked
    EXPECT_FALSE(frame->settings().keepReadings);
    prompts.fileAnswers = {Path(QStringLiteral("classic.Quiver")),
                           Path(QStringLiteral("direct.Quiver"))};
    frame->RunCommand(cmd::kSave);
    frame->RunCommand(cmd::kFileSaveDirect);
    EXPECT_TRUE(saved(QStringLiteral("classic.Quiver")).readings.empty());
    EXPECT_TRUE(saved(QStringLiteral("direct.Quiver")).readings.empty());
    EXPECT_EQ(ReadAll(Path(QStringLiteral("classic.Quiver"))),
              WriteDocument(record, 4, DocumentForm::Classic));

    // The previous-measurement store keeps them whatever the setting.
    frame->flags().readingActive = true;
    frame->RunCommand(cmd::kStopReading);
    MeasurementRecord stored;
    ASSERT_EQ(ReadDocument(ReadAll(PreviousMeasurementPath()), stored), DocumentReadStatus::Ok);
    EXPECT_EQ(stored.readings, record.readings);

    // The setting reaches the settings file at close.
    frame->RequestClose();
    EXPECT_TRUE(ReadAll(SettingsPath()).contains("[FullResolution]\r\nKeepReadings=0") ||
                ReadAll(SettingsPath()).contains("[FullResolution]\nKeepReadings=0"));
}

TEST(DocumentFilesTest, SaveNamesReplaceTheExtensionOfTheFileNameOnly) {
    const struct {
        const char* chosen;
        const char* document;
        const char* report;
    } cases[] = {
        {"/data/run1.txt", "/data/run1.Quiver", "/data/run1.xls"},
        {"/data/a.b.c", "/data/a.b.Quiver", "/data/a.b.xls"},
        {"/data/run1.Quiver", "/data/run1.Quiver", "/data/run1.xls"},
        // A dot in a folder name is not the file's extension.
        {"/data/a.b/run", "/data/a.b/run.Quiver", "/data/a.b/run.xls"},
        {"run", "run.Quiver", "run.xls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - std::data(cases)));
        EXPECT_EQ(DocumentPathFor(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.document));
        EXPECT_EQ(ReportPathFor(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.report));
    }
}

// A save that fails used to fail silently, clear the prompt flags and leave a
// half-written file; now the old files stay, nothing is left and the user is told.
TEST_F(MainFrameTest, FailedSaveKeepsOldFilesAndFlagsAndNamesTheFile) {
    ShowAcquisition(10);
    // One file's place is taken by a folder; the other file exists already.
    const struct {
        const char* blocked;
        const char* existing;
    } cases[] = {{"run1.Quiver", "run1.xls"}, {"run1.xls", "run1.Quiver"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        QTemporaryDir folder;
        const QString blocked = folder.filePath(QString::fromUtf8(c.blocked));
        const QString existing = folder.filePath(QString::fromUtf8(c.existing));
        ASSERT_TRUE(QDir().mkdir(blocked));
        ASSERT_TRUE(WriteAll(existing, "old file"));
        prompts.Clear();
        prompts.fileAnswers = {folder.filePath(QStringLiteral("run1.txt"))};
        frame->RunCommand(cmd::kSave);

        EXPECT_EQ(ReadAll(existing), QByteArray("old file")) << c.blocked;
        EXPECT_TRUE(QFileInfo(blocked).isDir());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                  QStringList{QString::fromUtf8(c.existing)})
            << "no temporary file is left";
        EXPECT_TRUE(frame->flags().unsavedAcquisition);
        EXPECT_TRUE(frame->flags().openPromptArmed);
        EXPECT_TRUE(frame->flags().downloadPromptArmed);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_TRUE(prompts.Messages()[0].contains(QString::fromUtf8(c.blocked)))
            << prompts.Messages()[0].toStdString();
    }
}

TEST_F(MainFrameTest, SavePromptAAsksWheneverAMeasurementIsShown) {
    frame->RunCommand(cmd::kRun);
    EXPECT_TRUE(prompts.Questions().isEmpty()) << "nothing shown, nothing asked";

    ShowAcquisition(5);
    frame->flags().unsavedAcquisition = false; // even right after a save
    prompts.yesNoAnswers = {true};
    frame->RunCommand(cmd::kRun);
    ASSERT_EQ(prompts.Questions(), QStringList{kSaveQuestion});
    EXPECT_EQ(prompts.log[0].icon, PromptIcon::Question);
    // Yes saves first: the save dialog follows (cancelled here).
    ASSERT_EQ(prompts.log.size(), 2u);
    EXPECT_EQ(prompts.log[1].kind, ScriptedPrompts::Entry::Kind::FileDialog);
}

TEST_F(MainFrameTest, SavePromptDClearsItsFlagsAfterNoSoTheCloseQuestionDoesNotFollow) {
    ShowAcquisition(5);
    prompts.yesNoAnswers = {false};
    frame->RunCommand(cmd::kDownload);
    EXPECT_EQ(prompts.Questions(), QStringList{kSaveQuestion});
    EXPECT_FALSE(frame->flags().unsavedAcquisition);
    EXPECT_FALSE(frame->flags().downloadPromptArmed);
    EXPECT_TRUE(frame->flags().openPromptArmed);

    prompts.Clear();
    frame->RunCommand(cmd::kDownload);
    EXPECT_TRUE(prompts.Questions().isEmpty()) << "disarmed";
    frame->RequestClose();
    EXPECT_TRUE(prompts.Questions().isEmpty());
}

TEST_F(MainFrameTest, SavePromptOHasNoIconAndClearsItsFlags) {
    ShowAcquisition(5);
    prompts.yesNoAnswers = {false};
    frame->RunCommand(cmd::kOpen); // the open dialog is cancelled
    ASSERT_EQ(prompts.Questions(), QStringList{kSaveQuestion});
    EXPECT_EQ(prompts.log[0].icon, PromptIcon::None);
    EXPECT_EQ(prompts.log[1].request.filter, QStringLiteral("DataLogger Files (*.Quiver)"));
    EXPECT_FALSE(frame->flags().unsavedAcquisition);
    EXPECT_FALSE(frame->flags().openPromptArmed);
    EXPECT_TRUE(frame->flags().downloadPromptArmed);
}

TEST_F(MainFrameTest, OpenLoadsAReadOnlyDocumentAndResetsTheZoomLater) {
    const QString path = Path(QStringLiteral("ro.Quiver"));
    ASSERT_TRUE(WriteAll(path, WriteDocument(LiveRecord(12), 12)));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    prompts.fileAnswers = {path};
    frame->RunCommand(cmd::kOpen);

    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(frame->doc().display().shownCount, 12);
    EXPECT_EQ(frame->doc().display().displayMode, DisplayMode::Graph);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quiverscope Recorder"));

    // The zoom is reset by the zoom reset timer about 50 ms later, not at once.
    ASSERT_TRUE(frame->documents().zoomResetTimer().isActive());
    EXPECT_EQ(frame->documents().zoomResetTimer().interval(), 50);
    frame->view().model().state().zoom.zoomed = true;
    frame->documents().OnZoomResetTimer();
    EXPECT_FALSE(frame->view().model().state().zoom.zoomed);
    EXPECT_FALSE(frame->documents().zoomResetTimer().isActive());
}

// Where the deferred reset changes nothing, the image on show is kept (a mark
// put into it survives the next paint) and the readout is enabled. A first
// paint carries state into the next (its point marks), and a zoom changes the
// picture: then the reset draws anew.
TEST_F(MainFrameTest, DeferredZoomResetKeepsACurrentImage) {
    const QString path = Path(QStringLiteral("kept.Quiver"));
    ASSERT_TRUE(WriteAll(path, WriteDocument(LiveRecord(12), 12)));
    prompts.fileAnswers = {path};
    frame->RunCommand(cmd::kOpen);
    CQMView& view = frame->view();
    frame->resize(800, 600);
    frame->show();
    QCoreApplication::processEvents();
    (void)view.grab();
    const QRgb mark = qRgb(1, 2, 3);
    const auto resetAndPaint = [&](bool zoomed) {
        view.model().buffer().setPixel(0, 0, mark);
        view.model().state().zoom.zoomed = zoomed;
        view.model().state().readout.enabled = false;
        frame->documents().OnZoomResetTimer();
        (void)view.grab();
        EXPECT_FALSE(view.model().state().zoom.zoomed);
        EXPECT_TRUE(view.model().state().readout.enabled);
        return view.model().buffer().pixel(0, 0) == mark;
    };
    EXPECT_FALSE(resetAndPaint(false)) << "after the first paint";
    EXPECT_TRUE(resetAndPaint(false)) << "nothing changed";
    EXPECT_FALSE(resetAndPaint(true)) << "zoomed";
}

// A foreign, truncated or missing file used to switch to the graph (or fail
// silently) while the old record stayed; now the start screen stays and the
// user is told, with the file named.
TEST_F(MainFrameTest, UnreadableDocumentsLeaveTheStartScreenWithAMessage) {
    QByteArray truncated = WriteDocument(LiveRecord(12), 12);
    truncated.chop(10);
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("foreign.Quiver")), "GIF89a not a document"));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("short.Quiver")), truncated));
    ASSERT_TRUE(WriteAll(Path(QStringLiteral("empty.Quiver")), QByteArray()));
    const struct {
        const char* name;
        const char* message; // a part of the one message; empty: no message
    } cases[] = {
        {"foreign.Quiver", "Invalid Format!"},
        {"short.Quiver", "short.Quiver"},
        {"missing.Quiver", "missing.Quiver"},
        {"empty.Quiver", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Clear();
        prompts.fileAnswers = {Path(QString::fromUtf8(c.name))};
        frame->RunCommand(cmd::kOpen);
        const QStringList messages = prompts.Messages();
        if (*c.message == 0) {
            EXPECT_TRUE(messages.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(messages.size(), 1) << c.name;
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.message)))
                << c.name << ": " << messages[0].toStdString();
        }
        EXPECT_EQ(frame->doc().display().displayMode, DisplayMode::StartScreen) << c.name;
        EXPECT_FALSE(frame->documents().zoomResetTimer().isActive()) << c.name;
    }
    // The command-line path tells the same and keeps the start screen.
    prompts.Clear();
    EXPECT_FALSE(frame->documents().OpenDocumentDirect(Path(QStringLiteral("short.Quiver"))));
    EXPECT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(frame->doc().display().displayMode, DisplayMode::StartScreen);
}

// Regression: Ctrl+O used to load a document while a reading was running; the
// next live sample was then appended to the loaded record.
TEST_F(MainFrameTest, CtrlOLoadsNothingWhileAReadingRuns) {
    const QString path = Path(QStringLiteral("other.Quiver"));
    ASSERT_TRUE(WriteAll(path, WriteDocument(LiveRecord(12), 12)));
    ShowAcquisition(5);
    frame->flags().readingActive = true;
    frame->RefreshCommandStates();
    prompts.fileAnswers = {path};
    // The shortcut triggers its action only when the action is enabled.
    frame->RunCommand(cmd::kFileOpenDirect);
    EXPECT_FALSE(frame->action(cmd::kFileOpenDirect)->isEnabled());
    EXPECT_TRUE(prompts.log.empty()) << "no open dialog";
    EXPECT_EQ(frame->doc().display().shownCount, 5);

    frame->flags().readingActive = false;
    frame->RunCommand(cmd::kFileOpenDirect);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].request.filter, QStringLiteral("DataLogger Files (*.Quiver)"));
    EXPECT_EQ(frame->doc().display().shownCount, 12);
    EXPECT_FALSE(frame->documents().zoomResetTimer().isActive())
        << "the framework path has no deferred reset";
}

TEST_F(MainFrameTest, CloseAsksOnlyWithTwoSamplesOrMore) {
    ShowAcquisition(1);
    frame->RequestClose();
    EXPECT_TRUE(prompts.Questions().isEmpty());
    EXPECT_TRUE(frame->closeTimer().isActive());
    EXPECT_EQ(frame->closeTimer().interval(), 10);
}

TEST_F(MainFrameTest, CloseWithTwoSamplesAsksAndYesSaves) {
    ShowAcquisition(2);
    prompts.yesNoAnswers = {true};
    prompts.fileAnswers = {Path(QStringLiteral("last"))};
    frame->RequestClose();
    ASSERT_EQ(prompts.Questions(), QStringList{kCloseQuestion});
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("last.Quiver"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("last.xls"))));
    EXPECT_FALSE(frame->flags().unsavedAcquisition);
    frame->show();
    frame->OnCloseTimer();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(MainFrameTest, CloseWritesTheSettingsFileWhenThereWasNone) {
    ASSERT_FALSE(QFile::exists(SettingsPath()));
    frame->RequestClose();
    const QByteArray text = ReadAll(SettingsPath());
    for (const char* line :
         {"[LOGGERInfo]", "LOGGERINFOR1=200", "[ColorInfo]", "[VIEWInfo]", "VIEW1=1",
          "Y TEMPLOW=-20.00", "Y TEMPHI=20.00", "RTSAMP=2", "RTSAMPPONT=10000"}) {
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    }
}

// The settings values live in one struct that the paint and the dialogs write
// and the close writes out: every paint turns "Mark Points" on, so a file's
// VIEW4=0 becomes VIEW4=1 once the graph has been painted, and only then.
TEST_F(MainFrameTest, ClosingAfterAPaintWritesMarkPointsOn) {
    for (const bool painted : {false, true}) {
        ASSERT_TRUE(WriteAll(SettingsPath(), "[VIEWInfo]\nVIEW4=0\n"));
        CMainFrame other(prompts, clock, *usb, SettingsPath());
        ASSERT_EQ(other.settings().view.markPoints, 0);
        if (painted) {
            other.doc().ReplaceRecord(LiveRecord(10));
            other.resize(800, 600);
            (void)other.view().grab();
        }
        EXPECT_EQ(other.view().viewOptions().markPoints, painted ? 1 : 0);
        other.RequestClose();
        const QByteArray text = ReadAll(SettingsPath());
        EXPECT_TRUE(text.contains(painted ? "VIEW4=1" : "VIEW4=0")) << text.toStdString();
    }
}

TEST_F(MainFrameTest, CloseDuringAReadingStoresItAsThePreviousMeasurement) {
    QFile::remove(PreviousMeasurementPath());
    ShowAcquisition(5);
    frame->flags().readingActive = true;
    frame->RequestClose();
    MeasurementRecord stored;
    EXPECT_EQ(ReadDocument(ReadAll(PreviousMeasurementPath()), stored), DocumentReadStatus::Ok);
    EXPECT_EQ(stored.samples.size(), 5u);
}

TEST_F(MainFrameTest, StopReadingClearsTheFlagAndStoresTheRecord) {
    QFile::remove(PreviousMeasurementPath());
    ShowAcquisition(3);
    frame->flags().readingActive = true;
    frame->RunCommand(cmd::kStopReading);
    EXPECT_FALSE(frame->flags().readingActive);
    EXPECT_TRUE(QFile::exists(PreviousMeasurementPath()));
    EXPECT_FALSE(frame->action(cmd::kStopReading)->isEnabled());
}

// Regression: a store that could not be written was dropped without a word.
TEST_F(MainFrameTest, StoreThatCannotBeWrittenIsToldAtStopReading) {
    QFile::remove(PreviousMeasurementPath());
    ASSERT_TRUE(QDir().mkpath(PreviousMeasurementPath())); // a folder in its place
    ShowAcquisition(3);
    frame->flags().readingActive = true;
    prompts.Clear();
    frame->RunCommand(cmd::kStopReading);
    EXPECT_TRUE(QDir().rmdir(PreviousMeasurementPath()));
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0],
              QStringLiteral("Cannot write %1: Is a directory.").arg(PreviousMeasurementPath()));
    EXPECT_EQ(prompts.log[0].icon, PromptIcon::Warning);
}

TEST_F(MainFrameTest, PreviousMeasurementReplacesTheRecordWithoutAQuestion) {
    QFile::remove(PreviousMeasurementPath());
    frame->RunCommand(cmd::kPreviousMeasurement);
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(frame->doc().display().displayMode, DisplayMode::StartScreen)
        << "no store yet: nothing happens";
    EXPECT_FALSE(frame->documents().zoomResetTimer().isActive());

    CQMDoc other;
    other.ReplaceRecord(LiveRecord(7));
    ASSERT_TRUE(StorePreviousMeasurement(other));
    ShowAcquisition(3);
    frame->RunCommand(cmd::kPreviousMeasurement);
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(frame->doc().display().shownCount, 7);
    EXPECT_TRUE(frame->documents().zoomResetTimer().isActive());
    EXPECT_TRUE(frame->flags().unsavedAcquisition) << "the prompt flags are not touched";
}

// File > Export: its four commands, the visible-range choice kept in the
// settings' own section, the files written and a write that fails.
TEST_F(MainFrameTest, ExportWritesTheVisibleRangeOrAllAndKeepsTheChoice) {
    QMenu* exportMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions()) {
        for (QAction* a : top->menu() ? top->menu()->actions() : QList<QAction*>{}) {
            if (a->menu() != nullptr && a->text() == QStringLiteral("&Export")) {
                exportMenu = a->menu();
            }
        }
    }
    ASSERT_NE(exportMenu, nullptr);
    const std::vector<int> ids{cmd::kExportSamplesCsv, cmd::kExportSpectrumCsv,
                               cmd::kExportGraphSvg, cmd::kExportGraphPng,
                               cmd::kExportAnalysisReport};
    std::vector<int> listed;
    for (QAction* a : exportMenu->actions()) {
        listed.push_back(a->data().toInt());
        EXPECT_FALSE(a->isEnabled()) << "nothing to export on the start screen";
    }
    EXPECT_EQ(listed, ids);

    ShowAcquisition(10);
    frame->doc().SetDisplayMode(DisplayMode::Graph);
    frame->RefreshCommandStates();
    EXPECT_TRUE(frame->action(cmd::kExportSamplesCsv)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::kExportSpectrumCsv)->isEnabled())
        << "every record has an analysis spectrum";

    // The range the axis setup leaves on show: points 4 to 6 (1-based).
    frame->doc().mutableDisplay().firstIndex = 4;
    frame->doc().mutableDisplay().lastIndex = 6;
    prompts.fileAnswers = {Path("visible.csv"), Path("all.csv")};
    prompts.fieldAnswers = {{1, 0}, {0, 0}};
    frame->RunCommand(cmd::kExportSamplesCsv);
    frame->RunCommand(cmd::kExportSamplesCsv);
    ASSERT_EQ(prompts.fieldsShown.size(), 2u);
    EXPECT_EQ(prompts.fieldsShown[0][0].value, 0);
    EXPECT_EQ(prompts.fieldsShown[1][0].value, 1) << "the last choice";
    const QList<QByteArray> visible = ReadAll(Path("visible.csv")).split('\n');
    ASSERT_EQ(visible.size(), 2 + 3 + 1);
    EXPECT_TRUE(visible[2].startsWith("3,2026-03-05T10:11:11.500+00:00,1.5,")) << visible[2].data();
    EXPECT_TRUE(visible[4].startsWith("5,")) << visible[4].data();
    EXPECT_EQ(ReadAll(Path("all.csv")).count('\n'), 2 + 10);

    frame->view().resize(640, 480);
    prompts.fileAnswers = {Path("graph.svg"), Path("graph.png")};
    frame->RunCommand(cmd::kExportGraphSvg);
    frame->RunCommand(cmd::kExportGraphPng);
    EXPECT_TRUE(ReadAll(Path("graph.svg")).contains("<svg"));
    EXPECT_EQ(QImage(Path("graph.png")).size(),
              frame->view().size() * static_cast<int>(frame->view().devicePixelRatioF() + 0.5));

    const QString missing = Path("no/folder/x.csv");
    prompts.fileAnswers = {missing};
    frame->RunCommand(cmd::kExportSamplesCsv);
    EXPECT_FALSE(QFile::exists(missing));
    ASSERT_FALSE(prompts.Messages().isEmpty());
    EXPECT_TRUE(prompts.Messages().back().startsWith("Cannot write"))
        << prompts.Messages().back().toStdString();

    frame->RequestClose();
    EXPECT_TRUE(ReadAll(SettingsPath()).contains("[Export]\nVisibleRange=0"))
        << ReadAll(SettingsPath()).toStdString();
}

} // namespace
} // namespace quiver
