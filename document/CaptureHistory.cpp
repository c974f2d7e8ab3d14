#include "document/CaptureHistory.h"

#include <algorithm>

namespace quiver {

void CaptureHistory::Clear() {
    captures_.clear();
    dropped_ = 0;
}

bool CaptureHistory::Append(Capture capture) {
    bool firstDrop = false;
    while (captures_.size() >= limit_) {
        captures_.pop_front();
        firstDrop = firstDrop || dropped_ == 0;
        ++dropped_;
    }
    captures_.push_back(std::move(capture));
    return firstDrop;
}

void CaptureHistory::SetLimit(std::size_t limit) {
    limit_ = std::max<std::size_t>(limit, 1);
    while (captures_.size() > limit_) {
        captures_.pop_front();
        ++dropped_;
    }
}

MeasurementRecord CaptureHistory::AsRecord() const {
    MeasurementRecord record;
    if (captures_.empty()) {
        return record;
    }
    record.header = captures_.front().header;
    std::size_t total = 0;
    bool allReadings = true;
    for (const Capture& c : captures_) {
        total += c.samples.size();
        allReadings = allReadings && !c.readings.empty() && c.readings.size() == c.samples.size();
    }
    record.header.sampleCount = static_cast<std::uint32_t>(total);
    record.samples.reserve(total);
    if (allReadings) {
        record.readings.reserve(total);
    }
    record.captureStartsMs.reserve(captures_.size());
    for (const Capture& c : captures_) {
        record.samples.insert(record.samples.end(), c.samples.begin(), c.samples.end());
        if (allReadings) {
            record.readings.insert(record.readings.end(), c.readings.begin(), c.readings.end());
        }
        record.captureStartsMs.push_back(c.startMs);
    }
    return record;
}

} // namespace quiver
