#include "document/PreviousMeasurement.h"

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "base/Prompts.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"

#include <QFileInfo>

#include <new>

namespace quiver {

bool StorePreviousMeasurement(const CQMDoc& doc, QString* error) {
    return StorePreviousMeasurementAt(doc, PreviousMeasurementPath(), error);
}

bool StorePreviousMeasurementAt(const CQMDoc& doc, const QString& path, QString* error) {
    // Nothing shown means nothing to keep: the last good store stays.
    if (doc.display().shownCount <= 0) {
        return false;
    }
    // Written aside and renamed over the old store, so a failed write keeps
    // it; running out of memory for the file's bytes is one more failed write.
    const QString shown = QFileInfo(path).absoluteFilePath();
    try {
        const QByteArray bytes = WriteDocument(doc.record(), doc.display().shownCount);
        if (bytes.isEmpty()) {
            return false;
        }
        if (!EnsureParentDir(path)) {
            if (error) {
                *error =
                    QStringLiteral("Cannot write %1: its folder cannot be created.").arg(shown);
            }
            return false;
        }
        return WriteFileAtomically(path, bytes, error);
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = QStringLiteral("Cannot write %1: there is not enough memory.").arg(shown);
        }
        return false;
    }
}

void StorePreviousMeasurementOrWarn(const CQMDoc& doc, IPrompts& prompts) {
    QString error;
    if (!StorePreviousMeasurement(doc, &error) && !error.isEmpty()) {
        prompts.ShowMessage(error, PromptIcon::Warning);
    }
}

bool LoadPreviousMeasurement(CQMDoc& doc, IPrompts& prompts) {
    return LoadPreviousMeasurementAt(doc, prompts, PreviousMeasurementPath());
}

bool LoadPreviousMeasurementAt(CQMDoc& doc, IPrompts& prompts, const QString& path) {
    if (!QFileInfo::exists(path)) {
        return false;
    }
    return LoadDocumentFile(path, doc, prompts) == DocumentReadStatus::Ok;
}

} // namespace quiver
