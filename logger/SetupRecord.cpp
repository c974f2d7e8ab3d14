#include "logger/SetupRecord.h"

#include "base/TimeFormat.h"

namespace quiver {

namespace {
constexpr int kUnitMsCode = 0;
constexpr int kLowestMs = 50;
} // namespace

MeasurementHeader SetupFromStored(const std::array<std::uint8_t, 15>& setupBytes) {
    MeasurementHeader setup;
    for (std::size_t n = 0; n < setupBytes.size(); ++n) {
        setup.SetByte(n + 6, setupBytes[n]);
    }
    return setup;
}

std::array<std::uint8_t, 15> StoredBytesOf(const MeasurementHeader& setup) {
    std::array<std::uint8_t, 15> bytes{};
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        bytes[n] = setup.Byte(n + 6);
    }
    return bytes;
}

SetupChoices ChoicesOfSetup(const MeasurementHeader& stored) {
    SetupChoices choices;
    choices.rateValue = stored.rateCode >> 2;
    choices.unit = stored.rateCode & 3;
    switch (stored.ledCycle) {
    case 0:
    case 20:
    case 30:
        choices.ledCycle = stored.ledCycle;
        break;
    default:
        choices.ledCycle = 10;
        break;
    }
    choices.motionDetection = (stored.recordFlags & 0x01) != 0;
    if (choices.motionDetection) {
        choices.thresholdIndex = {stored.thresholdX - 1, stored.thresholdY - 1,
                                  stored.thresholdZ - 1};
    }
    choices.freeFall = (stored.recordFlags & 0x02) != 0;
    choices.startMode = stored.startMode == 1 ? 1 : 0;
    return choices;
}

bool SetupRateAccepted(int unit, int rateValue) {
    return !(unit == kUnitMsCode && rateValue < kLowestMs);
}

std::optional<MeasurementHeader> BuildSetupRecord(const MeasurementHeader& stored,
                                                  const SetupChoices& choices, std::time_t now) {
    if (!SetupRateAccepted(choices.unit, choices.rateValue)) {
        return std::nullopt;
    }
    MeasurementHeader setup = stored;
    setup.sampleCount = 0;
    setup.freeFallCount = 0;
    setup.rateCode = static_cast<std::uint16_t>((choices.unit & 3) + 4 * choices.rateValue);
    setup.ledCycle = choices.ledCycle;
    setup.startMode = choices.startMode;
    setup.recordFlags = static_cast<std::uint8_t>((setup.recordFlags & ~0x03) |
                                                  (choices.motionDetection ? 0x01 : 0) |
                                                  (choices.freeFall ? 0x02 : 0));
    const auto& idx = choices.thresholdIndex;
    if (idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0) {
        setup.thresholdX = static_cast<std::uint8_t>(idx[0] + 1);
        setup.thresholdY = static_cast<std::uint8_t>(idx[1] + 1);
        setup.thresholdZ = static_cast<std::uint8_t>(idx[2] + 1);
    }
    if (const auto fields = LocalFields(now)) {
        setup.startYear = static_cast<std::uint16_t>(fields->tm_year + 1900);
        setup.startMonth = static_cast<std::uint8_t>(fields->tm_mon + 1);
        setup.startDay = static_cast<std::uint8_t>(fields->tm_mday);
        setup.startHour = static_cast<std::uint8_t>(fields->tm_hour);
        setup.startMinute = static_cast<std::uint8_t>(fields->tm_min);
        setup.startSecond = static_cast<std::uint8_t>(fields->tm_sec);
    }
    setup.lastByte = 0;
    return setup;
}

const char* SetupDoneText(const MeasurementHeader& written) {
    return written.startMode == 1 ? kLoggerRunningText : kPressAndHoldText;
}

} // namespace quiver
