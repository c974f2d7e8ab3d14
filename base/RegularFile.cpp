#include "base/RegularFile.h"

#include "base/NativePath.h"

#include "base/AtomicFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiver {

namespace {

RegularFileOpen Refuse(RegularFileOpen result, int error, QString* reason) {
    if (reason != nullptr) {
        *reason = result == RegularFileOpen::NotRegular ? QStringLiteral("not a regular file")
                                                        : SystemErrorText(error);
    }
    return result;
}

} // namespace

RegularFileOpen OpenRegularFile(const QString& path, QFile& file, QString* reason) {
    const QByteArray name = NativeFromPath(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        return Refuse(RegularFileOpen::Failed, errno, reason);
    }
    if (!S_ISREG(st.st_mode)) {
        return Refuse(RegularFileOpen::NotRegular, 0, reason);
    }
    // The name may have been replaced since the stat: what is opened counts.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Refuse(RegularFileOpen::Failed, errno, reason);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        return Refuse(S_ISREG(st.st_mode) ? RegularFileOpen::Failed : RegularFileOpen::NotRegular,
                      error, reason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason != nullptr) {
            *reason = file.errorString();
        }
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Ok;
}

} // namespace quiver
