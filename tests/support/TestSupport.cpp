#include "support/TestSupport.h"

#include <QFile>

namespace quiver::test {

QString DataPath(const QString& name) {
    return QStringLiteral(QUIVER_TEST_DATA_DIR) + QLatin1Char('/') + name;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    return file.write(bytes) == bytes.size();
}

} // namespace quiver::test
