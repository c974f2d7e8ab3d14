#include "base/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace quiver {

namespace {

// printf prints "nan", "-nan", "inf" and "-inf" for the special values.
bool AppendSpecial(std::string& out, double v) {
    if (std::isnan(v)) {
        out += std::signbit(v) ? "-nan" : "nan";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return true;
    }
    return false;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// A number that is the whole text once Trim has run and one leading '+' is dropped.
template <typename T> bool ParseWhole(std::string_view text, T& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

} // namespace

std::string FormatFixed(double v, int digits) {
    std::string out;
    if (digits == 2) {
        AppendFixed2(out, v);
        return out;
    }
    if (AppendSpecial(out, v)) {
        return out;
    }
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    out.assign(buf, res.ptr);
    return out;
}

char* WriteFixed2(char* out, double v) {
    // Fast path for values whose hundredths are not near a rounding boundary:
    // v * 100 differs from the exact product by far less than the margin, so
    // the nearest integer is the one printf rounds the exact value to.
    constexpr double kFastLimit = 1e9;
    constexpr double kMargin = 1e-4;
    if (std::fabs(v) < kFastLimit) {
        const double scaled = v * 100.0;
        const double nearest = std::nearbyint(scaled);
        if (std::fabs(scaled - nearest) < 0.5 - kMargin) {
            const auto hundredths = static_cast<std::uint64_t>(std::fabs(nearest));
            // printf keeps the sign of negative values that round to zero.
            if (std::signbit(v)) {
                *out++ = '-';
            }
            std::uint64_t whole = hundredths / 100;
            int digits = 1;
            for (std::uint64_t rest = whole / 10; rest != 0; rest /= 10) {
                ++digits;
            }
            char* p = out + digits;
            do {
                *--p = static_cast<char>('0' + whole % 10);
                whole /= 10;
            } while (whole != 0);
            out += digits;
            const auto fraction = static_cast<unsigned>(hundredths % 100);
            out[0] = '.';
            out[1] = static_cast<char>('0' + fraction / 10);
            out[2] = static_cast<char>('0' + fraction % 10);
            return out + 3;
        }
    }
    std::string special;
    if (AppendSpecial(special, v)) {
        std::copy(special.begin(), special.end(), out);
        return out + special.size();
    }
    return std::to_chars(out, out + kMaxFixed2Chars, v, std::chars_format::fixed, 2).ptr;
}

void AppendFixed2(std::string& out, double v) {
    char buf[kMaxFixed2Chars];
    out.append(buf, WriteFixed2(buf, v));
}

std::string FormatInt(std::int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

void AppendInt(std::string& out, std::int64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

std::string FormatG17(double v) {
    std::string out;
    if (AppendSpecial(out, v)) {
        return out;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    out.assign(buf, res.ptr);
    return out;
}

bool ParseDouble(std::string_view text, double& out) {
    return ParseWhole(text, out);
}

bool ParseInt(std::string_view text, std::int64_t& out) {
    return ParseWhole(text, out);
}

} // namespace quiver
