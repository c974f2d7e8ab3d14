#pragma once
// The captures of a repeated spectral reading, kept from its first capture
// whether or not a window shows them, so that the average, the peak hold, the
// waterfall and "Save captures" all see every capture. The document owns it; the
// acquisition appends, readers only read. The newest `limit()` captures are
// kept; when the limit is reached the oldest is dropped, and the first drop of a
// reading is reported to the caller so that the user is told once.
#include "document/MeasurementRecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace quiver {

struct Capture {
    // The capture's own header (rateCode 0, its start time, sampleCount 256).
    MeasurementHeader header;
    // UTC milliseconds since the epoch at the capture's first sample.
    std::int64_t startMs = 0;
    // 256 samples at 256 Hz.
    std::vector<Sample> samples;
    // The logger's readings of the samples, one per sample, or empty.
    std::vector<Reading> readings;
};

class CaptureHistory {
public:
    // About 9.3 MiB as stored.
    static constexpr std::size_t kDefaultLimit = 1000;

    // Forgets every capture and the drop count.
    void Clear();
    // Appends one capture of 256 samples (readings, where known, one per sample).
    // True when the limit made this append drop the oldest capture for the first
    // time since Clear (the caller tells the user).
    bool Append(Capture capture);

    std::size_t size() const { return captures_.size(); }
    bool empty() const { return captures_.empty(); }
    const Capture& at(std::size_t i) const { return captures_[i]; }
    const std::deque<Capture>& captures() const { return captures_; }
    // Captures dropped at the limit since Clear.
    std::uint64_t dropped() const { return dropped_; }
    std::size_t limit() const { return limit_; }
    // A limit below 1 is taken as 1; shrinking drops the oldest at once (not
    // counted as a first drop for the message).
    void SetLimit(std::size_t limit);

    // The kept captures as one record of K x 256 samples: the header of the
    // oldest kept capture with its start time and the sample count, the samples
    // in order, the readings when every kept capture has them, and each
    // capture's start in captureStartsMs. Empty when nothing is kept.
    MeasurementRecord AsRecord() const;

private:
    std::deque<Capture> captures_;
    std::size_t limit_ = kDefaultLimit;
    std::uint64_t dropped_ = 0;
};

} // namespace quiver
