#include "base/NativePath.h"

#include "base/MachineText.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace quiver {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t u) {
    return u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF;
}

} // namespace

QString PathFromNative(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            out +=
                QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        out += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
        at += length;
    }
    return out;
}

QString PathFromNative(const QByteArray& bytes) {
    return PathFromNative(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray NativeFromPath(const QString& path) {
    QByteArray out;
    out.reserve(path.size());
    qsizetype from = 0; // the start of the run of ordinary characters
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        if (IsEscapedByte(u)) {
            out += path.mid(from, i - from).toUtf8();
            out += static_cast<char>(u - kEscapeBase);
            from = i + 1;
        }
    }
    out += path.mid(from).toUtf8();
    return out;
}

QString AbsoluteNativePath(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) {
        return QDir::cleanPath(path);
    }
    QByteArray cwd(4096, Qt::Uninitialized);
    while (::getcwd(cwd.data(), static_cast<std::size_t>(cwd.size())) == nullptr) {
        if (errno != ERANGE || cwd.size() > (1 << 20)) {
            return QDir::cleanPath(path); // no working folder to go by
        }
        cwd.resize(cwd.size() * 2);
    }
    cwd.truncate(static_cast<qsizetype>(std::strlen(cwd.constData())));
    return QDir::cleanPath(PathFromNative(cwd) + QLatin1Char('/') + path);
}

QString NativeFolderOf(const QString& path) {
    const QString absolute = AbsoluteNativePath(path);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

QString NativeFileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::string PrintableUtf8(const QString& text) {
    const QByteArray bytes = NativeFromPath(text);
    std::string out;
    AppendBackslashReplaced(
        out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return out;
}

QString PrintableText(const QString& text) {
    for (const QChar c : text) {
        if (IsEscapedByte(c.unicode())) {
            return QString::fromStdString(PrintableUtf8(text));
        }
    }
    return text;
}

} // namespace quiver
