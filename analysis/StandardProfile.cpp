// Transport profiles: the profile's CSV, its density and mean square, and
// the measured Grms and the bands above the profile.
#include "analysis/StandardsCommon.h"

#include "base/Blanks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quiver {

namespace standards {

void AssessProfile(const MeasurementRecord& record, double interval, const AssessOptions& o,
                   Assessment& out) {
    const TransportProfile& profile = o.profile;
    out.title = "Transport test profile" + (profile.name.empty() ? "" : " " + profile.name);
    const double unit = 1.0 / MetersPerSecondSquaredPer(o.units) * kStandardGravity;
    const std::string u(UnitName(o.units));
    AnalysisResult r;
    const bool spectra = profile.points.size() >= 2 && !record.samples.empty() &&
                         Spectra(record, interval, AccelerationUnit::G, std::nullopt, r) &&
                         r.frequencyHz.size() >= 2;
    const double pLow = profile.points.empty() ? 0.0 : profile.points.front().hz;
    const double pHigh = profile.points.empty() ? 0.0 : profile.points.back().hz;
    double lo = 0, hi = 0, binHz = 0;
    if (spectra) {
        binHz = r.frequencyHz[1];
        lo = std::max(pLow, binHz);
        hi = std::min(pHigh, r.frequencyHz.back());
    }
    const bool have = spectra && lo < hi;
    const double profileMs = have ? ProfileMeanSquare(profile, lo, hi) : 0.0;
    double worstRatio = -1.0;
    int worstAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string k = kAxisKeys[axis];
        const std::string l = kAxisLabels[axis];
        std::optional<double> grms, ratio;
        if (have) {
            const double ms = BinnedMeanSquare(r.psd[axis], binHz, lo, hi);
            grms = std::sqrt(ms);
            ratio = profileMs > 0 ? *grms / std::sqrt(profileMs) : 0.0;
            if (*ratio > worstRatio) {
                worstRatio = *ratio;
                worstAxis = axis;
            }
            // Runs of bins above the profile.
            std::optional<ExceedanceBand> run;
            for (std::size_t b = 0; b <= r.frequencyHz.size(); ++b) {
                const bool inside =
                    b < r.frequencyHz.size() && r.frequencyHz[b] >= lo && r.frequencyHz[b] <= hi;
                const double p = inside ? ProfileDensity(profile, r.frequencyHz[b]) : 0.0;
                if (inside && p > 0 && r.psd[axis][b] > p) {
                    const double db = 10.0 * std::log10(r.psd[axis][b] / p);
                    if (!run) {
                        run = ExceedanceBand{axis, r.frequencyHz[b], r.frequencyHz[b], db};
                    }
                    run->endHz = r.frequencyHz[b];
                    run->largestRatioDb = std::max(run->largestRatioDb, db);
                } else if (run) {
                    out.bands.push_back(*run);
                    run.reset();
                }
            }
        }
        AddFigure(out, "grms_" + k, l + " measured Grms",
                  grms ? std::optional<double>(*grms * unit) : std::nullopt, u);
        AddFigure(out, "ratio_" + k, l + " ratio to the profile", ratio, {});
    }
    const auto when = [&](double v) { return have ? std::optional<double>(v) : std::nullopt; };
    AddFigure(out, "profile_grms", "Profile Grms over the band read",
              when(std::sqrt(profileMs) * unit), u);
    AddFigure(out, "profile_grms_full", "Profile Grms over its whole band",
              profile.points.size() >= 2
                  ? std::optional<double>(std::sqrt(ProfileMeanSquare(profile, pLow, pHigh)) * unit)
                  : std::nullopt,
              u);
    AddFigure(out, "band_low_hz", "Band read from", when(lo), "Hz");
    AddFigure(out, "band_high_hz", "Band read to", when(hi), "Hz");
    AddFigure(out, "ratio", "Largest ratio (worst axis)", when(worstRatio), {});
    AddText(out, "axis", "Worst axis", have ? kAxisLabels[worstAxis] : "");
    AddFigure(out, "exceedance_bands", "Bands above the profile",
              when(static_cast<double>(out.bands.size())), {});
    if (profile.points.size() < 2) {
        out.refusal = "No profile was given.";
        return;
    }
    if (!spectra) {
        out.refusal = "The record gives no spectrum to compare.";
        return;
    }
    SetCoverage(out, binHz, r.frequencyHz.back(), pLow, pHigh);
    if (!have) {
        out.refusal = "The record's band (" + Num(binHz) + " to " + Num(r.frequencyHz.back()) +
                      " Hz) does not overlap the profile's (" + Num(pLow) + " to " + Num(pHigh) +
                      " Hz).";
        return;
    }
    out.usable = true;
    out.covered = true;
    if (const std::string note = BurstNote(ReadSignal(record, interval, false)); !note.empty()) {
        out.notes.push_back(note);
    }
    std::size_t worstBands = 0;
    for (const ExceedanceBand& b : out.bands) {
        worstBands += b.axis == worstAxis ? 1 : 0;
    }
    if (worstRatio > 1.0) {
        out.level = VerdictLevel::Red;
        out.verdict = "indicative: above the profile (Grms ratio " + Num(worstRatio) + " on " +
                      kAxisLabels[worstAxis] + ")";
    } else if (!out.bands.empty()) {
        out.level = VerdictLevel::Amber;
        out.verdict = "indicative: inside the profile's Grms (ratio " + Num(worstRatio) + " on " +
                      kAxisLabels[worstAxis] + "), above it in " +
                      std::to_string(out.bands.size()) + " band" +
                      (out.bands.size() == 1 ? "" : "s");
    } else {
        out.level = VerdictLevel::Green;
        out.verdict = "indicative: inside the profile (Grms ratio " + Num(worstRatio) + " on " +
                      kAxisLabels[worstAxis] + ")";
    }
    (void)worstBands;
    out.plotHz = r.frequencyHz;
    out.measured = r.psd[worstAxis];
    out.measuredName = std::string(kAxisLabels[worstAxis]) + " PSD";
    out.curve.resize(r.frequencyHz.size());
    for (std::size_t k = 0; k < out.curve.size(); ++k) {
        out.curve[k] = ProfileDensity(profile, r.frequencyHz[k]);
    }
    out.curveName = "Profile";
    out.plotUnit = "g^2/Hz";
}

} // namespace standards

