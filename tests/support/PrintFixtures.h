#pragma once
// Records for the printing tests.
#include "document/MeasurementRecord.h"
#include "support/RecordFixtures.h"

#include <string>
#include <vector>

namespace quiver::test {

// A downloaded record of `count` samples one second apart from 24/12/26
// 10:00:00, with `events` free-fall events.
inline MeasurementRecord PrintRecord(int count, int events = 0) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back({(i % 50) / 100.0, -0.25, 1.0, 1.03});
    }
    MeasurementRecord record = MakeRecord((1u << 2) | 1u, // one second
                                          {2026, 12, 24, 10}, std::move(samples));
    for (int i = 0; i < events; ++i) {
        record.freeFallEvents.push_back("24/12/26 11:" + std::to_string(10 + i % 50) + ":00");
    }
    record.header.freeFallCount = static_cast<std::uint16_t>(events);
    return record;
}

// A capture at 256 samples per second (a spectral record).
inline MeasurementRecord SpectralPrintRecord() {
    MeasurementRecord record = PrintRecord(256);
    record.header.rateCode = 0;
    for (int i = 0; i < 256; ++i) {
        record.samples[static_cast<std::size_t>(i)].x = (i % 8 == 0) ? 1.0 : 0.0;
    }
    return record;
}

} // namespace quiver::test
