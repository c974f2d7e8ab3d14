#pragma once
// Local calendar time: building a time from its fields and formatting it with
// strftime patterns ("%d/%m/%y", "%H:%M:%S"). Numeric fields do not depend on
// the locale; TZ is honoured.
#include <ctime>
#include <optional>
#include <string>

namespace quiver {

// mktime of the local fields with daylight saving decided by the system; nothing
// when the calendar cannot represent them.
std::optional<std::time_t> MakeLocalTime(int year, int month, int day, int hour, int minute,
                                         int second);

// strftime of the local time `t`; empty when localtime cannot represent `t`.
std::string FormatLocalTime(std::time_t t, const char* pattern);

// The local calendar fields of `t`; nothing when localtime fails.
std::optional<std::tm> LocalFields(std::time_t t);

} // namespace quiver
