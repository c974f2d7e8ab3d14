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

struct MeasurementRecord {
    MeasurementHeader header;
    std::vector<Sample> samples;
    // One entry per sample, only in Motion Detection records (header bit 0).
    std::vector<std::int32_t> samplePositions;
    // One "%d/%m/%y %H:%M:%S" text per free-fall event.
    std::vector<std::string> freeFallEvents;
    std::uint8_t isRealTime = 0;

    bool Empty() const { return samples.empty() && freeFallEvents.empty(); }
};

} // namespace quiver
