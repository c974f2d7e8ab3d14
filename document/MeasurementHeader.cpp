#include "document/MeasurementHeader.h"

namespace quiver {

std::array<std::uint8_t, MeasurementHeader::kSize> MeasurementHeader::ToBytes() const {
    std::array<std::uint8_t, kSize> b{};
    b[0] = static_cast<std::uint8_t>(sampleCount);
    b[1] = static_cast<std::uint8_t>(sampleCount >> 8);
    b[2] = static_cast<std::uint8_t>(sampleCount >> 16);
    b[3] = static_cast<std::uint8_t>(sampleCount >> 24);
    b[4] = static_cast<std::uint8_t>(freeFallCount);
    b[5] = static_cast<std::uint8_t>(freeFallCount >> 8);
    b[6] = static_cast<std::uint8_t>(rateCode);
    b[7] = static_cast<std::uint8_t>(rateCode >> 8);
    b[8] = recordFlags;
    b[9] = thresholdX;
    b[10] = thresholdY;
    b[11] = thresholdZ;
    b[12] = static_cast<std::uint8_t>(startYear);
    b[13] = static_cast<std::uint8_t>(startYear >> 8);
    b[14] = startMonth;
    b[15] = startDay;
    b[16] = startHour;
    b[17] = startMinute;
    b[18] = startSecond;
    b[19] = ledCycle;
    b[20] = startMode;
    b[21] = lastByte;
    return b;
}

MeasurementHeader MeasurementHeader::FromBytes(const std::uint8_t* b) {
    MeasurementHeader h;
    for (std::size_t i = 0; i < kSize; ++i) {
        h.SetByte(i, b[i]);
    }
    return h;
}

std::uint8_t MeasurementHeader::Byte(std::size_t i) const {
    return ToBytes().at(i);
}

void MeasurementHeader::SetByte(std::size_t i, std::uint8_t v) {
    auto set16 = [v](std::uint16_t& field, bool high) {
        field = high ? static_cast<std::uint16_t>((field & 0x00FF) | (v << 8))
                     : static_cast<std::uint16_t>((field & 0xFF00) | v);
    };
    switch (i) {
    case 0:
    case 1:
    case 2:
    case 3: {
        const unsigned shift = static_cast<unsigned>(i) * 8;
        sampleCount = (sampleCount & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift);
        break;
    }
    case 4:
        set16(freeFallCount, false);
        break;
    case 5:
        set16(freeFallCount, true);
        break;
    case 6:
        set16(rateCode, false);
        break;
    case 7:
        set16(rateCode, true);
        break;
    case 8:
        recordFlags = v;
        break;
    case 9:
        thresholdX = v;
        break;
    case 10:
        thresholdY = v;
        break;
    case 11:
        thresholdZ = v;
        break;
    case 12:
        set16(startYear, false);
        break;
    case 13:
        set16(startYear, true);
        break;
    case 14:
        startMonth = v;
        break;
    case 15:
        startDay = v;
        break;
    case 16:
        startHour = v;
        break;
    case 17:
        startMinute = v;
        break;
    case 18:
        startSecond = v;
        break;
    case 19:
        ledCycle = v;
        break;
    case 20:
        startMode = v;
        break;
    case 21:
        lastByte = v;
        break;
    default:
        break;
    }
}

} // namespace quiver
