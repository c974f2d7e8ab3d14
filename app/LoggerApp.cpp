#include "app/LoggerApp.h"

#include "app/DocumentCommands.h"
#include "app/MainFrame.h"
#include "base/Clock.h"
#include "base/Paths.h"
#include "logger/BackendFactory.h"
#include "ui/common/QtPrompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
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
    parser.addPositionalArgument(QStringLiteral("DOCUMENT"),
                                 QStringLiteral("A .Quiver document to open."),
                                 QStringLiteral("[DOCUMENT]"));
}

} // namespace

AppOptions ParseAppArguments(const QStringList& arguments) {
    AppOptions options;
    QCommandLineParser parser;
    SetUpParser(parser);
    if (!parser.parse(arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
        options.exitNow = true;
        return options;
    }
    options.simulate = parser.isSet(QStringLiteral("simulate"));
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

int CLoggerApp::Run(QApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("quiverscope-recorder"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.7"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quiverscope-recorder"));
    SetLook(app);

    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")) ||
        arguments.contains(QStringLiteral("--version")) ||
        arguments.contains(QStringLiteral("-v"))) {
        QCommandLineParser parser;
        SetUpParser(parser);
        parser.process(arguments); // prints and exits
    }
    const AppOptions options = ParseAppArguments(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "quiverscope-recorder: %s\n", qPrintable(options.error));
        return 2;
    }

    prompts_ = std::make_unique<QtPrompts>();
    clock_ = std::make_unique<SystemClock>();

    BackendOptions backend;
    backend.simulate = options.simulate;
    if (options.simulate) {
        // The simulated logger keeps its setup between runs, as a logger would.
        backend.simStateFile = QDir(DataDir()).filePath(QStringLiteral("SimulatedLogger.state"));
        EnsureParentDir(backend.simStateFile);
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
