#include "document/PreviousMeasurement.h"

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"

#include <QFileInfo>

#include <new>

namespace quiver {

bool StorePreviousMeasurement(const CQMDoc& doc) {
    return StorePreviousMeasurementAt(doc, PreviousMeasurementPath());
}

bool StorePreviousMeasurementAt(const CQMDoc& doc, const QString& path) {
    // Nothing shown means nothing to keep: the last good store stays.
    if (doc.display().shownCount <= 0) {
        return false;
    }
    // Written aside and renamed over the old store, so a failed write keeps
    // it; running out of memory for the file's bytes is one more failed write.
    try {
        const QByteArray bytes = WriteDocument(doc.record(), doc.display().shownCount);
        if (bytes.isEmpty() || !EnsureParentDir(path)) {
            return false;
        }
        return WriteFileAtomically(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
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
