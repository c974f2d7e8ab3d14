#include "base/TimeFormat.h"

namespace quiver {

std::optional<std::time_t> MakeLocalTime(int year, int month, int day, int hour, int minute,
                                         int second) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const std::time_t t = std::mktime(&fields);
    if (t == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return t;
}

std::optional<std::tm> LocalFields(std::time_t t) {
    std::tm fields{};
    if (localtime_r(&t, &fields) == nullptr) {
        return std::nullopt;
    }
    return fields;
}

std::string FormatLocalTime(std::time_t t, const char* pattern) {
    const auto fields = LocalFields(t);
    if (!fields) {
        return {};
    }
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, pattern, &*fields);
    return std::string(buf, n);
}

} // namespace quiver
