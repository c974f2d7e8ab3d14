#include "base/MachineText.h"

#include "base/TimeFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quiver {

namespace {

// Elapsed times past this cannot be a calendar time (about 31 million years);
// beyond it the sum with the start could overflow.
constexpr double kMaxElapsedSeconds = 1e15;

void AppendDigits(std::string& out, std::int64_t v, int width) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    out.append(buf, static_cast<std::size_t>(n));
}

} // namespace

namespace {

// Appends |r| / 1000 in plain digits without trailing zeros: "12.5", "0.05", "3".
void AppendThousandths(std::string& out, std::int64_t r) {
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint64_t u = static_cast<std::uint64_t>(r < 0 ? -r : r);
    int fraction = static_cast<int>(u % 1000);
    u /= 1000;
    if (fraction != 0) {
        int digits = 3;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        for (int k = 0; k < digits; ++k) {
            *--p = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    out.append(p, static_cast<std::size_t>(end - p));
}

} // namespace

void AppendShortest(std::string& out, double v) {
    if (!std::isfinite(v)) {
        return;
    }
    if (v == 0.0) {
        out += std::signbit(v) ? "-0" : "0";
        return;
    }
    // Most values are whole thousandths (hundredths of a g, milliseconds): a
    // decimal of at most 15 significant digits is the only one of its length
    // that reads back as its double, so its digits are the shortest ones.
    const double scaled = std::nearbyint(v * 1000.0);
    if (std::fabs(scaled) < 1e15 && scaled / 1000.0 == v) {
        if (v < 0) {
            out += '-';
        }
        AppendThousandths(out, static_cast<std::int64_t>(scaled));
        return;
    }
    // The shortest round-trip digits in scientific form: "-d.ddde+XX".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    char digitBuf[32];
    int k = 0;
    for (const char c : text.substr(0, e)) {
        if (c >= '0' && c <= '9' && k < static_cast<int>(sizeof digitBuf)) {
            digitBuf[k++] = c;
        }
    }
    const std::string_view digits(digitBuf, static_cast<std::size_t>(k));
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // The value is 0.DIGITS x 10^point.
    const int point = exponent + 1;
    if (v < 0) {
        out += '-';
    }
    if (k <= point && point <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(point - k), '0');
    } else if (0 < point && point <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (-6 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += point - 1 >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(point - 1));
    }
}

std::string FormatShortest(double v) {
    std::string out;
    AppendShortest(out, v);
    return out;
}

// The whole seconds and milliseconds of an elapsed time, each truncated
// toward zero; false when it is not finite or too far.
bool SplitElapsed(double elapsedSeconds, std::int64_t& seconds, std::int64_t& ms) {
    if (!std::isfinite(elapsedSeconds) || std::fabs(elapsedSeconds) > kMaxElapsedSeconds) {
        return false;
    }
    const double whole = std::trunc(elapsedSeconds);
    seconds = static_cast<std::int64_t>(whole);
    ms = static_cast<std::int64_t>(elapsedSeconds * 1000 - whole * 1000);
    // Before the start (a negative elapsed time) the milliseconds count back
    // from the next whole second; the instant is the same.
    if (ms < 0 || ms >= 1000) {
        const std::int64_t carry = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
        seconds += carry;
        ms -= carry * 1000;
    }
    return true;
}

std::string FormatIsoLocalTime(std::time_t start, double elapsedSeconds) {
    std::int64_t seconds = 0;
    std::int64_t ms = 0;
    if (!SplitElapsed(elapsedSeconds, seconds, ms)) {
        return {};
    }
    const auto fields = LocalFields(start + static_cast<std::time_t>(seconds));
    if (!fields || fields->tm_year < -1900 || fields->tm_year > 9999 - 1900) {
        return {};
    }
    std::string out;
    out.reserve(32);
    AppendDigits(out, fields->tm_year + 1900, 4);
    out += '-';
    AppendDigits(out, fields->tm_mon + 1, 2);
    out += '-';
    AppendDigits(out, fields->tm_mday, 2);
    out += 'T';
    AppendDigits(out, fields->tm_hour, 2);
    out += ':';
    AppendDigits(out, fields->tm_min, 2);
    out += ':';
    AppendDigits(out, fields->tm_sec, 2);
    out += '.';
    AppendDigits(out, ms, 3);
    const long offset = fields->tm_gmtoff;
    out += offset < 0 ? '-' : '+';
    const long magnitude = std::labs(offset);
    AppendDigits(out, magnitude / 3600, 2);
    out += ':';
    AppendDigits(out, magnitude / 60 % 60, 2);
    if (magnitude % 60 != 0) {
        out += ':';
        AppendDigits(out, magnitude % 60, 2);
    }
    return out;
}

void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else if (u < 0x80) {
            out += c;
        } else if (const std::size_t length = Utf8SequenceLength(utf8, i); length > 0) {
            out += utf8.substr(i, length);
            i += length - 1;
        } else {
            out += "\\\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    out += '"';
}

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

void AppendBackslashReplaced(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes, i);
        if (length > 0) {
            out += bytes.substr(i, length);
            i += length;
            continue;
        }
        const auto u = static_cast<unsigned char>(bytes[i]);
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
        ++i;
    }
}

void IsoLocalTimes::Append(std::string& out, double elapsedSeconds) {
    std::int64_t seconds = 0;
    std::int64_t ms = 0;
    if (!SplitElapsed(elapsedSeconds, seconds, ms)) {
        return;
    }
    AppendSplit(out, seconds, ms);
}

void IsoLocalTimes::AppendAfterMs(std::string& out, std::int64_t ms) {
    if (std::fabs(static_cast<double>(ms)) > kMaxElapsedSeconds * 1000) {
        return;
    }
    // Whole seconds toward the past, so that the milliseconds are 0 to 999.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((999 - ms) / 1000);
    AppendSplit(out, seconds, ms - seconds * 1000);
}

void IsoLocalTimes::AppendSplit(std::string& out, std::int64_t seconds, std::int64_t ms) {
    if (!valid_ || seconds != second_) {
        text_ = FormatIsoLocalTime(start_, static_cast<double>(seconds));
        second_ = seconds;
        valid_ = true;
    }
    // "YYYY-MM-DDTHH:MM:SS." is 20 characters; the milliseconds follow.
    constexpr std::size_t kMsAt = 20;
    if (text_.size() < kMsAt + 3) {
        return;
    }
    const std::size_t at = out.size();
    out += text_;
    out[at + kMsAt] = static_cast<char>('0' + ms / 100);
    out[at + kMsAt + 1] = static_cast<char>('0' + ms / 10 % 10);
    out[at + kMsAt + 2] = static_cast<char>('0' + ms % 10);
}

} // namespace quiver
