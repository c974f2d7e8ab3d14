#pragma once
// The file side of Save and Open: the names Save derives from the name chosen
// in its dialog, and writing the document and its text report so that either
// both files are replaced or neither is.
#include "document/DocumentFormat.h"

#include <QByteArray>
#include <QString>

#include <ctime>

namespace quiver {

// The name the save dialog proposes: local time as "%y-%m-%d  %H.%M.%S".
QString SaveInitialName(std::time_t now);

// The chosen path with the extension of its file name (everything from the
// name's last dot) replaced by `extension` (".Quiver", ".xls"); a dot in a
// folder name is left alone, and a name without a dot gets the extension added.
QString WithExtension(const QString& chosenPath, const QString& extension);
inline QString DocumentPathFor(const QString& chosenPath) {
    return WithExtension(chosenPath, QStringLiteral(".Quiver"));
}
inline QString ReportPathFor(const QString& chosenPath) {
    return WithExtension(chosenPath, QStringLiteral(".xls"));
}

// Writes both files (the report streamed by its writer) through temporary files in their folders
// and renames them into place only when both were written completely. On failure nothing is left
// behind, the existing files are unchanged (unless the very last rename fails after the first one
// succeeded) and `error` names the file.
bool SaveFilePair(const QString& documentPath, const QByteArray& document,
                  const QString& reportPath, const FileContentWriter& report, QString* error);
bool SaveFilePair(const QString& documentPath, const QByteArray& document,
                  const QString& reportPath, const QByteArray& report, QString* error);

} // namespace quiver
