#pragma once
// Turning what the logger sent into a measurement record: pure functions over the
// bytes a transfer moved, so that moving the bytes (CLoggerLink's transfers) and
// building the record can run apart.
#include "document/MeasurementHeader.h"
#include "document/MeasurementRecord.h"
#include "logger/Protocol.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace quiver {

// What a memory download moved: the header as the logger sent it (sampleCount
// is the byte length of the sample records), the layout it asks for, and the
// sample bytes followed by the event bytes.
struct MemoryImage {
    MeasurementHeader header;
    DownloadLayout layout;
    std::vector<std::uint8_t> bytes;
};

// The logger's unconverted reading (mg on each axis, a multiple of 4 within the
// int16 range) as the record keeps it beside its sample.
Reading ToReading(const ReadingMg& mg);

// The downloaded record: the header with sampleCount the number of samples,
// the samples (and their positions in Motion Detection mode) and the event
// texts; the readings the samples were converted from; isRealTime 0.
MeasurementRecord DecodeMemoryImage(const MemoryImage& image);

// A 256-record capture (kSpectralBytes bytes) taken at `start`: rateCode 0,
// sampleCount 256, the start fields set to `start`, every other field 0; the
// readings beside the samples.
MeasurementRecord DecodeSpectralCapture(const std::uint8_t* bytes, std::time_t start);

// Sets the start fields of `header` to the local time `t` (left as they are
// when the calendar cannot represent it).
void SetHeaderStartTime(MeasurementHeader& header, std::time_t t);

} // namespace quiver
