#pragma once
// The facts of a record's events as name and text pairs (every threshold used,
// the counts, the largest shock, the longest time above 2 g, each fall with its
// impact and height, the tilt reference, the tip events, the clipped samples
// and what the data cannot give), and the texts they are made of. The command
// line prints them as "NAME<TAB>TEXT" lines; the window shows them.
#include "analysis/Events.h"
#include "base/MachineText.h"

#include <ctime>
#include <string>
#include <vector>

namespace quiver {

struct EventFact {
    std::string name;
    std::string value;
};
std::vector<EventFact> EventFacts(const EventsResult& result, std::time_t start);

// The local ISO 8601 time of an instant `seconds` after the record's start.
class EventTimes {
public:
    explicit EventTimes(std::time_t start) : start_(start), iso_(start) {}
    std::time_t start() const { return start_; }
    std::string At(double seconds) {
        std::string s;
        iso_.Append(s, seconds);
        return s;
    }

private:
    std::time_t start_;
    IsoLocalTimes iso_;
};

// Fixed digits, without the sign of a value that rounds to zero.
std::string FixedText(double v, int digits);
// The shortest round-trip text; "null" for a value JSON cannot hold.
std::string ShortestText(double v);
// "0.250 to 0.350 s".
std::string DurationText(const Interval& d);
// "0.306 to 0.601 m (coarse)", or "unknown".
std::string HeightText(const FreeFall& f);

} // namespace quiver
