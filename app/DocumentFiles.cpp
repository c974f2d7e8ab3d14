#include "app/DocumentFiles.h"

#include "base/AtomicFile.h"
#include "base/NativePath.h"
#include "base/Temporaries.h"
#include "base/TimeFormat.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A path for a message: undecodable bytes of the name as \xNN.
QString Native(const QString& path) {
    return PrintableText(QDir::toNativeSeparators(path));
}

bool Failed(const CAtomicFile& file, QString* error) {
    if (error) {
        *error = file.errorText();
    }
    return false;
}

bool Failed(const QString& path, int systemError, QString* error) {
    if (error) {
        *error = QStringLiteral("Cannot write %1: %2.")
                     .arg(AbsoluteNativePath(path), SystemErrorText(systemError));
    }
    return false;
}

// Copies `from` into the new file `fd`, checking every read and write; the
// errno of the first failure, 0 on success.
int CopyInto(const QByteArray& from, int fd) {
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    int failure = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            failure = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && failure == 0;) {
            const ssize_t n =
                ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            failure = n < 0 ? errno : n == 0 ? EIO : 0;
            done += n > 0 ? n : 0;
        }
        if (failure != 0) {
            break;
        }
    }
    if (failure == 0 && ::fsync(fd) != 0 && errno != EINVAL) {
        failure = errno;
    }
    ::close(in);
    return failure;
}

// The old document under a hidden name beside it, for as long as the pair is
// renamed into place.
class OldDocumentKeeper {
public:
    ~OldDocumentKeeper() { Remove(); }

    // Keeps `path` (an existing regular file); the errno of the failure, 0 on
    // success.
    int Keep(const QString& path) {
        const QByteArray target = NativeFromPath(path);
        for (int attempt = 0; attempt <= 100; ++attempt) {
            const QByteArray name = OwnedTemporaryName(target, TemporaryKind::KeptCopy);
            if (::link(target.constData(), name.constData()) == 0) {
                kept_ = name;
                return 0;
            }
            if (errno == EEXIST) {
                continue;
            }
            // Linking refused (a file system without hard links, a link
            // limit, a protected file): a copy does the same.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return errno;
            }
            kept_ = name;
            int failure = CopyInto(target, fd);
            if (::close(fd) != 0 && failure == 0 && errno != EINTR) {
                failure = errno;
            }
            if (failure != 0) {
                Remove();
            }
            return failure;
        }
        return EEXIST;
    }

    // Puts the kept document back at `path`; false (the hidden file left, for
    // the user to find) when even that fails.
    bool RenameBack(const QString& path) {
        if (kept_.isEmpty()) {
            return true;
        }
        if (::rename(kept_.constData(), NativeFromPath(path).constData()) != 0) {
            kept_.clear();
            return false;
        }
        kept_.clear();
        SyncFolder(NativeFolderOf(path));
        return true;
    }

    void Remove() {
        if (!kept_.isEmpty()) {
            ::unlink(kept_.constData());
            kept_.clear();
        }
    }

    QString keptPath() const { return PathFromNative(kept_); }

private:
    QByteArray kept_;
};

} // namespace

bool SaveFilePair(const QString& documentPath, const FileWriter& document,
                  const QString& reportPath, const FileWriter& report, QString* error,
                  const std::function<void()>& beforeReportRename) {
    // A folder in a file's place would only fail at the last rename, after the
    // other file was replaced; it is refused before anything is written.
    for (const QString& path : {documentPath, reportPath}) {
        struct stat st {};
        if (::stat(NativeFromPath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (error) {
                *error = QStringLiteral("Cannot save %1: a folder of that name is in the way.")
                             .arg(Native(path));
            }
            return false;
        }
    }
    // A file that is not committed removes its temporary file when it goes.
    CAtomicFile documentFile(documentPath);
    CAtomicFile reportFile(reportPath);
    if (!reportFile.Write(report)) {
        return Failed(reportFile, error);
    }
    if (!documentFile.Write(document)) {
        return Failed(documentFile, error);
    }

    const QString documentTarget = documentFile.targetPath();
    struct stat old {};
    const bool hadDocument = ::stat(NativeFromPath(documentTarget).constData(), &old) == 0;
    OldDocumentKeeper keeper;
    if (hadDocument) {
        if (const int failure = keeper.Keep(documentTarget); failure != 0) {
            return Failed(documentPath, failure, error);
        }
    }
    if (!documentFile.Commit()) {
        return Failed(documentFile, error);
    }
    if (beforeReportRename) {
        beforeReportRename();
    }
    if (reportFile.Commit()) {
        return true;
    }
    // The new document goes again: the old one back in its place, or none
    // where there was none.
    Failed(reportFile, error);
    if (!hadDocument) {
        ::unlink(NativeFromPath(documentTarget).constData());
    } else {
        const QString kept = keeper.keptPath();
        if (!keeper.RenameBack(documentTarget) && error) {
            *error += QStringLiteral(" The old document is kept as %1.").arg(Native(kept));
        }
    }
    return false;
}

QStringList KeptCopiesLeftBeside(const QString& documentPath) {
    QStringList paths;
    for (const QByteArray& path :
         SweepStaleTemporaries(QFile::encodeName(QFileInfo(documentPath).absoluteFilePath()))) {
        paths.append(Native(QFile::decodeName(path)));
    }
    return paths;
}

} // namespace quiver
