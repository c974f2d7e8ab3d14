#pragma once
// File > Export > Analysis Report (PDF)...: a save dialog of the prompts with
// the report's free texts (title, site, object, notes), the standards to read
// against, the machine's class, the pages and the paper; the last choices are
// kept in the settings' own [AnalysisReport] section. The PDF is made by
// analysis/AnalysisReport.h and written atomically, with a progress dialog
// whose Cancel leaves no file.

#include <QString>

namespace quiver {

class FrameContext;

// True when a report was written; a failure is told through the prompts.
// `documentName` is the document's name without its suffix (empty for a
// measurement not saved yet).
bool ExportAnalysisReport(FrameContext& frame, const QString& documentName);

} // namespace quiver
