#pragma once
// Texts for output that other programs read (CSV and JSON): numbers in their
// shortest round-trip form, local times in ISO 8601, CSV fields and JSON
// strings. None of them depends on the locale. The Python reader in python/
// follows the same rules, so both write the same texts.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace quiver {

// The shortest decimal text that reads back as exactly `v`, laid out as
// JavaScript prints numbers: plain digits from 1e-7 up to 1e21 ("0.05", "1",
// "58978800", "0.000125"), an exponent outside ("1e-7", "2.5e+21"); negative
// zero is "-0". Nothing for NaN and the infinities, which CSV and JSON cannot
// hold as numbers.
void AppendShortest(std::string& out, double v);
std::string FormatShortest(double v);

// The local time of the instant `elapsedSeconds` after `start`, in ISO 8601
// with milliseconds and the offset from UTC that holds at that instant:
// "2026-01-15T09:30:00.050+01:00" (seconds in the offset only when it has
// them). The whole seconds and the milliseconds are taken as the sample time
// labels take them, each truncated toward zero. Empty when the elapsed time is
// not finite or beyond about 31 million years, or when the local year falls
// outside 0 to 9999.
std::string FormatIsoLocalTime(std::time_t start, double elapsedSeconds);

// FormatIsoLocalTime over many instants after one start, for long tables: the
// calendar fields are worked out once per whole second, the milliseconds put
// into that text. Appends the same text FormatIsoLocalTime gives.
class IsoLocalTimes {
public:
    explicit IsoLocalTimes(std::time_t start) : start_(start) {}
    void Append(std::string& out, double elapsedSeconds);
    // The instant a whole number of milliseconds after the start.
    void AppendAfterMs(std::string& out, std::int64_t ms);

private:
    void AppendSplit(std::string& out, std::int64_t seconds, std::int64_t ms);

    std::time_t start_;
    bool valid_ = false;
    std::int64_t second_ = 0;
    std::string text_; // the text of second_, ".000" in place of the milliseconds
};

// Appends `field` as one CSV field (RFC 4180): in double quotes, with every
// quote doubled, when it holds a comma, a quote, CR or LF; as it is otherwise.
void AppendCsvField(std::string& out, std::string_view field);

// Appends `utf8` as a JSON string, in quotes, with the quote, the backslash
// and the control characters escaped, and each byte that is not part of valid
// UTF-8 as the text \xNN (its backslash escaped as JSON wants it).
void AppendJsonString(std::string& out, std::string_view utf8);

// The length of the valid UTF-8 sequence that starts at `bytes[at]` (1 to 4),
// or 0 when the byte there starts none: a continuation byte, C0, C1, F5 to
// FF, an overlong form, a surrogate, a code past U+10FFFF or a cut sequence.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);
// Appends `bytes` as valid UTF-8: valid sequences as they are, every other
// byte as the four characters \xNN (lowercase hex), as Python's
// decode("utf-8", "backslashreplace") does.
void AppendBackslashReplaced(std::string& out, std::string_view bytes);

} // namespace quiver
