#pragma once
// The input rules of the logger dialogs, as plain functions: what the setup
// dialog's rate edit, unit list and spin do to the typed number, and what the run
// dialog does to its points text and remembered rate. No widgets here.
#include <cstdint>
#include <string>
#include <string_view>

namespace quiver {

// Units of the setup dialog's list, equal to the low two bits of rateCode.
enum SetupUnit { kUnitMs = 0, kUnitSecond = 1, kUnitMinute = 2, kUnitHour = 3 };

// The leading integer of a text the way the dialogs read their edits: optional
// blanks and sign, then digits up to the first other character; no digits gives
// 0; values beyond the int range saturate.
int LeadingInt(std::string_view text);

// The rate edit rule: ms at least 1000 becomes 999; Second or Minute at least 60
// becomes 59; Hour above 12 becomes 12; 0 or less becomes 1 in every unit.
int ClampRateValue(int unit, int value);

// The value a change of unit leaves in the rate edit: ms below 50 becomes 50;
// Second or Minute at 60 or more becomes 59; Hour above 12 becomes 12; otherwise
// the value is kept.
int RateValueAfterUnitChange(int unit, int value);

// rateCode of a stand-alone recording: unit in bits 0 and 1, value from bit 2.
std::uint16_t SetupRateCode(int unit, int value);

// Lowest rate the spin offers in ms.
constexpr int kMinRateMs = 50;
// Range of the setup dialog's spin.
constexpr int kRateSpinLow = 1;
constexpr int kRateSpinHigh = 1000;

// Run dialog: the points edit holds 1 to 100000; a non-empty text becomes "%d" of
// its leading integer kept in that range (non-digits count as 0 and so become
// 1); an empty text stays empty.
constexpr int kMinPoints = 1;
constexpr int kMaxPoints = 100000;
std::string NormalizePointsText(std::string_view text);

// Run dialog rates: "500ms", "1s", "2s", "5s", "10s", "60s".
constexpr int kRunRateCount = 6;
constexpr int kDefaultRunRateIndex = 2;
// The live interval in ms for rate index 0..5; 0 for any other index.
std::uint16_t LiveIntervalMs(int rateIndex);
// A remembered rate index that is not one of the six (a hand-edited settings
// file) selects the default "2s", so a reading never starts with no interval.
int ValidRunRateIndex(int rateIndex);

} // namespace quiver
