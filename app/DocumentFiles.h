#pragma once
// The file side of Save and Open: the names Save derives from the name chosen
// in its dialog, and writing the document and its text report so that either
// both files are replaced or neither is.
#include "base/AtomicFile.h"

#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>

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

// Writes both files through temporary files in their folders, then renames
// them into place, the document first. Before that rename the old document is
// kept under a hidden name beside it (a hard link, a copy where linking is
// refused); it is removed once the report is in place, and renamed back when
// the report's rename fails, so that the old pair or the new pair is left,
// never a mixture. On failure no temporary or hidden file is left and `error`
// names the file. `beforeReportRename` runs between the two renames (tests
// make the second one fail there).
bool SaveFilePair(const QString& documentPath, const FileWriter& document,
                  const QString& reportPath, const FileWriter& report, QString* error,
                  const std::function<void()>& beforeReportRename = {});

// The hidden copies of an old document that a save pair left beside
// `documentPath` when its program was killed between the two renames (native
// paths). They may be the only copy of that document, so they are never
// removed: the user is told where they are.
QStringList KeptCopiesLeftBeside(const QString& documentPath);

} // namespace quiver
