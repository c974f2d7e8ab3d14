#include "document/PreviousMeasurement.h"

#include "base/Paths.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"

#include <QFileInfo>

namespace quiver {

bool StorePreviousMeasurement(const CQMDoc& doc) {
    return StorePreviousMeasurementAt(doc, PreviousMeasurementPath());
}

bool StorePreviousMeasurementAt(const CQMDoc& doc, const QString& path) {
    // Nothing shown means nothing to keep: the last good store stays.
    if (doc.display().shownCount <= 0) {
        return false;
    }
    const QByteArray bytes = WriteDocument(doc.record(), doc.display().shownCount);
    if (bytes.isEmpty() || !EnsureParentDir(path)) {
        return false;
    }
    // Written aside and renamed over the old store, so a failed write keeps it.
    return SaveFileAtomically(path, bytes);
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
