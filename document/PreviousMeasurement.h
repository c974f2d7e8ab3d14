#pragma once
// The previous-measurement store: a copy of the most recent acquisition in
// PreMeasure.Quiver (the document format), so that "Previous Measurement" brings
// it back, also after a restart. The store is written to a temporary file and
// renamed over the old one, and a record with nothing to show never replaces it,
// so the last good measurement survives a failed write or an empty acquisition.
#include <QString>

namespace quiver {

class CQMDoc;
class IPrompts;

// Writes the document to PreviousMeasurementPath(); false (silently) when there
// is nothing to store (shownCount 0) or the write failed.
bool StorePreviousMeasurement(const CQMDoc& doc);
bool StorePreviousMeasurementAt(const CQMDoc& doc, const QString& path);

// Replaces the document's record from the store; false, record untouched, when
// there is no store or it cannot be read. A file with the wrong tag shows
// "Invalid Format!" through `prompts`. Asks no question.
bool LoadPreviousMeasurement(CQMDoc& doc, IPrompts& prompts);
bool LoadPreviousMeasurementAt(CQMDoc& doc, IPrompts& prompts, const QString& path);

} // namespace quiver
