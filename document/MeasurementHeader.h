#pragma once
// The 22-byte little-endian header of a measurement. The same layout is the
// logger's setup record and its header reply. Always read and written field by
// field, never by casting a packed struct.
#include <array>
#include <cstdint>

namespace quiver {

struct MeasurementHeader {
    static constexpr std::size_t kSize = 22;

    std::uint32_t sampleCount = 0;   // 0
    std::uint16_t freeFallCount = 0; // 4
    std::uint16_t rateCode = 0;      // 6
    std::uint8_t recordFlags = 0;    // 8: bit 0 Motion Detection
    std::uint8_t thresholdX = 0;     // 9
    std::uint8_t thresholdY = 0;     // 10
    std::uint8_t thresholdZ = 0;     // 11
    std::uint16_t startYear = 0;     // 12
    std::uint8_t startMonth = 0;     // 14
    std::uint8_t startDay = 0;       // 15
    std::uint8_t startHour = 0;      // 16
    std::uint8_t startMinute = 0;    // 17
    std::uint8_t startSecond = 0;    // 18
    std::uint8_t ledCycle = 0;       // 19
    std::uint8_t startMode = 0;      // 20
    std::uint8_t lastByte = 0;       // 21: not stored in documents, not read

    bool IsMotionDetection() const { return (recordFlags & 0x01) != 0; }
    // A capture of 256 samples at 256 Hz (rateCode 0) for the spectrum.
    bool IsSpectralCapture() const { return rateCode == 0; }

    std::array<std::uint8_t, kSize> ToBytes() const;
    static MeasurementHeader FromBytes(const std::uint8_t* bytes); // reads kSize bytes

    // Byte i (0..21) of the wire layout; setting a byte changes the field it is part of.
    std::uint8_t Byte(std::size_t i) const;
    void SetByte(std::size_t i, std::uint8_t value);

    friend bool operator==(const MeasurementHeader&, const MeasurementHeader&) = default;
};

} // namespace quiver
