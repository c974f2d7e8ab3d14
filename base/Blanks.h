#pragma once
// The blanks around a field of a line of a text file that people edit (the
// settings file, a profile's CSV): spaces and tabs on both sides, and the CR
// that a line ending in CRLF leaves at its end.
#include <string_view>

namespace quiver {

inline std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace quiver
