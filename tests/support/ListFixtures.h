#pragma once
// Small records for the list tests.
#include "document/MeasurementRecord.h"
#include "support/RecordFixtures.h"

#include <string>
#include <vector>

namespace quiver::test {

// A 256-per-second spectral capture: 256 samples, X rising by 0.01 g per sample.
inline MeasurementRecord SpectralRecord() {
    std::vector<Sample> samples;
    for (int i = 0; i < 256; ++i) {
        samples.push_back({(i % 20) / 100.0, 0.5, -1.0, 1.12});
    }
    return MakeRecord(0, {2024, 3, 9, 14, 5, 30}, std::move(samples));
}

// A downloaded record: `count` samples one second apart, with the given events.
inline MeasurementRecord TimeRecord(int count, std::vector<std::string> events = {}) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back({i / 100.0, -0.25, 1.0, 1.03});
    }
    MeasurementRecord record = MakeRecord((1u << 2) | 1u, // one second
                                          {2024, 3, 9, 14, 5, 30}, std::move(samples));
    record.header.freeFallCount = static_cast<std::uint16_t>(events.size());
    record.freeFallEvents = std::move(events);
    return record;
}

} // namespace quiver::test
