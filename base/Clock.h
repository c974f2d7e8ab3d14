#pragma once
// The program's one source of the current time, so that tests can fix it.
#include <chrono>
#include <cstdint>
#include <ctime>

namespace quiver {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since the epoch; local calendar fields come from localtime.
    virtual std::time_t Now() const = 0;
    // Milliseconds since the epoch (UTC), for times finer than a second such as
    // the start of each 256 Hz capture. Clocks that only know seconds give the
    // whole second.
    virtual std::int64_t NowMs() const { return static_cast<std::int64_t>(Now()) * 1000; }
};

class SystemClock : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
    std::int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

class FixedClock : public IClock {
public:
    explicit FixedClock(std::time_t t = 0) : ms_(static_cast<std::int64_t>(t) * 1000) {}
    std::time_t Now() const override { return static_cast<std::time_t>(FloorDiv(ms_, 1000)); }
    std::int64_t NowMs() const override { return ms_; }
    void Set(std::time_t t) { ms_ = static_cast<std::int64_t>(t) * 1000; }
    void SetMs(std::int64_t ms) { ms_ = ms; }
    void Advance(std::time_t seconds) { ms_ += static_cast<std::int64_t>(seconds) * 1000; }
    void AdvanceMs(std::int64_t ms) { ms_ += ms; }

private:
    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
    }
    std::int64_t ms_;
};

} // namespace quiver
