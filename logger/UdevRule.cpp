#include "logger/UdevRule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quiver {

QString UdevRulePath() {
    const QString name = QStringLiteral("70-quiverscope-logger.rules");
    const QString folder = QStringLiteral(QUIVER_UDEV_RULES_DIR);
    if (folder.startsWith(QLatin1Char('/'))) {
        return QDir::cleanPath(folder + QLatin1Char('/') + name);
    }
    const QString prefix = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/" QUIVER_PREFIX_FROM_BIN));
    const QString installed =
        QDir::cleanPath(prefix + QLatin1Char('/') + folder + QLatin1Char('/') + name);
    const QString source = QStringLiteral(QUIVER_SOURCE_UDEV_RULE);
    if (!QFileInfo::exists(installed) && QFileInfo::exists(source)) {
        return source;
    }
    return installed;
}

} // namespace quiver
