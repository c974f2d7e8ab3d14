#pragma once
// The record the analysis benchmarks share: a full logger memory at 50 ms
// holding three tones in noise-like readings (mg, multiples of 4) and the
// samples they convert to.
#include "document/MeasurementRecord.h"
#include "document/Readings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quiver {

inline constexpr std::size_t kFullLogger = 2'750'000;

inline MeasurementRecord ThreeToneRecord(std::size_t count = kFullLogger) {
    MeasurementRecord r;
    r.header.rateCode = (50 << 2) | 0;
    r.header.sampleCount = static_cast<std::uint32_t>(count);
    r.header.startYear = 2026;
    r.header.startMonth = 1;
    r.header.startDay = 2;
    r.samples.resize(count);
    r.readings.resize(count);
    std::uint64_t s = 1;
    for (std::size_t i = 0; i < count; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const int noise = static_cast<int>((s >> 33) % 41) - 20;
        const double t = static_cast<double>(i) * 0.05;
        auto mg = [noise](double v) {
            return static_cast<std::int16_t>(std::lround((v + noise) / 4) * 4);
        };
        r.readings[i] = {mg(400 * std::sin(2 * M_PI * 1.6 * t)),
                         mg(250 * std::sin(2 * M_PI * 4.1 * t)),
                         mg(1000 + 100 * std::sin(2 * M_PI * 7.3 * t))};
        r.samples[i] = SampleOfReading(r.readings[i]);
    }
    return r;
}

} // namespace quiver
