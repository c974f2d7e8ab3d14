#pragma once
// The persistent part of the one measurement the program holds: what a document
// file stores and what the producers (download, live, spectral, load) build.
#include "document/MeasurementHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quiver {

// One sample in g; every value is a whole number of hundredths.
struct Sample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double vectorSum = 0.0;

    double Channel(int ch) const { return ch == 0 ? x : ch == 1 ? y : ch == 2 ? z : vectorSum; }
    friend bool operator==(const Sample&, const Sample&) = default;
};

// One reading as the logger sent it, before the conversion to hundredths of a g:
// milli-g on each axis, always a multiple of 4 from -16384 to 16380.
struct Reading {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;

    friend bool operator==(const Reading&, const Reading&) = default;
};

struct MeasurementRecord {
    MeasurementHeader header;
    std::vector<Sample> samples;
    // One entry per sample, only in Motion Detection records (header bit 0).
    std::vector<std::int32_t> samplePositions;
    // One "%d/%m/%y %H:%M:%S" text per free-fall event.
    std::vector<std::string> freeFallEvents;
    std::uint8_t isRealTime = 0;
    // The full-resolution readings of a record that came from the logger, one per
    // sample; empty for records without them (older documents).
    std::vector<Reading> readings;
    // For records of 256-sample captures at 256 Hz (rateCode 0): the start of each
    // capture in UTC milliseconds since the epoch, one per 256 samples. Empty when
    // the times are not known (older documents, a damaged capture-times block);
    // readers then take the captures as 2 s apart from the header's start.
    std::vector<std::int64_t> captureStartsMs;

    bool Empty() const { return samples.empty() && freeFallEvents.empty(); }
};

} // namespace quiver
