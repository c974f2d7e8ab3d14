#include "logger/Decoding.h"

#include "base/TimeFormat.h"

namespace quiver {

void SetHeaderStartTime(MeasurementHeader& header, std::time_t t) {
    const auto fields = LocalFields(t);
    if (!fields) {
        return;
    }
    header.startYear = static_cast<std::uint16_t>(fields->tm_year + 1900);
    header.startMonth = static_cast<std::uint8_t>(fields->tm_mon + 1);
    header.startDay = static_cast<std::uint8_t>(fields->tm_mday);
    header.startHour = static_cast<std::uint8_t>(fields->tm_hour);
    header.startMinute = static_cast<std::uint8_t>(fields->tm_min);
    header.startSecond = static_cast<std::uint8_t>(fields->tm_sec);
}

Reading ToReading(const ReadingMg& mg) {
    return {static_cast<std::int16_t>(mg.x), static_cast<std::int16_t>(mg.y),
            static_cast<std::int16_t>(mg.z)};
}

MeasurementRecord DecodeMemoryImage(const MemoryImage& image) {
    const DownloadLayout& layout = image.layout;
    MeasurementRecord record;
    record.header = image.header;
    record.header.sampleCount = layout.sampleCount;
    const std::uint32_t n = layout.sampleCount;
    const std::uint32_t size = layout.recordSize;
    record.samples.reserve(n);
    record.readings.reserve(n);
    if (size == 9) {
        record.samplePositions.reserve(n);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* bytes = image.bytes.data() + static_cast<std::size_t>(i) * size;
        if (size == 9) {
            record.samplePositions.push_back(DecodePosition(bytes));
        }
        const ReadingMg mg = DecodeMemoryRecord(bytes);
        record.samples.push_back(ToSample(mg));
        record.readings.push_back(ToReading(mg));
    }
    record.freeFallEvents.reserve(layout.eventCount);
    for (std::uint32_t j = 0; j < layout.eventCount; ++j) {
        record.freeFallEvents.push_back(
            EventText(image.bytes.data() + layout.sampleBytes + kEventRecordSize * j));
    }
    record.isRealTime = 0;
    return record;
}

MeasurementRecord DecodeSpectralCapture(const std::uint8_t* bytes, std::time_t start) {
    MeasurementRecord record;
    record.header.sampleCount = kSpectralSamples;
    SetHeaderStartTime(record.header, start);
    record.header.recordFlags = 0;
    record.samples.reserve(kSpectralSamples);
    record.readings.reserve(kSpectralSamples);
    for (std::uint32_t i = 0; i < kSpectralSamples; ++i) {
        const ReadingMg mg = DecodeMemoryRecord(bytes + kLiveRecordSize * i);
        record.samples.push_back(ToSample(mg));
        record.readings.push_back(ToReading(mg));
    }
    record.isRealTime = 0;
    return record;
}

} // namespace quiver
