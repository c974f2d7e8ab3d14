#pragma once
// The program's one source of the current time, so that tests can fix it.
#include <ctime>

namespace quiver {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since the epoch; local calendar fields come from localtime.
    virtual std::time_t Now() const = 0;
};

class SystemClock : public IClock {
public:
    std::time_t Now() const override { return std::time(nullptr); }
};

class FixedClock : public IClock {
public:
    explicit FixedClock(std::time_t t = 0) : t_(t) {}
    std::time_t Now() const override { return t_; }
    void Set(std::time_t t) { t_ = t; }
    void Advance(std::time_t seconds) { t_ += seconds; }

private:
    std::time_t t_;
};

} // namespace quiver
