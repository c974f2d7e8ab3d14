#include "base/AtomicFile.h"

#include "base/NativePath.h"
#include "base/Temporaries.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiver {

namespace {

// The bytes the system knows the name by (see base/NativePath.h).
QByteArray Encoded(const QString& path) {
    return NativeFromPath(path);
}

// The target of the symbolic link `path`; false when it is none.
bool ReadLink(const QString& path, QString& target) {
    const QByteArray name = Encoded(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return false;
    }
    QByteArray buffer(st.st_size > 0 ? st.st_size + 1 : 4096, Qt::Uninitialized);
    const ssize_t n =
        ::readlink(name.constData(), buffer.data(), static_cast<std::size_t>(buffer.size()));
    if (n < 0 || n >= buffer.size()) {
        return false;
    }
    buffer.truncate(n);
    target = PathFromNative(buffer);
    return true;
}

// `path` with its chain of symbolic links followed; `path` itself when the
// chain does not end (a loop). The links are read through the system calls
// on the name's own bytes; the paths are only joined and cleaned as text.
QString ResolveLinks(const QString& path) {
    QString current = AbsoluteNativePath(path);
    for (int depth = 0; depth < 128; ++depth) {
        QString target;
        if (!ReadLink(current, target)) {
            return current;
        }
        current = target.startsWith(QLatin1Char('/'))
                      ? QDir::cleanPath(target)
                      : QDir::cleanPath(NativeFolderOf(current) + QLatin1Char('/') + target);
    }
    return AbsoluteNativePath(path);
}

} // namespace

void SyncFolder(const QString& folder) {
    const int fd = ::open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray HiddenNameBeside(const QString& path) {
    return OwnedTemporaryName(Encoded(AbsoluteNativePath(path)));
}

DescriptorDevice::DescriptorDevice(int fd) : fd_(fd) {
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 DescriptorDevice::writeData(const char* data, qint64 length) {
    if (error_ != 0) {
        return -1;
    }
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, data + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A regular file never takes 0 bytes of a write without an error.
            error_ = n < 0 ? errno : EIO;
            setErrorString(SystemErrorText(error_));
            return -1;
        }
        done += n;
    }
    return done;
}

QString SystemErrorText(int error) {
    return qt_error_string(error);
}

CAtomicFile::CAtomicFile(const QString& path)
    : shownPath_(AbsoluteNativePath(path)), targetPath_(ResolveLinks(path)) {}

CAtomicFile::~CAtomicFile() {
    RemoveTemporary();
}

QString CAtomicFile::errorText() const {
    if (reason_.isEmpty()) {
        return {};
    }
    return QStringLiteral("Cannot write %1: %2.").arg(PrintableText(shownPath_), reason_);
}

bool CAtomicFile::Fail(int error) {
    systemError_ = error;
    return FailWithReason(SystemErrorText(error));
}

bool CAtomicFile::FailWithReason(const QString& reason) {
    if (reason_.isEmpty()) {
        reason_ = reason;
    }
    RemoveTemporary();
    return false;
}

void CAtomicFile::RemoveTemporary() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.isEmpty()) {
        ::unlink(Encoded(tempPath_).constData());
        tempPath_.clear();
    }
    UnregisterTemporary(slot_);
    slot_ = -1;
    written_ = false;
}

void CAtomicFile::Cancel() {
    RemoveTemporary();
}

bool CAtomicFile::Write(const QByteArray& bytes) {
    return Write([&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); });
}

bool CAtomicFile::Write(const FileWriter& writer) {
    RemoveTemporary();
    const QByteArray target = Encoded(targetPath_);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            return Fail(EISDIR);
        }
        // A device or a FIFO is not replaced by a regular file.
        if (!S_ISREG(existing.st_mode)) {
            return FailWithReason(QStringLiteral("it is not a regular file"));
        }
        if (::access(target.constData(), W_OK) != 0) {
            return Fail(errno);
        }
    }

    // Temporaries that an earlier run left beside this target when it died
    // go first; those of running programs stay.
    SweepStaleTemporaries(target);
    // A hidden name beside the target, so that the rename stays in one file
    // system; created exclusively, with the permissions a new file gets. It is
    // registered at once, so that an interrupt removes it.
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const QByteArray name = OwnedTemporaryName(target);
        // An interrupt between the creation and the registration would leave
        // the file behind: the two go together with the interrupts held back.
        const InterruptsHeld held;
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        const int openError = errno;
        if (fd_ >= 0) {
            tempPath_ = PathFromNative(name);
            slot_ = RegisterTemporary(name, Encoded(shownPath_));
        } else if (openError != EEXIST || attempt == 100) {
            return Fail(openError);
        }
    }
    if (exists) {
        // The umask may have taken bits the old file had.
        ::fchmod(fd_, mode);
    }

    bool produced = false;
    int writeError = 0;
    {
        DescriptorDevice device(fd_);
        try {
            produced = writer(device);
        } catch (const std::bad_alloc&) {
            writeError = ENOMEM;
        }
        if (writeError == 0) {
            writeError = device.error();
        }
    }
    if (writeError != 0) {
        return Fail(writeError);
    }
    if (!produced) {
        return FailWithReason(QStringLiteral("its content could not be produced"));
    }
    // EINVAL: the file system has no way to flush; the data is then as safe as
    // it can be.
    if (::fsync(fd_) != 0 && errno != EINVAL) {
        return Fail(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail(errno);
    }
    written_ = true;
    return true;
}

bool CAtomicFile::Commit() {
    if (!written_) {
        return FailWithReason(QStringLiteral("nothing was written"));
    }
    if (::rename(Encoded(tempPath_).constData(), Encoded(targetPath_).constData()) != 0) {
        return Fail(errno);
    }
    tempPath_.clear();
    UnregisterTemporary(slot_);
    slot_ = -1;
    written_ = false;
    SyncFolder(NativeFolderOf(targetPath_));
    return true;
}

bool WriteFileAtomically(const QString& path, const FileWriter& writer, QString* error) {
    CAtomicFile file(path);
    if (file.Write(writer) && file.Commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = file.errorText();
    }
    return false;
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    CAtomicFile file(path);
    if (file.Write(bytes) && file.Commit()) {
        return true;
    }
    if (error != nullptr) {
        *error = file.errorText();
    }
    return false;
}

} // namespace quiver
