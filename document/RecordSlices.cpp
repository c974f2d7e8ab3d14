#include "document/RecordSlices.h"

#include <algorithm>

namespace quiver {

bool AppendRecordSlice(const MeasurementRecord& source, MeasurementRecord& copy, std::size_t from,
                       std::size_t to, std::size_t slice) {
    const std::size_t n = source.samples.size();
    to = std::min(to, n);
    auto append = [&](auto& out, const auto& in) {
        if (in.size() != n) {
            return true; // not one per sample: left out
        }
        const std::size_t at = from + out.size();
        const std::size_t end = std::min(to, at + slice);
        if (at < end) {
            out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                       in.begin() + static_cast<std::ptrdiff_t>(end));
        }
        return end >= to;
    };
    const bool samples = append(copy.samples, source.samples);
    const bool readings = append(copy.readings, source.readings);
    const bool positions = append(copy.samplePositions, source.samplePositions);
    return samples && readings && positions;
}

} // namespace quiver
