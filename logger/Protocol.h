#pragma once
// The logger's wire formats: command bytes, the sample and event encodings, the
// conversion of readings to g, and the shape of a memory download. Pure functions
// over bytes; the link (LoggerLink.h) does the transfers.
#include "document/MeasurementHeader.h"
#include "document/MeasurementRecord.h"
#include "document/Readings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiver {

// The identification string of a logger; strings beginning with this prefix are
// loggers too (an older firmware family).
inline constexpr std::string_view kLoggerIdentification = "vxl_qm-540-r";
inline constexpr std::string_view kLoggerIdentificationPrefix = "40r";
bool IsLoggerIdentification(std::string_view text);

using Command = std::array<std::uint8_t, 3>;

// Size of one memory or spectral block reply.
inline constexpr std::uint32_t kBlockSize = 252;
// Block numbers travel in two bytes.
inline constexpr std::uint32_t kMaxBlockNumber = 65535;
// One live or spectral sample record: three words.
inline constexpr std::uint32_t kLiveRecordSize = 6;
// One free-fall event: year - 2000, month, day, hour, minute, second.
inline constexpr std::uint32_t kEventRecordSize = 6;
// Spectral capture: 256 records of 6 bytes in 7 blocks (six of 252, one of 24).
inline constexpr std::uint32_t kSpectralSamples = 256;
inline constexpr std::uint32_t kSpectralBytes = kSpectralSamples * kLiveRecordSize;
inline constexpr std::uint32_t kSpectralBlocks = 7;

// Timeouts in ms of each exchange.
inline constexpr std::uint32_t kCommandWriteTimeoutMs = 1000;
inline constexpr std::uint32_t kBlockReadTimeoutMs = 3000;
inline constexpr std::uint32_t kLiveWriteTimeoutMs = 5000;
inline constexpr std::uint32_t kLiveStartReadTimeoutMs = 5000;
inline constexpr std::uint32_t kLiveTickReadTimeoutMs = 20000;

// Commands.
Command ReadHeaderCommand();                        // 00 00 00
Command ReadMemoryBlockCommand(std::uint16_t n);    // 00 hi lo (n from 1)
Command WriteSetupCommand();                        // 01 00 16
Command StartLiveCommand(std::uint16_t intervalMs); // F1 lo hi
Command NextLiveCommand();                          // F2 00 00
Command StartSpectralCommand();                     // F3 00 00
Command ReadSpectralBlockCommand(std::uint16_t n);  // F3 hi lo (n from 1)

// A sample word: two bytes, high byte first, signed; its top 13 bits are the
// reading in steps of 4 mg (-16384 to +16380 mg).
int DecodeSampleWordMg(std::uint8_t high, std::uint8_t low);
// The inverse for the simulated logger: mg clamped to the range, cut to 4 mg.
std::array<std::uint8_t, 2> EncodeSampleWordMg(int mg);

// A reading of the three axes in mg.
struct ReadingMg {
    int x = 0;
    int y = 0;
    int z = 0;
    friend bool operator==(const ReadingMg&, const ReadingMg&) = default;
};
// Memory and spectral records carry X, Y, Z; live replies carry X, Z, Y.
ReadingMg DecodeMemoryRecord(const std::uint8_t* record);
ReadingMg DecodeLiveRecord(const std::uint8_t* record);

// The stored sample: each axis and the vector sum (from the mg values) in g
// (MgToG and SampleOfReading, document/Readings.h).
Sample ToSample(const ReadingMg& mg);

// The 27-bit position of a 9-byte Motion Detection record.
std::int32_t DecodePosition(const std::uint8_t* record9);

// "%d/%m/%y %H:%M:%S" of a 6-byte event record, in local time; empty for an
// all-zero record and when the calendar cannot represent it.
std::string EventText(const std::uint8_t* event6);

// The blocks of one download phase of `bytes` bytes.
struct BlockPhase {
    std::uint32_t blocks = 0;    // bytes / 252 rounded up
    std::uint32_t lastBlock = 0; // size of the last block (252 when it divides)
    std::uint32_t SizeOf(std::uint32_t n) const { return n == blocks ? lastBlock : kBlockSize; }
};
BlockPhase PhaseOf(std::uint32_t bytes);

// What a header reply asks the download to read.
struct DownloadLayout {
    std::uint32_t sampleBytes = 0; // L
    std::uint32_t eventCount = 0;  // E
    std::uint32_t recordSize = 6;  // R: 9 in Motion Detection mode
    std::uint32_t sampleCount = 0; // N = L / R
    BlockPhase samples;            // S blocks
    BlockPhase events;             // T blocks
    std::uint32_t TotalBlocks() const { return samples.blocks + events.blocks; }
    std::uint32_t TotalBytes() const { return sampleBytes + eventCount * kEventRecordSize; }
};
// Nothing when a phase needs more blocks than the two-byte block number can
// address (the header is then treated as a failed read).
std::optional<DownloadLayout> LayoutOfHeader(const MeasurementHeader& header);

} // namespace quiver
