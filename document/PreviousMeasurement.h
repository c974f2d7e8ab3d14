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

// Writes the document to PreviousMeasurementPath(); false when there is nothing
// to store (shownCount 0, `error` left empty) or the write failed (`error`
// names the file and the reason).
bool StorePreviousMeasurement(const CQMDoc& doc, QString* error = nullptr);
bool StorePreviousMeasurementAt(const CQMDoc& doc, const QString& path, QString* error = nullptr);
// Stores the document and shows a failed write through `prompts` as a warning.
void StorePreviousMeasurementOrWarn(const CQMDoc& doc, IPrompts& prompts);

// Replaces the document's record from the store; false, record untouched, when
// there is no store or it cannot be read. A file with the wrong tag shows
// "Invalid Format!" through `prompts`. Asks no question.
bool LoadPreviousMeasurement(CQMDoc& doc, IPrompts& prompts);
bool LoadPreviousMeasurementAt(CQMDoc& doc, IPrompts& prompts, const QString& path);

} // namespace quiver
