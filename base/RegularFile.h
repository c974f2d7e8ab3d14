#pragma once
// Opening a file that the program reads (a document, the store, the settings
// file) only when it is a regular file. A FIFO without a writer would block the
// open for ever, and a FIFO or a device gives no size, so both are refused at
// once: the name is checked with stat, then opened without blocking
// (O_NONBLOCK) and checked again with fstat on what was opened.
#include <QString>

class QFile;

namespace quiver {

enum class RegularFileOpen {
    Ok,         // `file` is open for reading
    Failed,     // the system refused the open; `reason` holds its text
    NotRegular, // a folder, FIFO, device or socket
};

// Opens `path` (a link to a regular file is followed) into `file` for reading.
RegularFileOpen OpenRegularFile(const QString& path, QFile& file, QString* reason = nullptr);

} // namespace quiver
