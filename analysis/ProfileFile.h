#pragma once
// Reading a transport profile's CSV file (see ParseProfileCsv): the file is
// opened only when it is a regular file, and read whole (a profile is a few
// lines; more than 1 MiB is refused).
#include "analysis/Standards.h"

#include <QString>

namespace quiver {

// False with a sentence naming the file in `error`. The profile's name is
// the file's base name.
bool LoadProfileFile(const QString& path, TransportProfile& out, QString& error);

} // namespace quiver
