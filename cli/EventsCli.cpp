// The options of the events analysis, checked in one place for `events` and
// `analysis-report`.
#include "cli/EventsCli.h"

#include "base/NumberFormat.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace quiver {

namespace {

bool ParseNumbers(const QString& text, std::vector<double>& out) {
    out.clear();
    for (const QString& part : text.split(QLatin1Char(','))) {
        double v = 0.0;
        if (!ParseDouble(part.trimmed().toStdString(), v) || !std::isfinite(v)) {
            return false;
        }
        out.push_back(v);
    }
    return !out.empty();
}

// "90", "90s", "30min", "1h", "2d": seconds.
bool ParseSlot(const QString& text, double& seconds) {
    const std::pair<const char*, double> units[] = {
        {"min", 60.0}, {"s", 1.0}, {"h", 3600.0}, {"d", 86400.0}};
    double scale = 1.0;
    QString number = text;
    for (const auto& [suffix, factor] : units) {
        if (text.endsWith(QLatin1String(suffix))) {
            number = text.left(text.size() - static_cast<qsizetype>(std::strlen(suffix)));
            scale = factor;
            break;
        }
    }
    double v = 0.0;
    if (!ParseDouble(number.toStdString(), v) || !std::isfinite(v) || !(v > 0.0)) {
        return false;
    }
    seconds = v * scale;
    return true;
}

} // namespace

std::vector<CliOption> EventsCliOptions() {
    return {
        CliValue("--threshold", "G",
                 "The shock level of |d| in g (default 0.5); Motion Detection records keep the "
                 "motions that reach it."),
        CliValue("--join", "S", "Runs less than S seconds apart are one event (default 1)."),
        CliValue("--bins", "E1,E2,...",
                 "The rising bin edges of the histograms in g (default 0.5,1,2,3,4,6,8,12,16)."),
        CliValue("--slot", "30min",
                 "The time slot of the peak table, with s, min, h or d (default 1h)."),
        CliValue("--free-fall-level", "G",
                 "The vector sum at or below which a sample is falling (default 0.3)."),
        CliValue("--fall-window", "B,A",
                 "Seconds before and after a logger free-fall event to look in (default 1,3)."),
        CliValue("--tilt-limit", "DEG",
                 "The angle from the reference beyond which the logger is tipped (default 60)."),
        CliValue("--reference", "ROLL,PITCH",
                 "The reference orientation in degrees, in place of the one held longest.")};
}

bool ParseEventsOptions(const CliArgs& parsed, EventOptions& e, QString& error) {
    auto has = [&](const char* name) { return parsed.values.count(QLatin1String(name)) != 0; };
    auto number = [&](const char* name, double low, double& out) {
        double v = 0.0;
        if (!ParseDouble(parsed.Value(QLatin1String(name)).toStdString(), v) || !std::isfinite(v) ||
            !(v >= low)) {
            return false;
        }
        out = v;
        return true;
    };
    std::vector<double> list;
    if (has("--threshold")) {
        if (!number("--threshold", 0.0, e.thresholdG) || !(e.thresholdG > 0.0)) {
            error = QStringLiteral("--threshold takes a level above 0 in g");
            return false;
        }
        e.thresholdGiven = true;
    }
    if (has("--join") && !number("--join", 0.0, e.joinSeconds)) {
        error = QStringLiteral("--join takes seconds, 0 or more");
        return false;
    }
    if (has("--bins")) {
        bool rising = ParseNumbers(parsed.Value(QStringLiteral("--bins")), list);
        for (std::size_t i = 0; rising && i < list.size(); ++i) {
            rising = list[i] >= 0.0 && (i == 0 || list[i] > list[i - 1]);
        }
        if (!rising) {
            error = QStringLiteral("--bins takes rising edges in g, E1,E2,...");
            return false;
        }
        e.binEdgesG = list;
    }
    if (has("--slot") && !ParseSlot(parsed.Value(QStringLiteral("--slot")), e.slotSeconds)) {
        error = QStringLiteral("--slot takes a time above 0 with s, min, h or d (30min)");
        return false;
    }
    if (has("--free-fall-level") && !number("--free-fall-level", 0.0, e.freeFallLevelG)) {
        error = QStringLiteral("--free-fall-level takes a level in g, 0 or more");
        return false;
    }
    if (has("--fall-window")) {
        if (!ParseNumbers(parsed.Value(QStringLiteral("--fall-window")), list) ||
            list.size() != 2 || list[0] < 0.0 || list[1] < 0.0) {
            error = QStringLiteral("--fall-window takes BEFORE,AFTER in seconds, 0 or more");
            return false;
        }
        e.fallBeforeSeconds = list[0];
        e.fallAfterSeconds = list[1];
    }
    if (has("--tilt-limit") && (!number("--tilt-limit", 0.0, e.tiltLimitDeg) ||
                                !(e.tiltLimitDeg > 0.0) || e.tiltLimitDeg > 180.0)) {
        error = QStringLiteral("--tilt-limit takes degrees above 0, up to 180");
        return false;
    }
    if (has("--reference")) {
        if (!ParseNumbers(parsed.Value(QStringLiteral("--reference")), list) || list.size() != 2 ||
            std::fabs(list[0]) > 180.0 || std::fabs(list[1]) > 90.0) {
            error = QStringLiteral("--reference takes ROLL,PITCH in degrees (roll -180 to 180, "
                                   "pitch -90 to 90)");
            return false;
        }
        e.referenceGiven = true;
        e.referenceRollDeg = list[0];
        e.referencePitchDeg = list[1];
    }
    return true;
}

} // namespace quiver