bool ParseProfileCsv(std::string_view text, TransportProfile& out, std::string& error) {
    out.points.clear();
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    const auto number = [](std::string_view s, double& v) {
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
    };
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
            error = "line " + std::to_string(lineNo) + ": expected frequency_hz,psd_g2_per_hz";
            return false;
        }
        const std::string_view a = TrimBlanks(line.substr(0, comma));
        const std::string_view b = TrimBlanks(line.substr(comma + 1));
        if (out.points.empty() && a == "frequency_hz" && b == "psd_g2_per_hz") {
            continue;
        }
        ProfilePoint p;
        if (!number(a, p.hz) || !number(b, p.g2PerHz)) {
            error = "line " + std::to_string(lineNo) + ": expected two numbers";
            return false;
        }
        if (!(p.hz > 0.0) || !(p.g2PerHz > 0.0)) {
            error = "line " + std::to_string(lineNo) + ": frequency and density must be positive";
            return false;
        }
        if (!out.points.empty() && !(p.hz > out.points.back().hz)) {
            error = "line " + std::to_string(lineNo) + ": frequencies must increase";
            return false;
        }
        out.points.push_back(p);
    }
    if (out.points.size() < 2) {
        error = "a profile needs at least two breakpoints";
        return false;
    }
    return true;
}

double ProfileDensity(const TransportProfile& profile, double hz) {
    const auto& p = profile.points;
    if (p.size() < 2 || hz < p.front().hz || hz > p.back().hz) {
        return 0.0;
    }
    for (std::size_t i = 1; i < p.size(); ++i) {
        if (hz <= p[i].hz) {
            const double b =
                std::log(p[i].g2PerHz / p[i - 1].g2PerHz) / std::log(p[i].hz / p[i - 1].hz);
            return p[i - 1].g2PerHz * std::pow(hz / p[i - 1].hz, b);
        }
    }
    return p.back().g2PerHz;
}

double ProfileMeanSquare(const TransportProfile& profile, double lowHz, double highHz) {
    const auto& p = profile.points;
    double sum = 0.0;
    for (std::size_t i = 1; i < p.size(); ++i) {
        const double fa = std::max(lowHz, p[i - 1].hz);
        const double fb = std::min(highHz, p[i].hz);
        if (!(fb > fa)) {
            continue;
        }
        const double f0 = p[i - 1].hz;
        const double p0 = p[i - 1].g2PerHz;
        const double b = std::log(p[i].g2PerHz / p0) / std::log(p[i].hz / f0);
        if (std::abs(b + 1.0) < 1e-12) {
            sum += p0 * f0 * std::log(fb / fa);
        } else {
            sum += p0 * f0 * (std::pow(fb / f0, b + 1.0) - std::pow(fa / f0, b + 1.0)) / (b + 1.0);
        }
    }
    return sum;
}

double BinnedMeanSquare(const std::vector<double>& density, double binHz, double lowHz,
                        double highHz) {
    double sum = 0.0;
    for (std::size_t k = 0; k < density.size(); ++k) {
        const double centre = static_cast<double>(k) * binHz;
        const double a = std::max(lowHz, centre - binHz / 2.0);
        const double b = std::min(highHz, centre + binHz / 2.0);
        if (b > a) {
            sum += density[k] * (b - a);
        }
    }
    return sum;
}

} // namespace quiver
