#pragma once
// The records the benchmarks share, each a full logger memory at 50 ms.
#include "document/MeasurementRecord.h"
#include "document/Readings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quiver {

inline constexpr std::size_t kFullLogger = 2'750'000;

// Three tones in noise-like readings (mg, multiples of 4) and the samples they
// convert to.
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

// Two slow waves in whole hundredths of a g on X and Y, Z and the vector sum
// constant, started 5 March 2026 10:00.
inline MeasurementRecord SineRecord(std::size_t count = kFullLogger) {
    MeasurementRecord r;
    r.header.sampleCount = static_cast<std::uint32_t>(count);
    r.header.rateCode = (50 << 2) | 0; // 50 ms
    r.header.startYear = 2026;
    r.header.startMonth = 3;
    r.header.startDay = 5;
    r.header.startHour = 10;
    r.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        r.samples[i] = {std::trunc(100 * std::sin(t / 50)) / 100,
                        std::trunc(100 * std::cos(t / 70)) / 100, 1.0, 1.41};
    }
    return r;
}

} // namespace quiver
