#pragma once
// Small records for the list tests.
#include "document/MeasurementRecord.h"

#include <string>
#include <vector>

namespace quiver::test {

// A 256-per-second spectral capture: 256 samples, X rising by 0.01 g per sample.
inline MeasurementRecord SpectralRecord() {
    MeasurementRecord record;
    record.header.sampleCount = 256;
    record.header.rateCode = 0;
    record.header.startYear = 2024;
    record.header.startMonth = 3;
    record.header.startDay = 9;
    record.header.startHour = 14;
    record.header.startMinute = 5;
    record.header.startSecond = 30;
    for (int i = 0; i < 256; ++i) {
        record.samples.push_back({(i % 20) / 100.0, 0.5, -1.0, 1.12});
    }
    return record;
}

// A downloaded record: `count` samples one second apart, with the given events.
inline MeasurementRecord TimeRecord(int count, std::vector<std::string> events = {}) {
    MeasurementRecord record;
    record.header.sampleCount = static_cast<std::uint32_t>(count);
    record.header.rateCode = (1u << 2) | 1u; // one second
    record.header.startYear = 2024;
    record.header.startMonth = 3;
    record.header.startDay = 9;
    record.header.startHour = 14;
    record.header.startMinute = 5;
    record.header.startSecond = 30;
    for (int i = 0; i < count; ++i) {
        record.samples.push_back({i / 100.0, -0.25, 1.0, 1.03});
    }
    record.header.freeFallCount = static_cast<std::uint16_t>(events.size());
    record.freeFallEvents = std::move(events);
    return record;
}

} // namespace quiver::test
