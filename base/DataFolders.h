#pragma once
// Where the program finds the data files it installs (help.html): relative to
// its executable first, so that an install moved to another prefix and a build
// tree both find their own files, then the folder configured at build time.
#include <QString>
#include <QStringList>

namespace quiver {

// The folders searched, in order, for a program in `executableDir`:
//   executableDir/../share/quiverscope-recorder (the install layout),
//   the data folder configured at build time,
//   executableDir itself.
// Duplicates are left out.
QStringList DataFolders(const QString& executableDir);
// The same for the running program (QCoreApplication::applicationDirPath()).
QStringList DataFolders();

} // namespace quiver
