// Machine severity: the velocity RMS of each axis, its zone for the class or
// group, and the operational limits of a baseline.
#include "analysis/StandardsCommon.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quiver {

namespace standards {

void AssessMachine(const MeasurementRecord& record, double interval, const AssessOptions& o,
                   Assessment& out) {
    out.title = "Machine severity zones (ISO 10816-1 / 20816, ISO 10816-3)";
    const ZoneBoundaries b = BoundariesOf(o.category);
    const double nyquist = 0.5 / interval;
    AnalysisResult r;
    const bool have = !record.samples.empty() && nyquist >= kMachineMinNyquistHz &&
                      Spectra(record, interval, AccelerationUnit::MetersPerSecondSquared,
                              BandLimits{kMachineBandLowHz, nyquist}, r);
    double worst = 0.0;
    int worstAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
        std::optional<double> v;
        if (have) {
            v = r.axes[axis].band.velocityRmsMmS;
        }
        if (v && *v > worst) {
            worst = *v;
            worstAxis = axis;
        }
        AddFigure(out, std::string("velocity_rms_") + kAxisKeys[axis],
                  std::string(kAxisLabels[axis]) + " velocity RMS", v, "mm/s");
    }
    const bool haveWorst = have && r.axes[worstAxis].band.velocityRmsMmS.has_value();
    const auto when = [&](double v) { return haveWorst ? std::optional<double>(v) : std::nullopt; };
    AddFigure(out, "velocity_rms_max", "Largest velocity RMS", when(worst), "mm/s");
    AddText(out, "axis", "Largest axis", haveWorst ? kAxisLabels[worstAxis] : "");
    AddText(out, "zone", "Zone", haveWorst ? std::string(1, ZoneOf(worst, b)) : "");
    AddText(out, "class_or_group", "Class or group", std::string(CategoryName(o.category)));
    AddFigure(out, "boundary_ab", "A/B boundary", b.ab, "mm/s");
    AddFigure(out, "boundary_bc", "B/C boundary", b.bc, "mm/s");
    AddFigure(out, "boundary_cd", "C/D boundary", b.cd, "mm/s");
    std::optional<double> alarm, trip;
    if (o.baselineMmS) {
        const OperationalLimits limits = OperationalLimitsOf(b, *o.baselineMmS);
        alarm = limits.alarm;
        trip = limits.trip;
    }
    AddFigure(out, "baseline", "Baseline", o.baselineMmS, "mm/s");
    AddFigure(out, "alarm", "ALARM", alarm, "mm/s");
    AddFigure(out, "trip", "TRIP", trip, "mm/s");
    if (record.samples.empty()) {
        out.refusal = "The record holds no samples.";
        return;
    }
    if (nyquist < kMachineMinNyquistHz) {
        out.refusal = "The record's Nyquist frequency is " + Num(nyquist) +
                      " Hz: the severity zones read velocity from 10 Hz up, and a record "
                      "sampled this slowly covers too little of the 10 to 1,000 Hz band.";
        return;
    }
    if (!haveWorst) {
        out.refusal = "The record's spectrum has no bin from 10 Hz up.";
        return;
    }
    out.usable = true;
    out.covered = true;
    SetCoverage(out, kMachineBandLowHz, nyquist, kMachineBandLowHz, kMachineBandHighHz);
    out.notes.push_back("The sensor's own bandwidth is not known: the zone is indicative, not a "
                        "bound.");
    const char zone = ZoneOf(worst, b);
    out.level = zone <= 'B'   ? VerdictLevel::Green
                : zone == 'C' ? VerdictLevel::Amber
                              : VerdictLevel::Red;
    out.verdict = std::string("indicative: zone ") + zone + " for " +
                  (o.category <= MachineCategory::ClassIV ? "class " : "group ") +
                  std::string(CategoryName(o.category)) + " (" + Num(worst) + " mm/s on " +
                  kAxisLabels[worstAxis] + ")";
    if (alarm && trip) {
        if (worst > *trip) {
            out.verdict += ", above TRIP (" + Num(*trip) + " mm/s)";
            out.level = VerdictLevel::Red;
        } else if (worst > *alarm) {
            out.verdict += ", above ALARM (" + Num(*alarm) + " mm/s)";
            out.level = std::max(out.level, VerdictLevel::Amber);
        } else {
            out.verdict += ", below ALARM (" + Num(*alarm) + " mm/s)";
        }
    }
    out.plotHz = r.frequencyHz;
    out.measured.resize(r.frequencyHz.size());
    for (std::size_t k = 0; k < out.measured.size(); ++k) {
        const double f = r.frequencyHz[k];
        // Only the band read (an empty value is not drawn on a logarithmic axis).
        out.measured[k] = f >= kMachineBandLowHz
                              ? r.amplitude[worstAxis][k] / (kTwoPi * f) * 1000.0 / std::sqrt(2.0)
                              : 0.0;
    }
    out.measuredName = std::string(kAxisLabels[worstAxis]) + " velocity RMS per bin";
    out.curve.resize(r.frequencyHz.size());
    for (std::size_t k = 0; k < out.curve.size(); ++k) {
        out.curve[k] = r.frequencyHz[k] >= kMachineBandLowHz ? b.bc : 0.0;
    }
    out.curveName = "B/C boundary";
    out.plotUnit = "mm/s";
}

} // namespace standards

OperationalLimits OperationalLimitsOf(const ZoneBoundaries& b, double baselineMmS) {
    return {std::min(baselineMmS + kAlarmStep * b.bc, kAlarmCap * b.bc), kTripFactor * b.cd};
}

ZoneBoundaries BoundariesOf(MachineCategory category) {
    switch (category) {
    case MachineCategory::ClassI:
        return kClassI;
    case MachineCategory::ClassII:
        return kClassII;
    case MachineCategory::ClassIII:
        return kClassIII;
    case MachineCategory::ClassIV:
        return kClassIV;
    case MachineCategory::Group1Rigid:
        return kGroup1Rigid;
    case MachineCategory::Group1Flexible:
        return kGroup1Flexible;
    case MachineCategory::Group2Rigid:
        return kGroup2Rigid;
    case MachineCategory::Group2Flexible:
        return kGroup2Flexible;
    }
    return kClassII;
}

namespace {
constexpr std::pair<MachineCategory, std::string_view> kCategoryNames[] = {
    {MachineCategory::ClassI, "I"},       {MachineCategory::ClassII, "II"},
    {MachineCategory::ClassIII, "III"},   {MachineCategory::ClassIV, "IV"},
    {MachineCategory::Group1Rigid, "1r"}, {MachineCategory::Group1Flexible, "1f"},
    {MachineCategory::Group2Rigid, "2r"}, {MachineCategory::Group2Flexible, "2f"},
};
} // namespace

std::string_view CategoryName(MachineCategory category) {
    for (const auto& [c, name] : kCategoryNames) {
        if (c == category) {
            return name;
        }
    }
    return "II";
}

std::optional<MachineCategory> CategoryFromName(std::string_view name) {
    for (const auto& [c, n] : kCategoryNames) {
        if (n == name) {
            return c;
        }
    }
    return std::nullopt;
}

char ZoneOf(double velocityMmS, const ZoneBoundaries& b) {
    if (velocityMmS <= b.ab) {
        return 'A';
    }
    if (velocityMmS <= b.bc) {
        return 'B';
    }
    return velocityMmS <= b.cd ? 'C' : 'D';
}

} // namespace quiver
