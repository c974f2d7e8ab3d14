#include "analysis/ProfileFile.h"

#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>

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
        error = QStringLiteral("The profile %1 cannot be opened: %2.").arg(path, reason);
        return false;
    case RegularFileOpen::NotRegular:
        error = QStringLiteral("The profile %1 is not a regular file.").arg(path);
        return false;
    }
    const QByteArray bytes = file.read(kMaxProfileBytes + 1);
    if (bytes.size() > kMaxProfileBytes) {
        error = QStringLiteral("The profile %1 is larger than 1 MiB.").arg(path);
        return false;
    }
    std::string why;
    if (!ParseProfileCsv(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), out,
            why)) {
        error = QStringLiteral("The profile %1 cannot be read: %2.")
                    .arg(path, QString::fromStdString(why));
        return false;
    }
    out.name = QFileInfo(path).completeBaseName().toStdString();
    return true;
}

} // namespace quiver
