#include "base/DataFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace quiver {

QStringList DataFolders(const QString& executableDir) {
    const QStringList candidates = {
        QDir::cleanPath(executableDir + QLatin1Char('/') +
                        QStringLiteral(QUIVER_DATA_DIR_FROM_BIN)),
        QDir::cleanPath(QStringLiteral(QUIVER_DATA_DIR)),
        QDir::cleanPath(executableDir),
    };
    QStringList folders;
    for (const QString& folder : candidates) {
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

QStringList DataFolders() {
    return DataFolders(QCoreApplication::applicationDirPath());
}

} // namespace quiver
