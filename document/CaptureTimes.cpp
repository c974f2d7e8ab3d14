#include "document/CaptureTimes.h"

#include "base/TimeFormat.h"

#include <algorithm>

namespace quiver {

std::int64_t CaptureCount(const MeasurementRecord& record) {
    if (!record.header.IsSpectralCapture()) {
        return 0;
    }
    const auto n = static_cast<std::int64_t>(record.samples.size());
    return (n + kSamplesPerCapture - 1) / kSamplesPerCapture;
}

CaptureTimes CaptureStartsOf(const MeasurementRecord& record) {
    CaptureTimes times;
    const std::int64_t k = CaptureCount(record);
    if (k == 0) {
        return times;
    }
    // Times beyond some three thousand years of the epoch are no clock's: they
    // are taken as not recorded, which keeps every sum of them within range.
    const bool plausible =
        std::all_of(record.captureStartsMs.begin(), record.captureStartsMs.end(),
                    [](std::int64_t ms) { return ms > -kMaxCaptureMs && ms < kMaxCaptureMs; });
    if (plausible && static_cast<std::int64_t>(record.captureStartsMs.size()) == k) {
        times.startsMs = record.captureStartsMs;
        times.recorded = true;
        return times;
    }
    const MeasurementHeader& h = record.header;
    const auto start = MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour,
                                     h.startMinute, h.startSecond);
    if (!start) {
        return times;
    }
    times.startsMs.resize(static_cast<std::size_t>(k));
    for (std::int64_t i = 0; i < k; ++i) {
        times.startsMs[static_cast<std::size_t>(i)] =
            static_cast<std::int64_t>(*start) * 1000 + i * kAssumedCaptureStepMs;
    }
    return times;
}

} // namespace quiver
