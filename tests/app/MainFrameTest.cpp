#include "app/MainFrame.h"
#include "app/AcquisitionWindows.h"
#include "app/CommandIds.h"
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
#include "logger/LinkThread.h"
#include "logger/LoggerLink.h"
#include "logger/SimulatedLogger.h"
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

const QString kSaveQuestion =
    QStringLiteral("Do you want to save the existing graph data before continuing?");
const QString kCloseQuestion = QStringLiteral("Do you want to save the data before closing?");

// A real-time record of `n` samples read at 500 ms, started 5 March 2026 10:11:10.
MeasurementRecord LiveRecord(int n) {
    std::vector<Sample> samples;
    for (int i = 0; i < n; ++i) {
        const double v = (i % 7) / 100.0;
        samples.push_back({v, -v, 1.0, 1.0 + v});
    }
    MeasurementRecord r = test::MakeRecord(500, {2026, 3, 5, 10, 11, 10}, std::move(samples));
    r.isRealTime = 1;
    return r;
}

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_TRUE(dir.isValid());
        usb = MakeUsbBackend(BackendOptions{true, {}, {}, {}, {}});
        ASSERT_NE(usb, nullptr);
        frame = std::make_unique<CMainFrame>(prompts, clock, *usb, SettingsPath());
        // No dialog may block a test.
        frame->acquisition().SetModalRunner([](QDialog&) {});
        frame->resize(1000, 700);
    }

    QString SettingsPath() const { return dir.filePath(QStringLiteral("QUIVERSCOPERECORDER.ini")); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Shows a record as an acquisition leaves it: unsaved, prompts armed.
    void ShowAcquisition(int n) {
        frame->doc().ReplaceRecord(LiveRecord(n));
        frame->flags().unsavedAcquisition = true;
        frame->flags().openPromptArmed = true;
        frame->flags().downloadPromptArmed = true;
        frame->RefreshCommandStates();
    }

    QTemporaryDir dir;
    ScriptedPrompts prompts;
    FixedClock clock{1747577229}; // 18 May 2025 14:07:09 UTC
    std::unique_ptr<IUsbBackend> usb;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, StatusBarSaysWhenTheLoggerMayNotBeOpened) {
    auto* label = frame->findChild<QLabel*>(QStringLiteral("accessDenied"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isHidden());
    auto& sim = static_cast<CSimulatedLogger&>(*usb);
    CLoggerLink poll(*usb, prompts, clock);
    sim.faults().denied = true;
    EXPECT_FALSE(poll.ProbeLogger());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "Logger found, but access is denied: install the udev rule (see "
                             "Help) or run from the desktop session");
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
    CLinkThread linkThread;
    CRunDlg run(*usb, prompts, clock, linkThread);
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

    prompts.fileAnswers = {Path(QStringLiteral("full.Quiver"))};
    frame->RunCommand(cmd::kSave);
    EXPECT_EQ(saved(QStringLiteral("full.Quiver")).readings, record.readings);

    keep->trigger(); // the Window menu's item, unchecked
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
    EXPECT_TRUE(frame->doc().display().summaryVisible) << "disabled on the start screen";
    ShowAcquisition(4);
    frame->RunCommand(cmd::kToggleSummary);
    EXPECT_FALSE(frame->doc().display().summaryVisible);
    EXPECT_EQ(frame->doc().display().summaryHeight, 0);
    EXPECT_FALSE(frame->action(cmd::kToggleSummary)->isChecked());
    frame->RunCommand(cmd::kToggleSummary);
    EXPECT_TRUE(frame->doc().display().summaryVisible);
    EXPECT_EQ(frame->doc().display().summaryHeight, frame->doc().display().summaryHeightDefault);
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
                                  QStringLiteral("-"), QStringLiteral("&Analysis..."),
                                  QStringLiteral("&Keep Full-Resolution Readings in Documents")}));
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
    EXPECT_EQ(frame->doc().display().summaryHeight, 0);
    frame->RunCommand(cmd::kTimeDomain);
    EXPECT_FALSE(frame->doc().display().frequencyView);
    EXPECT_EQ(frame->doc().display().summaryHeightDefault, 155);
}

} // namespace
} // namespace quiver

namespace quiver {
namespace {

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
                               cmd::kExportGraphSvg, cmd::kExportGraphPng};
    std::vector<int> listed;
    for (QAction* a : exportMenu->actions()) {
        listed.push_back(a->data().toInt());
        EXPECT_FALSE(a->isEnabled()) << "nothing to export on the start screen";
    }
    EXPECT_EQ(listed, ids);

    ShowAcquisition(10);
    frame->doc().display().displayMode = DisplayMode::Graph;
    frame->RefreshCommandStates();
    EXPECT_TRUE(frame->action(cmd::kExportSamplesCsv)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::kExportSpectrumCsv)->isEnabled()) << "not a spectral record";

    // The range a zoom leaves on show: points 4 to 6 (1-based).
    frame->doc().display().firstIndex = 4;
    frame->doc().display().lastIndex = 6;
    prompts.fileAnswers = {Path("visible.csv"), Path("all.csv")};
    prompts.optionAnswers = {true, false};
    frame->RunCommand(cmd::kExportSamplesCsv);
    frame->RunCommand(cmd::kExportSamplesCsv);
    EXPECT_EQ(prompts.optionsShown, (std::vector<bool>{false, true})) << "the last choice";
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
