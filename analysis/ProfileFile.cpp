#include "analysis/ProfileFile.h"

#include "base/NativePath.h"
#include "base/RegularFile.h"

#include <QFile>

namespace quiver {

namespace {
constexpr qint64 kMaxProfileBytes = 1 << 20;
} // namespace

bool LoadProfileFile(const QString& path, TransportProfile& out, QString& error) {
    QFile file;
    QString reason;
    switch (OpenRegularFile(path, file, &reason)) {
    case RegularFileOpen::Ok:
        break;
    case RegularFileOpen::Failed:
        error =
            QStringLiteral("The profile %1 cannot be opened: %2.").arg(PrintableText(path), reason);
        return false;
    case RegularFileOpen::NotRegular:
        error = QStringLiteral("The profile %1 is not a regular file.").arg(PrintableText(path));
        return false;
    }
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (bytes.size() > kMaxProfileBytes) {
        error = QStringLiteral("The profile %1 is larger than 1 MiB.").arg(PrintableText(path));
        return false;
    }
    std::string why;
    if (!ParseProfileCsv(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), out,
            why)) {
        error = QStringLiteral("The profile %1 cannot be read: %2.")
                    .arg(PrintableText(path), QString::fromStdString(why));
        return false;
    }
    const QString name = NativeFileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    out.name = PrintableUtf8(dot > 0 ? name.left(dot) : name);
    return true;
}

} // namespace quiver
