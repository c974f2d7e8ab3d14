#include "app/LoggerApp.h"

#include "app/DocumentCommands.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "base/Temporaries.h"
#include "base/Version.h"
#include "logger/BackendFactory.h"
#include "logger/SimulatedLogger.h"
#include "ui/common/QtPrompts.h"
#include "ui/frame/HelpWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>

namespace quiver {

namespace {

void SetUpParser(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Quiverscope Recorder: set up, download, read and study the three-axis "
                       "vibration data logger."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(
        QCommandLineOption(QStringLiteral("simulate"),
                           QStringLiteral("Use the simulated logger instead of a logger on USB.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-state"),
        QStringLiteral("Keep the simulated logger's setup and capture count in FILE."),
        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-fault"),
        QStringLiteral("Faults of the simulated logger, as the command-line tool takes them."),
        QStringLiteral("SPEC")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-latency"),
        QStringLiteral("real: the simulated logger takes a USB bus's time; instant (default)."),
        QStringLiteral("real")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-seed"),
        QStringLiteral("The seed of the simulated logger's noise and bursts (default 1)."),
        QStringLiteral("N")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-memory"),
        QStringLiteral("The samples the simulated logger's memory holds (default 600, at most "
                       "2752470; 1834980 in Motion Detection)."),
        QStringLiteral("N")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("sim-events"),
        QStringLiteral("The free-fall events the simulated logger's memory holds (default 3)."),
        QStringLiteral("E")));
    QCommandLineOption helpPath(QStringLiteral("help-path"),
                                QStringLiteral("Print the path of the help file and exit."));
    helpPath.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(helpPath);
    parser.addPositionalArgument(QStringLiteral("DOCUMENT"),
                                 QStringLiteral("A .Quiver document to open."),
                                 QStringLiteral("[DOCUMENT]"));
}

void SetIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("quiverscope-recorder"));
    QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
}

} // namespace

bool IsInfoRequest(const QStringList& arguments) {
    static const QStringList requests = {
        QStringLiteral("-h"), QStringLiteral("--help"),    QStringLiteral("--help-all"),
        QStringLiteral("-v"), QStringLiteral("--version"), QStringLiteral("--help-path"),
    };
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QLatin1String("--")) {
            break;
        }
        if (requests.contains(argument)) {
            return true;
        }
    }
    return false;
}

int AnswerInfoRequest(const QStringList& arguments) {
    SetIdentity();
    QCommandLineParser parser;
    SetUpParser(parser);
    parser.process(arguments); // --help, --help-all, --version and errors print and exit
    const QStringList folders = HelpFolders();
    const QString path = FindHelpFile(folders);
    if (path.isEmpty()) {
        std::fprintf(stderr, "quiverscope-recorder: the help file help.html is not in %s.\n",
                     qPrintable(folders.join(QStringLiteral(" or "))));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}

AppOptions ParseAppArguments(const QStringList& arguments) {
    AppOptions options;
    QCommandLineParser parser;
    SetUpParser(parser);
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
        parser.isSet(QStringLiteral("version")) || parser.isSet(QStringLiteral("help-path"))) {
        options.exitNow = true;
        return options;
    }
    options.simulate = parser.isSet(QStringLiteral("simulate"));
    options.simStateFile = parser.value(QStringLiteral("sim-state"));
    options.simFaults = parser.value(QStringLiteral("sim-fault"));
    options.simLatency = parser.value(QStringLiteral("sim-latency"));
    options.simSeed = parser.value(QStringLiteral("sim-seed"));
    options.simMemory = parser.value(QStringLiteral("sim-memory"));
    options.simEvents = parser.value(QStringLiteral("sim-events"));
    for (const char* name :
         {"sim-state", "sim-fault", "sim-latency", "sim-seed", "sim-memory", "sim-events"}) {
        if (!options.simulate && parser.isSet(QString::fromLatin1(name))) {
            options.error = QStringLiteral("--%1 needs --simulate").arg(QString::fromLatin1(name));
            return options;
        }
    }
    if (options.simulate) {
        // A fault list or a latency the simulated logger cannot take is a command
        // line error, told before any window opens.
        BackendOptions check;
        check.simulate = true;
        check.simFaults = options.simFaults;
        check.simLatency = options.simLatency;
        check.simSeed = options.simSeed;
        check.simMemory = options.simMemory;
        check.simEvents = options.simEvents;
        SimFaults faults;
        SimOptions sim;
        QString error;
        if (!ParseSimFaults(check.simFaults, faults, error) ||
            !ParseSimOptions(check, sim, error)) {
            options.error = error;
            return options;
        }
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        options.error = QStringLiteral("Only one document can be opened at a time.");
        return options;
    }
    if (!positional.isEmpty()) {
        options.document = positional.front();
    }
    return options;
}

CLoggerApp::CLoggerApp() = default;
CLoggerApp::~CLoggerApp() {
    // The frame uses the backend, the prompts and the clock until it is gone.
    frame_.reset();
}

void CLoggerApp::SetLook(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    app.setPalette(QApplication::style()->standardPalette());
}

int CLoggerApp::Run(QApplication& app, QStringList arguments) {
    SetIdentity();
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quiverscope.Recorder"));
    SetLook(app);

    if (arguments.isEmpty()) {
        arguments = QCoreApplication::arguments();
    }
    if (IsInfoRequest(arguments)) {
        return AnswerInfoRequest(arguments);
    }
    const AppOptions options = ParseAppArguments(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "quiverscope-recorder: %s\n", qPrintable(options.error));
        return 2;
    }

    // SIGTERM or Ctrl+C during a save or an export removes its temporary file
    // and keeps the old one; temporaries that a killed run left in the store's
    // folder go now (those of a running copy of the program stay).
    InstallInterruptCleanup("quiverscope-recorder");
    SweepStaleTemporaries(QFile::encodeName(DataDir()), true);

    prompts_ = std::make_unique<QtPrompts>();
    clock_ = std::make_unique<SystemClock>();

    BackendOptions backend;
    backend.simulate = options.simulate;
    if (options.simulate) {
        // The simulated logger keeps its setup between runs, as a logger would.
        backend.simStateFile =
            !options.simStateFile.isEmpty()
                ? options.simStateFile
                : QDir(DataDir()).filePath(QStringLiteral("SimulatedLogger.state"));
        EnsureParentDir(backend.simStateFile);
        backend.simFaults = options.simFaults;
        backend.simLatency = options.simLatency;
        backend.simSeed = options.simSeed;
        backend.simMemory = options.simMemory;
        backend.simEvents = options.simEvents;
    }
    QString backendError;
    usb_ = MakeUsbBackend(backend, &backendError);
    if (!usb_) {
        usb_ = MakeStandInBackend();
    }

    frame_ = std::make_unique<CMainFrame>(*prompts_, *clock_, *usb_, SettingsFilePath());
    prompts_->SetOwner(frame_.get());
    // Without a window manager a maximize request does nothing; the frame then
    // starts at the size of the screen's available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame_->setGeometry(screen->availableGeometry());
    }
    frame_->showMaximized();
    if (!backendError.isEmpty()) {
        prompts_->ShowMessage(QStringLiteral("The USB link cannot be used (%1). No logger can be "
                                             "reached; start the program with --simulate to try "
                                             "it with the simulated logger.")
                                  .arg(backendError),
                              PromptIcon::Warning);
    }
    // A document that cannot be read gets its message and the start screen stays.
    if (!options.document.isEmpty()) {
        frame_->documents().OpenDocumentDirect(options.document);
    }
    return QApplication::exec();
}

} // namespace quiver
