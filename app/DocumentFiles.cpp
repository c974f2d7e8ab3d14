#include "app/DocumentFiles.h"

#include "base/TimeFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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

bool OpenAndWrite(QSaveFile& file, const FileContentWriter& writer, QString* error) {
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = QStringLiteral("Cannot save %1: %2.")
                         .arg(Native(file.fileName()), file.errorString());
        }
        return false;
    }
    if (!writer(file)) {
        if (error) {
            *error = QStringLiteral("Cannot save %1: %2.")
                         .arg(Native(file.fileName()), file.errorString());
        }
        file.cancelWriting();
        return false;
    }
    return true;
}

bool Commit(QSaveFile& file, QString* error) {
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("Cannot save %1: %2.")
                         .arg(Native(file.fileName()), file.errorString());
        }
        return false;
    }
    return true;
}

} // namespace

bool SaveFilePair(const QString& documentPath, const QByteArray& document,
                  const QString& reportPath, const QByteArray& report, QString* error) {
    return SaveFilePair(
        documentPath, document, reportPath,
        [&report](QIODevice& out) { return out.write(report) == report.size(); }, error);
}

bool SaveFilePair(const QString& documentPath, const QByteArray& document,
                  const QString& reportPath, const FileContentWriter& report, QString* error) {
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
    QSaveFile documentFile(documentPath);
    QSaveFile reportFile(reportPath);
    // QSaveFile writes beside the target and renames; without the direct-write
    // fallback a folder that forbids new files fails instead of writing in place.
    documentFile.setDirectWriteFallback(false);
    reportFile.setDirectWriteFallback(false);
    if (!OpenAndWrite(reportFile, report, error)) {
        return false;
    }
    // A save file that is not committed removes its temporary file when it goes.
    const auto documentWriter = [&document](QIODevice& out) {
        return out.write(document) == document.size();
    };
    if (!OpenAndWrite(documentFile, documentWriter, error) || !Commit(documentFile, error)) {
        reportFile.cancelWriting();
        return false;
    }
    return Commit(reportFile, error);
}

} // namespace quiver
