#pragma once
// Number texts that are byte-identical to C's printf in the "C" locale, whatever
// locale the program runs in (a Qt application calls setlocale(LC_ALL, "")).
// std::to_chars rounds exact ties to even like printf; QString::number does not.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quiver {

// printf("%.*f", digits, v)
std::string FormatFixed(double v, int digits);
// printf("%.2f", v)
inline std::string FormatFixed2(double v) {
    return FormatFixed(v, 2);
}
// printf("%d", v) (and %lld)
std::string FormatInt(std::int64_t v);
// printf("%.17g", v)
std::string FormatG17(double v);

// Appends printf("%.2f", v) to `out` without a temporary string (hot loops).
void AppendFixed2(std::string& out, double v);
// Writes printf("%.2f", v) at `out`, which has room for kMaxFixed2Chars, and
// returns the end of what it wrote.
constexpr std::size_t kMaxFixed2Chars = 400;
char* WriteFixed2(char* out, double v);
// Appends printf("%d", v) to `out`.
void AppendInt(std::string& out, std::int64_t v);

// Locale-independent parsing of a whole text (leading and trailing blanks
// allowed); false when it is not a number.
bool ParseDouble(std::string_view text, double& out);
bool ParseInt(std::string_view text, std::int64_t& out);

} // namespace quiver
