#include "analysis/EventFacts.h"

#include "base/NumberFormat.h"

#include <cmath>

namespace quiver {

namespace {

std::string Fixed(double v, int digits) {
    return FixedText(v, digits);
}
std::string Number(double v) {
    return ShortestText(v);
}

} // namespace

std::string FixedText(double v, int digits) {
    std::string s = FormatFixed(v, digits);
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) {
        s.erase(0, 1);
    }
    return s;
}

std::string ShortestText(double v) {
    std::string s = FormatShortest(v);
    return s.empty() ? "null" : s;
}

std::string DurationText(const Interval& d) {
    return Fixed(d.low, 3) + " to " + Fixed(d.high, 3) + " s";
}

std::string HeightText(const FreeFall& f) {
    if (f.quality == HeightQuality::Unknown) {
        return "unknown";
    }
    std::string s = Fixed(f.heightM.low, 3) + " to " + Fixed(f.heightM.high, 3) + " m";
    if (f.quality == HeightQuality::Coarse) {
        s += " (coarse)";
    }
    return s;
}

std::vector<EventFact> EventFacts(const EventsResult& r, std::time_t start) {
    const EventOptions& o = r.options;
    EventTimes at(start);
    std::vector<EventFact> out;
    auto line = [&](std::string name, std::string value) {
        out.push_back({std::move(name), std::move(value)});
    };
    line("Samples",
         FormatInt(static_cast<std::int64_t>(r.samplesCount)) + " at " + Number(r.intervalS) +
             " s" + (r.fullResolution ? ", full-resolution readings" : ", hundredths of a g") +
             (r.burst ? ", " + FormatInt(static_cast<std::int64_t>(r.captures)) + " captures"
                      : std::string()));
    // The window's span, first to last sample: 1 s from 256 Hz to 50 ms, but
    // the five samples of a slow record span four intervals.
    const double span =
        std::round(static_cast<double>(r.gravityWindow - 1) * r.intervalS * 1000.0) / 1000.0;
    line("Gravity", "per axis the median of " +
                        FormatInt(static_cast<std::int64_t>(r.gravityWindow)) +
                        " samples centred on each (spanning " + Number(span) + " s)");
    line("Threshold", Number(o.thresholdG) + " g of dynamic acceleration, runs joined closer " +
                          "than " + Number(o.joinSeconds) + " s");
    std::size_t motions = 0, shocks = 0;
    for (const ShockEvent& e : r.shocks) {
        (e.kind == EventKind::Motion ? motions : shocks) += 1;
    }
    if (r.motionDetection) {
        line("Motions", FormatInt(static_cast<std::int64_t>(motions)));
    } else {
        line("Shock events", FormatInt(static_cast<std::int64_t>(shocks)));
    }
    const ShockEvent* largest = nullptr;
    for (const ShockEvent& e : r.shocks) {
        if (largest == nullptr || e.peakDynamicG > largest->peakDynamicG) {
            largest = &e;
        }
    }
    line("Largest shock", largest == nullptr ? std::string("none")
                                             : Fixed(largest->peakDynamicG, 3) + " g at " +
                                                   at.At(largest->peakDynamicS) + " (vector sum " +
                                                   Fixed(largest->peakVectorSumG, 3) + " g)");
    line("Longest time above 2 g",
         !r.timeAtLevelKnown ? std::string("not known (Motion Detection record)")
         : r.longestAbove2g.found
             ? Fixed(r.longestAbove2g.seconds, 3) + " s from " + at.At(r.longestAbove2g.startS)
             : std::string("none"));
    line("Clipped samples", FormatInt(static_cast<std::int64_t>(r.clippedSamples)));
    std::size_t logger = 0;
    for (const FreeFall& f : r.falls) {
        logger += f.fromLogger ? 1 : 0;
    }
    line("Free falls", FormatInt(static_cast<std::int64_t>(logger)) + " of the logger, " +
                           FormatInt(static_cast<std::int64_t>(r.falls.size() - logger)) +
                           " seen in samples only (vector sum at most " + Number(o.freeFallLevelG) +
                           " g)");
    for (std::size_t i = 0; i < r.falls.size(); ++i) {
        const FreeFall& f = r.falls[i];
        std::string s = f.fromLogger ? f.text : "seen in samples at " + at.At(f.fall.startS);
        if (!f.windowHasSamples) {
            s += ": no samples in its window";
        } else {
            s += ": impact " + Fixed(f.impactG, 2) + " g";
            if (r.intervalS >= 0.05 - 1e-12) {
                s += " (sampled)";
            }
            s += " at " + at.At(f.impactS);
            if (f.impactOffsetS) {
                s += " (" + Fixed(*f.impactOffsetS, 3) + " s after the event)";
            }
            s += ", height " + HeightText(f);
            if (f.fall.samples > 0) {
                s += " from " + FormatInt(static_cast<std::int64_t>(f.fall.samples)) +
                     " samples, " + DurationText(f.durationS);
            }
        }
        line("Fall " + std::to_string(i + 1), s);
    }
    if (r.referenceFound) {
        line("Tilt reference",
             "roll " + Fixed(r.referenceRollDeg, 1) + " deg, pitch " +
                 Fixed(r.referencePitchDeg, 1) + " deg" +
                 (o.referenceGiven ? " (given)" : " (held longest in the first 10 minutes)"));
    }
    line("Tip events", FormatInt(static_cast<std::int64_t>(r.tips.size())) + " (beyond " +
                           Number(o.tiltLimitDeg) + " deg for at least 2 s)");
    for (const std::string& limit : r.limits) {
        line("Note", limit);
    }

    return out;
}

} // namespace quiver
