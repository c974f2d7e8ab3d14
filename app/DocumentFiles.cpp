#include "app/DocumentFiles.h"

#include "base/AtomicFile.h"
#include "base/TimeFormat.h"

#include <QDir>
#include <QFileInfo>

namespace quiver {

QString SaveInitialName(std::time_t now) {
    return QString::fromStdString(FormatLocalTime(now, "%y-%m-%d  %H.%M.%S"));
}

QString WithExtension(const QString& chosenPath, const QString& extension) {
    const qsizetype slash = chosenPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosenPath.lastIndexOf(QLatin1Char('.'));
    if (dot > slash) {
        return chosenPath.left(dot) + extension;
    }
    return chosenPath + extension;
}

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

bool Failed(const CAtomicFile& file, QString* error) {
    if (error) {
        *error = file.errorText();
    }
    return false;
}

} // namespace

bool SaveFilePair(const QString& documentPath, const QByteArray& document,
                  const QString& reportPath, const QByteArray& report, QString* error) {
    // A folder in a file's place would only fail at the last rename, after the
    // other file was replaced; it is refused before anything is written.
    for (const QString& path : {documentPath, reportPath}) {
        if (QFileInfo(path).isDir()) {
            if (error) {
                *error = QStringLiteral("Cannot save %1: a folder of that name is in the way.")
                             .arg(Native(path));
            }
            return false;
        }
    }
    CAtomicFile documentFile(documentPath);
    CAtomicFile reportFile(reportPath);
    if (!reportFile.Write(report)) {
        return Failed(reportFile, error);
    }
    // A file that is not committed removes its temporary file when it goes.
    if (!documentFile.Write(document) || !documentFile.Commit()) {
        return Failed(documentFile, error);
    }
    if (!reportFile.Commit()) {
        return Failed(reportFile, error);
    }
    return true;
}

} // namespace quiver
