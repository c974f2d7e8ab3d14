#pragma once
// What the setup dialog's Setup button and the command-line `setup` command write
// to the logger: the 22-byte setup record built from the stored setup and the
// user's choices, with the PC's local time in bytes 12 to 18. The edit rules of
// the rate (clamping, the 50 ms floor) are in DialogRules.h.
#include "base/Clock.h"
#include "document/MeasurementHeader.h"

#include <array>
#include <cstdint>
#include <optional>

namespace quiver {

inline const char* const kRateTooLowText = "The sampling rate must be larger than 50ms!";
inline const char* const kLoggerRunningText = "The DATA LOGGER is running... ";
inline const char* const kPressAndHoldText =
    "To start logging,you must press and hold until green LED flash.";

// The stored setup record as the dialog opens with it: bytes 0 to 5 zero, bytes 6
// to 20 from the settings (LOGGERINFOR1..15), byte 21 zero.
MeasurementHeader SetupFromStored(const std::array<std::uint8_t, 15>& setupBytes);
// Bytes 6 to 20 of `setup`, as the settings keep them.
std::array<std::uint8_t, 15> StoredBytesOf(const MeasurementHeader& setup);

// The user's choices, as the dialog's controls hold them.
struct SetupChoices {
    int unit = 0;                                  // 0 ms, 1 Second, 2 Minute, 3 Hour
    int rateValue = 50;                            // the rate edit's value
    std::uint8_t ledCycle = 10;                    // 10, 20, 30 or 0 (no light)
    bool motionDetection = false;                  // record mode
    std::array<int, 3> thresholdIndex{-1, -1, -1}; // 0..17 for 1g..18g, -1 none
    bool freeFall = false;
    std::uint8_t startMode = 0; // 0 manual, 1 automatic
};

// The choices the dialog opens with for `stored` (rate value and unit from
// rateCode, LED, mode, threshold indexes only in Motion Detection mode, start
// mode).
SetupChoices ChoicesOfSetup(const MeasurementHeader& stored);

// True when the rate can be written: less than 50 ms is refused.
bool SetupRateAccepted(int unit, int rateValue);

// The record Setup writes: `stored` with rateCode = unit + 4 x value, LED, flags
// (bit 0 the mode, bit 1 free fall), start mode, thresholds = index + 1 only when
// all three are selected (otherwise the stored ones stay), the local time of
// `now` in bytes 12 to 18 and byte 21 zero; sampleCount and freeFallCount 0.
// Nothing when the rate is refused.
std::optional<MeasurementHeader> BuildSetupRecord(const MeasurementHeader& stored,
                                                  const SetupChoices& choices, std::time_t now);

// The message shown after a successful write.
const char* SetupDoneText(const MeasurementHeader& written);

} // namespace quiver
