#pragma once
// Runs a test in a given time zone: TZ is set (and tzset called) for the
// lifetime of the object and restored after it. The two clock changes of 2026
// in Europe/Berlin are the usual crossing points.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace quiver::test {

// 2026-03-29 01:00 UTC: 02:00 CET becomes 03:00 CEST.
constexpr std::time_t kBerlinSpringForward2026 = 1774746000;
// 2026-10-25 01:00 UTC: 03:00 CEST becomes 02:00 CET.
constexpr std::time_t kBerlinFallBack2026 = 1792890000;

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        if (std::FILE* f = std::fopen(("/usr/share/zoneinfo/" + zone).c_str(), "r")) {
            std::fclose(f);
            available_ = true;
        }
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Whether the system has the zone's rules (without them TZ means UTC).
    bool available() const { return available_; }

private:
    bool hadOld_ = false;
    bool available_ = false;
    std::string old_;
};

} // namespace quiver::test
