#include "logger/Protocol.h"

#include "base/TimeFormat.h"

#include <algorithm>
#include <cmath>

namespace quiver {

bool IsLoggerIdentification(std::string_view text) {
    return text == kLoggerIdentification || text.substr(0, 3) == kLoggerIdentificationPrefix;
}

namespace {

Command Numbered(std::uint8_t lead, std::uint16_t n) {
    return {lead, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n & 0xFF)};
}

} // namespace

Command ReadHeaderCommand() {
    return {0x00, 0x00, 0x00};
}

Command ReadMemoryBlockCommand(std::uint16_t n) {
    return Numbered(0x00, n);
}

Command WriteSetupCommand() {
    // The record length 22, high byte first.
    return {0x01, 0x00, static_cast<std::uint8_t>(MeasurementHeader::kSize)};
}

Command StartLiveCommand(std::uint16_t intervalMs) {
    // The interval travels low byte first, unlike the block numbers.
    return {0xF1, static_cast<std::uint8_t>(intervalMs & 0xFF),
            static_cast<std::uint8_t>(intervalMs >> 8)};
}

Command NextLiveCommand() {
    return {0xF2, 0x00, 0x00};
}

Command StartSpectralCommand() {
    return {0xF3, 0x00, 0x00};
}

Command ReadSpectralBlockCommand(std::uint16_t n) {
    return Numbered(0xF3, n);
}

int DecodeSampleWordMg(std::uint8_t high, std::uint8_t low) {
    const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
    // Arithmetic shift of a negative value: C++20 defines it.
    return (word >> 3) * 4;
}

std::array<std::uint8_t, 2> EncodeSampleWordMg(int mg) {
    int steps = mg / 4; // toward zero, like the logger's 4 mg resolution
    if (steps > 4095) {
        steps = 4095;
    }
    if (steps < -4096) {
        steps = -4096;
    }
    const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(steps * 8));
    return {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)};
}

ReadingMg DecodeMemoryRecord(const std::uint8_t* r) {
    return {DecodeSampleWordMg(r[0], r[1]), DecodeSampleWordMg(r[2], r[3]),
            DecodeSampleWordMg(r[4], r[5])};
}

ReadingMg DecodeLiveRecord(const std::uint8_t* r) {
    // Live replies carry X, Z, Y.
    return {DecodeSampleWordMg(r[0], r[1]), DecodeSampleWordMg(r[4], r[5]),
            DecodeSampleWordMg(r[2], r[3])};
}

Sample ToSample(const ReadingMg& mg) {
    return SampleOfReading(mg.x, mg.y, mg.z);
}

std::int32_t DecodePosition(const std::uint8_t* r) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(r[1] & 7) << 24) |
                                     (static_cast<std::uint32_t>(r[8]) << 16) |
                                     (static_cast<std::uint32_t>(r[7]) << 8) | r[6]);
}

std::string EventText(const std::uint8_t* e) {
    // An all-zero record holds no event (its day and month 0 would roll back
    // to 30/11/99).
    if (std::all_of(e, e + 6, [](std::uint8_t b) { return b == 0; })) {
        return {};
    }
    const auto t = MakeLocalTime(e[0] + 2000, e[1], e[2], e[3], e[4], e[5]);
    if (!t) {
        return {};
    }
    return FormatLocalTime(*t, "%d/%m/%y %H:%M:%S");
}

BlockPhase PhaseOf(std::uint32_t bytes) {
    BlockPhase phase;
    phase.blocks = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bytes) + kBlockSize - 1) /
                                              kBlockSize);
    if (phase.blocks > 0) {
        phase.lastBlock = bytes - kBlockSize * (phase.blocks - 1);
    }
    return phase;
}

std::optional<DownloadLayout> LayoutOfHeader(const MeasurementHeader& header) {
    DownloadLayout layout;
    layout.sampleBytes = header.sampleCount;
    layout.eventCount = header.freeFallCount;
    layout.recordSize = header.IsMotionDetection() ? 9 : 6;
    layout.sampleCount = layout.sampleBytes / layout.recordSize;
    layout.samples = PhaseOf(layout.sampleBytes);
    layout.events = PhaseOf(layout.eventCount * kEventRecordSize);
    if (layout.samples.blocks > kMaxBlockNumber || layout.events.blocks > kMaxBlockNumber) {
        return std::nullopt;
    }
    return layout;
}

} // namespace quiver
