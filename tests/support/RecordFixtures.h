#pragma once
// Building blocks for the small records and display states the tests show.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <cstdint>
#include <vector>

namespace quiver::test {

// A header's start date and time; fields left out are zero.
struct StartTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

// A record with the given rate code, start time and samples; its header counts
// the samples. Everything else keeps the header's defaults.
MeasurementRecord MakeRecord(std::uint16_t rateCode, const StartTime& start,
                             std::vector<Sample> samples);

// The display state the document shows for a record: the header copied, the
// spectrum of a capture, the chosen domain and the summary refreshed.
DisplayState Refreshed(const MeasurementRecord& record, bool frequency = false);

} // namespace quiver::test
