#pragma once
// A copy of a record made a slice at a time, for the windows that hand a
// record to a worker thread without holding up input for long.
#include "document/MeasurementRecord.h"

#include <cstddef>

namespace quiver {

// Appends the next at most `slice` samples of `source` in [from, to) to
// `copy` (the samples, and the readings and positions that are one per sample;
// arrays of another length are left out), after those `copy` holds already.
// True when the copy reaches `to` (clamped to the samples).
bool AppendRecordSlice(const MeasurementRecord& source, MeasurementRecord& copy, std::size_t from,
                       std::size_t to, std::size_t slice);

} // namespace quiver
