#pragma once
// The analysis report: a PDF of a measurement for a client, beside the printed
// Test Report. A cover (the document, the logger's setup, the times, the free
// texts), the time graph of the whole record, the analysis (the per-axis table
// of `analyze` with the columns' definitions, the spectra, the largest peaks,
// for captures the average, the peak hold and a waterfall), the events, the
// verdicts of the standards chosen and a method page. Every figure is the text
// `analyze`, `events` and `assess` print (analysis/AnalysisText.h,
// analysis/EventFacts.h), so what the report says is what the commands say.
//
// Drawn with QPainter on a QPdfWriter (Qt Gui, no widgets): real text in an
// embedded font, plots as vectors, the waterfall the only picture. The record's
// curve is cut to the lowest and highest value of each of about 1,600 columns
// of the plot's width, as the graph view draws it, so a full memory is drawn
// in the time of one pass.
#include "analysis/Analysis.h"
#include "analysis/Events.h"
#include "analysis/Standards.h"
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QIODevice;

namespace quiver {

enum AnalysisReportPage : unsigned {
    kReportCover = 1u << 0,
    kReportGraph = 1u << 1,
    kReportAnalysis = 1u << 2,
    kReportEvents = 1u << 3,
    kReportVerdicts = 1u << 4,
    kReportMethod = 1u << 5,
    kReportAllPages = 0x3f,
};
// "cover", "graph", "analysis", "events", "verdicts", "method" in a comma list;
// false for an unknown or empty name.
bool ParseReportPages(const std::string& list, unsigned& pages);
// The names of `pages`, comma separated, in the report's order.
std::string ReportPagesText(unsigned pages);

// The event table shows at most this many rows; the rest are counted.
inline constexpr std::size_t kReportEventRows = 40;

struct AnalysisReportOptions {
    QString documentName; // on the cover and in every footer
    QString title;
    QString site;
    QString object;
    QString notes;
    AnalysisOptions analysis;
    EventOptions events;
    std::vector<AssessOptions> standards; // one verdicts section each
    bool letter = false;                  // US Letter, else A4
    unsigned pages = kReportAllPages;
    std::int64_t reportTimeMs = 0; // the report's date, UTC milliseconds
    std::string programVersion;
    // Called with the steps done and the steps in all between the stages (the
    // analysis, the events, each verdict, each page drawn), on the caller's
    // thread; returning false cancels the report. Null for none.
    std::function<bool(int done, int total)> progress;
};

// Writes the report of `record` (its display state gives the start and the
// sampling interval) into `out`. False with a sentence in `error` when the
// record cannot be analysed (no samples, no sampling interval, bad options)
// or the PDF cannot be made; `error` is kAnalysisReportCancelled when the
// progress callback cancelled it.
inline constexpr const char* kAnalysisReportCancelled = "The report was cancelled.";
bool WriteAnalysisReport(QIODevice& out, const MeasurementRecord& record,
                         const DisplayState& display, const AnalysisReportOptions& options,
                         QString* error);

} // namespace quiver
