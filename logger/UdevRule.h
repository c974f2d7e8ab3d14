#pragma once
// Where the logger's udev rule is, for the sentence shown when a logger may not
// be opened.
#include <QString>

namespace quiver {

// The absolute path of the logger's udev rule: the installed one, found from
// the executable's folder and the install layout (so a moved prefix is
// followed), or the source tree's res/ file when the program runs from its
// build tree and no rule is installed beside it.
QString UdevRulePath();

} // namespace quiver
