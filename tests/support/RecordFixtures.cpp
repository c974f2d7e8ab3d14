#include "support/RecordFixtures.h"

#include "document/Summary.h"

#include <utility>

namespace quiver::test {

MeasurementRecord MakeRecord(std::uint16_t rateCode, const StartTime& start,
                             std::vector<Sample> samples) {
    MeasurementRecord r;
    r.header.rateCode = rateCode;
    r.header.sampleCount = static_cast<std::uint32_t>(samples.size());
    r.header.startYear = start.year;
    r.header.startMonth = start.month;
    r.header.startDay = start.day;
    r.header.startHour = start.hour;
    r.header.startMinute = start.minute;
    r.header.startSecond = start.second;
    r.samples = std::move(samples);
    return r;
}

DisplayState Refreshed(const MeasurementRecord& record, bool frequency) {
    DisplayState s;
    s.header = record.header;
    if (record.header.IsSpectralCapture()) {
        s.spectrum = ComputeSpectrum(record.samples);
    }
    s.frequencyView = frequency;
    RefreshSummary(record, s);
    return s;
}

} // namespace quiver::test
