#pragma once
// The summary refresh: recomputes the display state (times, shown count, range,
// statistics, peak, the twenty summary texts) from the record, and the time text
// of one sample.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <string>
#include <vector>

namespace quiver {

// The 256-row spectrum of a record whose rateCode is 0: the FFT magnitudes of the
// first 256 samples of X, Y and Z; missing samples count as 0.0.
std::vector<SpectrumRow> ComputeSpectrum(const std::vector<Sample>& samples);

// Recomputes `state` from `record` (reads state.header, state.frequencyView,
// state.summaryVisible, state.spectrum).
void RefreshSummary(const MeasurementRecord& record, DisplayState& state);

// Time text of sample i (0-based), always starting with a blank; empty when the
// calendar cannot represent the time.
std::string SampleTimeLabel(const MeasurementRecord& record, const DisplayState& state,
                            std::int64_t i);

} // namespace quiver
