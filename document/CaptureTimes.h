#pragma once
// When each 256-sample capture of a 256-per-second record began: the times the
// record carries (its capture-times block), or, when it has none or they do not
// match its captures, 2 s steps from the header's start.
#include "document/MeasurementRecord.h"

#include <cstdint>
#include <vector>

namespace quiver {

inline constexpr std::int64_t kSamplesPerCapture = 256;
// The spacing assumed between captures whose times are not known.
inline constexpr std::int64_t kAssumedCaptureStepMs = 2000;
// Recorded times at or beyond this many ms from the epoch count as unknown.
inline constexpr std::int64_t kMaxCaptureMs = 100'000'000'000'000;

struct CaptureTimes {
    // UTC milliseconds of each capture's start, one per 256 samples (the last
    // capture may be short). Empty for records of another rate, or when the
    // times are not recorded and the header's start is not a calendar time.
    std::vector<std::int64_t> startsMs;
    // True when the times are the record's own; false when they were assumed
    // (none recorded, or not one per capture, or beyond kMaxCaptureMs).
    bool recorded = false;
};

// The number of 256-sample captures of a 256-per-second record (0 for others).
std::int64_t CaptureCount(const MeasurementRecord& record);

CaptureTimes CaptureStartsOf(const MeasurementRecord& record);

} // namespace quiver
