#include "logger/DialogRules.h"

#include "base/NumberFormat.h"

#include <array>
#include <climits>

namespace quiver {

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

int ClampRateValue(int unit, int value) {
    if (unit == kUnitMs && value >= 1000) {
        value = 999;
    } else if ((unit == kUnitSecond || unit == kUnitMinute) && value >= 60) {
        value = 59;
    } else if (unit == kUnitHour && value > 12) {
        value = 12;
    }
    if (value <= 0) {
        value = 1;
    }
    return value;
}

int RateValueAfterUnitChange(int unit, int value) {
    if (unit == kUnitMs && value < kMinRateMs) {
        return kMinRateMs;
    }
    if ((unit == kUnitSecond || unit == kUnitMinute) && value >= 60) {
        return 59;
    }
    if (unit == kUnitHour && value > 12) {
        return 12;
    }
    return value;
}

std::uint16_t SetupRateCode(int unit, int value) {
    return static_cast<std::uint16_t>((unit & 3) + 4 * value);
}

std::string NormalizePointsText(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    int value = LeadingInt(text);
    if (value < kMinPoints) {
        value = kMinPoints;
    } else if (value > kMaxPoints) {
        value = kMaxPoints;
    }
    return FormatInt(value);
}

std::uint16_t LiveIntervalMs(int rateIndex) {
    static constexpr std::array<std::uint16_t, kRunRateCount> kIntervals{500,  1000,  2000,
                                                                         5000, 10000, 60000};
    if (rateIndex < 0 || rateIndex >= kRunRateCount) {
        return 0;
    }
    return kIntervals[static_cast<std::size_t>(rateIndex)];
}

int ValidRunRateIndex(int rateIndex) {
    return rateIndex >= 0 && rateIndex < kRunRateCount ? rateIndex : kDefaultRunRateIndex;
}

} // namespace quiver
