// quiverscope-recorder [--simulate] [DOCUMENT]
#include "app/LoggerApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    quiver::CLoggerApp loggerApp;
    return loggerApp.Run(app);
}
