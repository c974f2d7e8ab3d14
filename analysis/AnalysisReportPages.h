#pragma once
// The analysis report's pages, for analysis/AnalysisReport*.cpp only, each laid out
// into the report's layout: the cover, the time graph's plot, the analysis,
// the events, a standard's verdicts and the method.
#include "analysis/AnalysisReport.h"
#include "analysis/AnalysisReportLayout.h"

#include <ctime>
#include <vector>

namespace quiver::report {

// Seconds after the start of every sample: the capture starts of a burst
// record, the positions of a Motion Detection record, else i x interval.
std::vector<double> SampleTimes(const MeasurementRecord& record, double interval, std::time_t start,
                                bool& burst, bool& recorded);
// The time graph: per channel the lowest and highest value of each column.
Plot TimePlot(const MeasurementRecord& record, const std::vector<double>& t, bool gravityUnits);

void CoverPage(Layout& l, const MeasurementRecord& record, const DisplayState& display,
               const AnalysisReportOptions& o, const std::vector<double>& t, bool burst,
               bool recorded);
void AnalysisPages(Layout& l, const AnalysisResult& r, const MeasurementRecord& record,
                   const DisplayState& display, const AnalysisReportOptions& o);
// The facts, the event table, the histograms, the peak per slot, the free
// falls and the tilt curve.
void EventsPages(Layout& l, const EventsResult& e, std::time_t start);
void VerdictPages(Layout& l, const Assessment& a);
// `events` is null when the events are not in the report.
void MethodPage(Layout& l, const AnalysisResult& r, const AnalysisReportOptions& o,
                const EventsResult* events);

} // namespace quiver::report
