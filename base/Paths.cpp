#include "base/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace quiver {

namespace {

QString XdgDir(const char* variable, const char* fallbackUnderHome) {
    QString base = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
    }
    return base + QStringLiteral("/QuiverscopeRecorder");
}

} // namespace

QString ConfigDir() {
    return XdgDir("XDG_CONFIG_HOME", ".config");
}

QString DataDir() {
    return XdgDir("XDG_DATA_HOME", ".local/share");
}

QString SettingsFilePath() {
    return ConfigDir() + QStringLiteral("/QUIVERSCOPERECORDER.ini");
}

QString PreviousMeasurementPath() {
    return DataDir() + QStringLiteral("/PreMeasure.Quiver");
}

bool EnsureParentDir(const QString& filePath) {
    return QDir().mkpath(QFileInfo(filePath).absolutePath());
}

} // namespace quiver
