#pragma once
// Records for the printing tests.
#include "document/MeasurementRecord.h"

#include <string>

namespace quiver::test {

// A downloaded record of `count` samples one second apart from 24/12/26
// 10:00:00, with `events` free-fall events.
inline MeasurementRecord PrintRecord(int count, int events = 0) {
    MeasurementRecord record;
    record.header.sampleCount = static_cast<std::uint32_t>(count);
    record.header.rateCode = (1u << 2) | 1u; // one second
    record.header.startYear = 2026;
    record.header.startMonth = 12;
    record.header.startDay = 24;
    record.header.startHour = 10;
    for (int i = 0; i < count; ++i) {
        record.samples.push_back({(i % 50) / 100.0, -0.25, 1.0, 1.03});
    }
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
