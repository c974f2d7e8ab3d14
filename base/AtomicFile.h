#pragma once
// Every file the program writes goes through CAtomicFile: the content is
// written into a temporary file beside the target, every write is checked, the
// file is flushed to the disk and closed, and only then renamed over the
// target. On any failure the old file stays as it was, the temporary file is
// removed, and the message gives the system's reason for the first step that
// failed ("No space left on device"), kept from its errno.
//
// QSaveFile is not used: its buffered writes can fail in the last flush
// without commit() noticing, and after a failure its errorString() no longer
// holds the system's reason.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace quiver {

// Streams a file's content into `out` (the temporary file, open for writing,
// unbuffered: each write reaches the system at once). False when the writer
// fails on its own; a failed write of the device is seen without it.
using FileWriter = std::function<bool(QIODevice& out)>;

class CAtomicFile {
public:
    // `path` names the file to replace or create. A symbolic link is followed,
    // so that the link stays and its target is replaced.
    explicit CAtomicFile(const QString& path);
    // Removes the temporary file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file, runs `writer` on it, flushes it to the disk
    // and closes it. An allocation failure inside the writer counts as a failed
    // write. False on any failure; the temporary file is then removed.
    bool Write(const FileWriter& writer);
    bool Write(const QByteArray& bytes);
    // Renames the written temporary file over the target; false (temporary
    // file removed) when the rename fails or nothing was written.
    bool Commit();
    // Removes the temporary file; the target is left as it is.
    void Cancel();

    // The system's error number of the first step that failed; 0 when nothing
    // failed or the writer failed on its own.
    int systemError() const { return systemError_; }
    // "Cannot write /absolute/path: <reason>." after a failure; empty before.
    QString errorText() const;
    // The file replaced: the path given, absolute, with its links resolved.
    const QString& targetPath() const { return targetPath_; }

private:
    bool Fail(int error);
    bool FailWithReason(const QString& reason);
    void RemoveTemporary();

    QString shownPath_;  // the path as given, made absolute, for messages
    QString targetPath_; // the file replaced: `path` with its links resolved
    QString tempPath_;   // empty while there is no temporary file
    int fd_ = -1;        // the open temporary file while writing
    int slot_ = -1;      // its entry in the table of temporaries (base/Temporaries.h)
    bool written_ = false;
    int systemError_ = 0;
    QString reason_;
};

// An open file descriptor as a device: every write goes to the system at
// once, in full or not at all, and the first failure is kept; later writes
// then fail at once, so that a writer stops early. The temporary files of
// CAtomicFile and the command-line tool's standard output are written so.
class DescriptorDevice final : public QIODevice {
public:
    explicit DescriptorDevice(int fd);
    bool isSequential() const override { return true; }
    // The system's error number of the first failed write; 0 while none.
    int error() const { return error_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    int fd_;
    int error_ = 0;
};

// Writes `path` in one go through CAtomicFile. False with CAtomicFile's
// errorText() in `error` on failure; the old file is then unchanged.
bool WriteFileAtomically(const QString& path, const FileWriter& writer, QString* error = nullptr);
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A fresh hidden name of this process's in the folder of `path`, as
// base/Temporaries.h names them. Callers create it exclusively and try another
// name when it exists.
QByteArray HiddenNameBeside(const QString& path);

// Flushes a folder's entries, so that a rename in it survives a power cut.
void SyncFolder(const QString& folder);

// The system's text for an error number ("No space left on device").
QString SystemErrorText(int error);

} // namespace quiver
