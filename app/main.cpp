// quiverscope-recorder [--simulate] [DOCUMENT]
#include "app/LoggerApp.h"
#include "base/NativePath.h"

#include <QApplication>

int main(int argc, char** argv) {
    // --help, --version and the like print and end: they need no display, and
    // the offscreen platform still lets --help-all list the window options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    if (quiver::IsInfoRequest(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication info(argc, argv);
        return quiver::AnswerInfoRequest(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    // The arguments Qt left (it takes out its own options), each file name
    // kept with its bytes even when they are not UTF-8.
    QStringList kept;
    for (int i = 0; i < argc; ++i) {
        kept.append(quiver::PathFromNative(QByteArray(argv[i])));
    }
    quiver::CLoggerApp loggerApp;
    return loggerApp.Run(app, kept);
}
