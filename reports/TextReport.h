#pragma once
// The tab-separated text report (.xls) that Save writes beside every document:
// a header block copied from the summary fields, the free-fall events, and the
// samples in blocks of 60000 points standing side by side. CR LF line ends,
// ASCII only.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <QString>

#include <string>

class QIODevice;

namespace quiver {

// The whole report for the current display state: its summary fields and
// shownCount points. Every block is written, however many points there are.
std::string TextReportBytes(const MeasurementRecord& record, const DisplayState& state);

// Writes the report to an open device; false on a write error (the device's
// error string tells why).
bool WriteTextReport(QIODevice& out, const MeasurementRecord& record, const DisplayState& state);

} // namespace quiver
