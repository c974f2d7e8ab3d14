#include "analysis/Standards.h"

#include "analysis/Analysis.h"
#include "analysis/HighPass.h"
#include "analysis/RealFft.h"
#include "analysis/Windows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>
#include <numbers>

namespace quiver {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr const char* kAxisKeys[3] = {"x", "y", "z"};
constexpr const char* kAxisLabels[3] = {"X", "Y", "Z"};

// A number for a sentence: up to `digits` significant digits, as %g.
std::string Num(double v, int digits = 3) {
    if (!std::isfinite(v)) {
        return "-";
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, res.ptr);
}

// ---- The record as evenly sampled segments in m/s² ----------------------------

struct Segment {
    std::size_t first = 0;
    std::size_t count = 0;
    double startSeconds = 0.0;
};

struct Signal {
    double fs = 0.0;
    bool burst = false;
    bool readings = false;
    std::size_t samples = 0;
    std::array<std::vector<double>, 3> a; // m/s²
    std::vector<Segment> segments;
    double spanSeconds = 0.0; // from the first segment's start to the last one's end
};

// The record's segments, and with `axes` its three axes in m/s².
Signal ReadSignal(const MeasurementRecord& record, double interval, bool axes = true) {
    Signal s;
    s.fs = 1.0 / interval;
    s.samples = record.samples.size();
    s.readings = UsesReadings(record);
    for (int axis = 0; axes && axis < 3; ++axis) {
        const AxisSeries series = AxisSeriesOf(record, axis);
        std::vector<double>& out = s.a[axis];
        out.resize(series.size);
        for (std::size_t i = 0; i < series.size; ++i) {
            out[i] = series.values[i * series.stride] * kStandardGravity;
        }
    }
    const std::size_t n = s.samples;
    const MeasurementHeader& h = record.header;
    if (n == 0) {
        return s;
    }
    if (h.IsSpectralCapture() && n % kCaptureSamples == 0) {
        s.burst = true;
        const std::size_t k = n / kCaptureSamples;
        const bool timed = record.captureStartsMs.size() == k;
        for (std::size_t i = 0; i < k; ++i) {
            const double start =
                timed ? static_cast<double>(record.captureStartsMs[i] - record.captureStartsMs[0]) /
                            1000.0
                      : 2.0 * static_cast<double>(i);
            s.segments.push_back({i * kCaptureSamples, kCaptureSamples, start});
        }
    } else if (!record.isRealTime && h.IsMotionDetection() && record.samplePositions.size() == n) {
        const auto& p = record.samplePositions;
        std::size_t first = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            if (i == n || static_cast<std::int64_t>(p[i]) - p[i - 1] != 1) {
                s.segments.push_back({first, i - first, p[first] * interval});
                first = i;
            }
        }
    } else {
        s.segments.push_back({0, n, 0.0});
    }
    const Segment& last = s.segments.back();
    s.spanSeconds =
        last.startSeconds + static_cast<double>(last.count) * interval - s.segments[0].startSeconds;
    return s;
}

double MeasuredSeconds(const Signal& s) {
    return static_cast<double>(s.samples) / s.fs;
}

std::size_t ShortestSegment(const Signal& s) {
    std::size_t m = s.samples;
    for (const Segment& g : s.segments) {
        m = std::min(m, g.count);
    }
    return m;
}

std::string Coverage(double coveredLow, double coveredHigh, double askedLow, double askedHigh) {
    const auto hz = [](double v) { return Num(v, 6); };
    std::string out = "The record covers " + hz(coveredLow) + " to " + hz(coveredHigh) +
                      " Hz of the " + hz(askedLow) + " to " + hz(askedHigh) + " Hz asked for";
    std::vector<std::string> missing;
    if (coveredLow > askedLow) {
        missing.push_back(hz(askedLow) + " to " + hz(std::min(coveredLow, askedHigh)) + " Hz");
    }
    if (coveredHigh < askedHigh) {
        missing.push_back(hz(std::max(coveredHigh, askedLow)) + " to " + hz(askedHigh) + " Hz");
    }
    if (!missing.empty()) {
        out += "; missing: " + missing[0];
        if (missing.size() > 1) {
            out += " and " + missing[1];
        }
    }
    return out + '.';
}

void SetCoverage(Assessment& a, double coveredLow, double coveredHigh, double askedLow,
                 double askedHigh) {
    a.coveredLowHz = coveredLow;
    a.coveredHighHz = coveredHigh;
    a.askedLowHz = askedLow;
    a.askedHighHz = askedHigh;
    a.coverage = Coverage(coveredLow, coveredHigh, askedLow, askedHigh);
}

std::string BurstNote(const Signal& s) {
    if (!s.burst || s.segments.size() < 2 || !(s.spanSeconds > 0.0)) {
        return {};
    }
    const double share = MeasuredSeconds(s) / s.spanSeconds;
    return "The bursts hold " + Num(MeasuredSeconds(s), 6) + " s of the " + Num(s.spanSeconds, 6) +
           " s from the first to the last (" + Num(100.0 * share, 3) +
           " %): what happens between captures is not seen.";
}

void AddFigure(Assessment& a, std::string key, std::string label, std::optional<double> value,
               std::string unit) {
    a.figures.push_back({std::move(key), std::move(label), value, std::move(unit), {}});
}

void AddText(Assessment& a, std::string key, std::string label, std::string text) {
    a.figures.push_back({std::move(key), std::move(label), std::nullopt, {}, std::move(text)});
}

// The Hann analysis of the record in `units`, over `band`; false when it fails.
bool Spectra(const MeasurementRecord& record, double interval, AccelerationUnit units,
             std::optional<BandLimits> band, AnalysisResult& out) {
    AnalysisOptions o;
    o.units = units;
    o.band = band;
    return AnalyzeRecord(record, interval, o, out) == AnalysisStatus::Ok;
}

// ---- Weightings -----------------------------------------------------------------

std::complex<double> Response(const WeightingParameters& p, double hz) {
    using C = std::complex<double>;
    const C s(0.0, kTwoPi * hz);
    const double w1 = kTwoPi * p.f1, w2 = kTwoPi * p.f2, w3 = kTwoPi * p.f3, w4 = kTwoPi * p.f4;
    const C hh = 1.0 / (1.0 + std::numbers::sqrt2 * w1 / s + (w1 / s) * (w1 / s));
    const C hl = 1.0 / (1.0 + std::numbers::sqrt2 * s / w2 + (s / w2) * (s / w2));
    const C ht = (1.0 + s / w3) / (1.0 + s / (p.q4 * w4) + (s / w4) * (s / w4));
    C w = hh * hl * ht;
    if (p.step) {
        const double w5 = kTwoPi * p.f5, w6 = kTwoPi * p.f6;
        w *= (s * s + s * w5 / p.q5 + w5 * w5) / (s * s + s * w6 / p.q6 + w6 * w6);
    }
    return w;
}

// Weights segments of one length in turn.
class SegmentWeighter {
public:
    SegmentWeighter(std::size_t n, double fs, Weighting weighting)
        : fft_(n), in_(n), out_(n), h_(n) {
        for (std::size_t k = 0; k < n; ++k) {
            const bool negative = k > n / 2;
            const double f =
                static_cast<double>(negative ? n - k : k) * fs / static_cast<double>(n);
            const std::complex<double> w = k == 0 ? 0.0 : WeightingResponse(weighting, f);
            h_[k] = negative ? std::conj(w) : w;
        }
        // The Nyquist bin of an even length is real in the transform of a
        // real signal: its weight keeps the output real.
        if (n % 2 == 0 && n > 0) {
            h_[n / 2] = std::abs(h_[n / 2]);
        }
    }
    std::size_t size() const { return fft_.size(); }

    void Run(const double* x, double* y) {
        const std::size_t n = fft_.size();
        for (std::size_t j = 0; j < n; ++j) {
            in_[j] = x[j];
        }
        fft_.Forward(in_.data(), out_.data());
        // The inverse as the conjugate of the forward transform of the conjugate.
        for (std::size_t k = 0; k < n; ++k) {
            in_[k] = std::conj(out_[k] * h_[k]);
        }
        fft_.Forward(in_.data(), out_.data());
        const double scale = 1.0 / static_cast<double>(n);
        for (std::size_t j = 0; j < n; ++j) {
            y[j] = out_[j].real() * scale;
        }
    }

private:
    ComplexFft fft_;
    std::vector<std::complex<double>> in_, out_, h_;
};

// ---- Whole-body vibration -----------------------------------------------------------

// The longest block weighted in one transform.
constexpr std::size_t kWeightBlock = 65536;

struct AxisExposure {
    double aw = 0.0;
    double crest = 0.0;
    double vdv = 0.0;
    std::optional<double> mtvv;
};

AxisExposure WeighAxis(const Signal& s, int axis) {
    const Weighting weighting = AxisWeighting(axis);
    const std::vector<double>& a = s.a[axis];
    const std::size_t window = static_cast<std::size_t>(std::lround(s.fs));
    std::optional<SegmentWeighter> weighter;
    std::vector<double> y;
    double sum2 = 0.0, sum4 = 0.0, peak = 0.0, mtvvSquare = -1.0;
    for (const Segment& g : s.segments) {
        if (g.count < 2) {
            continue; // one sample has no weighted content
        }
        // A long run is weighted in blocks of at most kWeightBlock samples.
        y.resize(g.count);
        for (std::size_t done = 0; done < g.count;) {
            std::size_t block = std::min(kWeightBlock, g.count - done);
            if (g.count - done - block < 2 && g.count - done > block) {
                block = g.count - done; // no last block of one sample
            }
            if (!weighter || weighter->size() != block) {
                weighter.emplace(block, s.fs, weighting);
            }
            weighter->Run(a.data() + g.first + done, y.data() + done);
            done += block;
        }
        double run = 0.0;
        for (std::size_t i = 0; i < g.count; ++i) {
            const double v2 = y[i] * y[i];
            sum2 += v2;
            sum4 += v2 * v2;
            peak = std::max(peak, std::abs(y[i]));
            if (window >= 1 && g.count >= window) {
                run += v2;
                if (i >= window) {
                    run -= y[i - window] * y[i - window];
                }
                if (i + 1 >= window) {
                    mtvvSquare = std::max(mtvvSquare, run / static_cast<double>(window));
                }
            }
        }
    }
    AxisExposure e;
    const double n = static_cast<double>(s.samples);
    e.aw = std::sqrt(sum2 / n);
    e.crest = e.aw > 0.0 ? peak / e.aw : 0.0;
    e.vdv = std::pow(sum4 / s.fs, 0.25);
    if (mtvvSquare >= 0.0) {
        e.mtvv = std::sqrt(std::max(0.0, mtvvSquare));
    }
    return e;
}

constexpr const char* kExposureWords[5] = {"below the action value", "at the action value",
                                           "above the action value", "at the limit value",
                                           "above the limit value"};

void AssessWholeBody(const MeasurementRecord& record, double interval, const AssessOptions& o,
                     Assessment& out) {
    out.title = "Whole-body vibration (ISO 2631-1, health; Directive 2002/44/EC)";
    const Signal s = ReadSignal(record, interval);
    const double unit = 1.0 / MetersPerSecondSquaredPer(o.units);
    const std::string u(UnitName(o.units));
    const bool have = s.samples >= 2 && ShortestSegment(s) >= 2;
    std::array<AxisExposure, 3> e{};
    if (have) {
        // The axes are independent: one thread each.
        std::array<std::future<AxisExposure>, 3> work;
        for (int axis = 0; axis < 3; ++axis) {
            work[axis] = std::async(std::launch::async, [&s, axis] { return WeighAxis(s, axis); });
        }
        for (int axis = 0; axis < 3; ++axis) {
            e[axis] = work[axis].get();
        }
    }
    const double tm = have ? MeasuredSeconds(s) : 0.0;
    const double t = o.exposureHours ? *o.exposureHours * 3600.0 : tm;
    const DailyExposure d = DailyExposureOf({e[0].aw, e[1].aw, e[2].aw},
                                            {e[0].vdv, e[1].vdv, e[2].vdv}, tm, t, o.axisK);
    const auto when = [&](double v) { return have ? std::optional<double>(v) : std::nullopt; };
    double av2 = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string k = kAxisKeys[axis];
        const std::string l = kAxisLabels[axis];
        const AxisExposure& x = e[axis];
        AddFigure(out, "a_w_" + k, l + " weighted RMS a_w" + (axis == 2 ? " (Wk)" : " (Wd)"),
                  when(x.aw * unit), u);
        AddFigure(out, "crest_" + k, l + " crest factor", when(x.crest), {});
        AddFigure(out, "vdv_" + k, l + " VDV (measured)", when(x.vdv), "m/s^1.75");
        AddFigure(out, "mtvv_" + k, l + " MTVV",
                  have && x.mtvv ? std::optional<double>(*x.mtvv * unit) : std::nullopt, u);
        AddFigure(out, "mtvv_ratio_" + k, l + " MTVV / a_w",
                  have && x.mtvv && x.aw > 0 ? std::optional<double>(*x.mtvv / x.aw) : std::nullopt,
                  {});
        AddFigure(out, "vdv_ratio_" + k, l + " VDV / (a_w T^1/4)",
                  have && x.aw > 0 ? std::optional<double>(x.vdv / (x.aw * std::pow(tm, 0.25)))
                                   : std::nullopt,
                  {});
        AddFigure(out, "evdv_" + k, l + " estimated VDV (eVDV)", when(d.evdv[axis]), "m/s^1.75");
        AddFigure(out, "vdv_scaled_" + k, l + " measured VDV scaled to the exposure",
                  when(d.scaledVdv[axis]), "m/s^1.75");
        av2 += std::pow(o.axisK[axis] * x.aw, 2);
    }
    const auto finite = [&](double v) {
        return have && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    };
    AddFigure(out, "a_v", "Vector a_v", when(std::sqrt(av2) * unit), u);
    AddFigure(out, "measured_s", "Measured time", when(tm), "s");
    AddFigure(out, "exposure_h", "Exposure", when(t / 3600.0), "h");
    AddFigure(out, "a8", "A(8)", when(d.a8 * unit), u);
    AddFigure(out, "hours_to_action", "Hours to the action value", finite(d.hoursToAction), "h");
    AddFigure(out, "hours_to_limit", "Hours to the limit value", finite(d.hoursToLimit), "h");
    AddFigure(out, "vdv_exposure", "VDV of the exposure (largest)", when(d.vdv), "m/s^1.75");

    if (!have) {
        out.usable = false;
        // A Motion Detection record may hold long runs and one of a single
        // sample: say which, not that no run is long enough.
        out.refusal = s.samples < 2
                          ? "The record holds fewer than two samples to weight."
                          : "The record holds a run of a single sample between its gaps: the "
                            "weighting needs every run to hold two samples or more.";
        return;
    }
    out.usable = true;
    const double nyquist = s.fs / 2.0;
    const double low = s.fs / static_cast<double>(ShortestSegment(s));
    SetCoverage(out, low, nyquist, kWholeBodyBandLowHz, kWholeBodyBandHighHz);
    out.covered = nyquist >= kWholeBodyBandHighHz;
    if (!o.exposureHours) {
        out.notes.push_back("No exposure given: the daily figures take the measured time (" +
                            Num(tm, 6) + " s) as the exposure.");
    }
    if (s.burst) {
        out.notes.push_back(
            "The weighting is applied per 1 s capture in the frequency domain: tones between "
            "the 1 Hz bins read low (2 to 5 % at 4.5 Hz through Wk, 7 to 13 % at 1.5 Hz "
            "through Wd, as the tone's phase goes round), so x and y are understated; the 0.5 to 1 "
            "Hz part of the band is "
            "missing.");
        if (const std::string note = BurstNote(s); !note.empty()) {
            out.notes.push_back(note);
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (e[axis].crest > kCrestFactorLimit) {
            out.notes.push_back(std::string("The crest factor of ") + kAxisLabels[axis] + " is " +
                                Num(e[axis].crest) +
                                ", above 9: the basic method underestimates; its VDV is " +
                                Num(e[axis].vdv) + " m/s^1.75.");
        }
        const AxisExposure& x = e[axis];
        if ((x.mtvv && x.aw > 0 && *x.mtvv / x.aw > kMtvvRatioLimit) ||
            (x.aw > 0 && x.vdv / (x.aw * std::pow(tm, 0.25)) > kVdvRatioLimit)) {
            out.notes.push_back(std::string("On ") + kAxisLabels[axis] +
                                " the additional methods apply (MTVV / a_w above 1.5 or VDV / "
                                "(a_w T^1/4) above 1.75).");
        }
    }
    if (!out.covered) {
        out.notes.push_back("The Nyquist frequency is " + Num(nyquist) +
                            " Hz, below 80 Hz: the figures cover " + Num(low) + " to " +
                            Num(nyquist) + " Hz only, and no verdict is given.");
        return;
    }
    const int a8Step = d.a8Step;
    const int vdvStep = d.vdvStep;
    const int worst = std::max(a8Step, vdvStep);
    out.level = worst == 0   ? VerdictLevel::Green
                : worst <= 2 ? VerdictLevel::Amber
                             : VerdictLevel::Red;
    out.verdict = std::string("indicative: ") + kExposureWords[worst] + " (A(8) " +
                  Num(d.a8 * unit) + ' ' + u + ", " + kExposureWords[a8Step] + "; VDV " +
                  Num(d.vdv) + " m/s^1.75, " + kExposureWords[vdvStep] + ")";

    AnalysisResult r;
    if (o.withPlot && Spectra(record, interval, o.units, std::nullopt, r)) {
        out.plotHz = r.frequencyHz;
        out.measured = r.amplitude[2];
        out.curve = r.amplitude[2];
        for (std::size_t k = 0; k < out.curve.size(); ++k) {
            out.curve[k] *= WeightingMagnitude(Weighting::Wk, out.plotHz[k]);
        }
        out.measuredName = "Z amplitude";
        out.curveName = "Z weighted (Wk)";
        out.plotUnit = u;
    }
}

// ---- Machine severity -----------------------------------------------------------------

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

// ---- Structural vibration -----------------------------------------------------------------

struct SegmentPeak {
    double ppvMmS = 0.0;
    double dominantHz = 0.0;
    double lineMmS = 0.0;
    double ratio = 0.0;
    std::size_t segment = 0;
    std::vector<double> spectrumHz, spectrum; // the velocity's amplitude, mm/s (for a plot)
};

// What the segments of one length share: the transform, the Hann window and
// the buffers.
struct PeakWorkspace {
    explicit PeakWorkspace(std::size_t n)
        : fft(n), window(MakeWindow(WindowKind::Hann, n)), v(n), buf(n), bins(fft.bins()) {
        for (double w : window) {
            windowSum += w;
        }
    }
    RealFft fft;
    std::vector<double> window, v, buf, work;
    std::vector<std::complex<double>> bins;
    double windowSum = 0.0;
};

SegmentPeak PeakOfSegment(const double* a, std::size_t n, double fs, int line, PeakWorkspace& ws,
                          bool keepSpectrum) {
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mean += a[i];
    }
    mean /= static_cast<double>(n);
    std::vector<double>& v = ws.v;
    v[0] = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        v[i] = v[i - 1] + ((a[i - 1] - mean) + (a[i] - mean)) / (2.0 * fs);
    }
    // The least-squares line over i = 0 to n - 1.
    const double nn = static_cast<double>(n);
    const double im = (nn - 1.0) / 2.0;
    double vm = 0.0, sxy = 0.0, sxx = 0.0;
    for (double x : v) {
        vm += x;
    }
    vm /= nn;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(i) - im;
        sxy += d * (v[i] - vm);
        sxx += d * d;
    }
    const double slope = sxx > 0 ? sxy / sxx : 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        v[i] -= vm + slope * (static_cast<double>(i) - im);
    }
    HighPassZeroPhaseInto(v.data(), n, fs, kHighPassCutoffHz, ws.work, v.data());
    SegmentPeak p;
    for (std::size_t i = 0; i < n; ++i) {
        p.ppvMmS = std::max(p.ppvMmS, std::abs(v[i]) * 1000.0);
        ws.buf[i] = v[i] * ws.window[i];
    }
    // The largest peak of the velocity's Hann amplitude spectrum.
    ws.fft.Forward(ws.buf.data(), ws.bins.data());
    const std::size_t bins = ws.bins.size();
    const auto level = [&](std::size_t k) {
        return (k == 0 ? 1.0 : 2.0) * std::sqrt(std::norm(ws.bins[k])) / ws.windowSum * 1000.0;
    };
    // The largest bin by its squared magnitude (no root per bin).
    std::size_t best = 0;
    double bestNorm = -1.0;
    for (std::size_t k = 1; k < bins; ++k) {
        const double m = std::norm(ws.bins[k]);
        if (m > bestNorm) {
            bestNorm = m;
            best = k;
        }
    }
    const double bestLevel = best > 0 ? level(best) : 0.0;
    const double binHz = fs / nn;
    // A velocity without content (a still axis) has no dominant frequency: 0.
    double f = bestNorm > 0.0 ? static_cast<double>(best) * binHz : 0.0;
    if (bestNorm > 0.0 && best > 0 && best + 1 < bins) {
        // A parabola through the peak bin and its neighbours.
        const double l = level(best - 1), c = bestLevel, r = level(best + 1);
        const double den = l - 2.0 * c + r;
        if (den < 0.0) {
            f += 0.5 * (l - r) / den * binHz;
        }
    }
    p.dominantHz = f;
    p.lineMmS = StructureLine(line, f);
    p.ratio = p.ppvMmS / p.lineMmS;
    if (keepSpectrum) {
        for (std::size_t k = 0; k < bins; ++k) {
            p.spectrumHz.push_back(static_cast<double>(k) * binHz);
            p.spectrum.push_back(level(k));
        }
    }
    return p;
}

// The segment of one axis with the largest ratio to the line; none when no
// segment holds 8 samples.
constexpr std::size_t kMinStructureSegment = 8;

// Each segment read is also put into `readings` (one per segment of the
// signal, in order) for this axis.
std::optional<SegmentPeak> WorstPeak(const Signal& s, int axis, int line,
                                     std::vector<SegmentReading>& readings) {
    std::optional<SegmentPeak> worst;
    std::optional<PeakWorkspace> ws;
    for (std::size_t g = 0; g < s.segments.size(); ++g) {
        const Segment& seg = s.segments[g];
        if (seg.count < kMinStructureSegment) {
            continue;
        }
        if (!ws || ws->fft.size() != seg.count) {
            ws.emplace(seg.count);
        }
        SegmentPeak p =
            PeakOfSegment(s.a[axis].data() + seg.first, seg.count, s.fs, line, *ws, false);
        p.segment = g;
        readings[g].ppvMmS[axis] = p.ppvMmS;
        readings[g].dominantHz[axis] = p.dominantHz;
        if (!worst || p.ratio > worst->ratio) {
            worst = p;
        }
    }
    return worst;
}

void AssessStructure(const MeasurementRecord& record, double interval, const AssessOptions& o,
                     Assessment& out) {
    out.title = "Structural vibration (DIN 4150-3, short-term, foundation, line " +
                std::to_string(o.line) + ")";
    const Signal s = ReadSignal(record, interval);
    std::array<std::optional<SegmentPeak>, 3> worst;
    std::size_t segmentsRead = 0;
    std::vector<SegmentReading> readings(s.readings ? s.segments.size() : 0);
    if (s.readings) {
        for (std::size_t g = 0; g < s.segments.size(); ++g) {
            segmentsRead += s.segments[g].count >= kMinStructureSegment ? 1 : 0;
            readings[g].index = g;
            readings[g].startSeconds = s.segments[g].startSeconds - s.segments[0].startSeconds;
        }
        // The axes are independent: one thread each, or one after the other
        // when a run is long (each holds transforms and buffers of its length).
        const bool longRun = std::any_of(s.segments.begin(), s.segments.end(),
                                         [](const Segment& g) { return g.count > kWeightBlock; });
        std::array<std::future<std::optional<SegmentPeak>>, 3> work;
        for (int axis = 0; axis < 3; ++axis) {
            work[axis] = std::async(
                longRun ? std::launch::deferred : std::launch::async,
                [&s, axis, &o, &readings] { return WorstPeak(s, axis, o.line, readings); });
        }
        for (int axis = 0; axis < 3; ++axis) {
            worst[axis] = work[axis].get();
        }
    }
    double ratio = 0.0;
    int worstAxis = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string k = kAxisKeys[axis];
        const std::string l = kAxisLabels[axis];
        const auto& p = worst[axis];
        const auto get = [&](double SegmentPeak::*field) {
            return p ? std::optional<double>((*p).*field) : std::nullopt;
        };
        AddFigure(out, "ppv_" + k, l + " peak particle velocity", get(&SegmentPeak::ppvMmS),
                  "mm/s");
        AddFigure(out, "frequency_" + k, l + " dominant frequency", get(&SegmentPeak::dominantHz),
                  "Hz");
        AddFigure(out, "line_" + k, l + " line value", get(&SegmentPeak::lineMmS), "mm/s");
        AddFigure(out, "ratio_" + k, l + " ratio to the line", get(&SegmentPeak::ratio), {});
        AddFigure(out, "capture_" + k, l + " worst capture or run",
                  p ? std::optional<double>(static_cast<double>(p->segment + 1)) : std::nullopt,
                  {});
        if (p && p->ratio > ratio) {
            ratio = p->ratio;
            worstAxis = axis;
        }
    }
    const bool have = worst[0].has_value();
    const double longTerm = kLongTermMmS[static_cast<std::size_t>(o.line - 1)];
    const double horizontal = have ? std::max(worst[0]->ppvMmS, worst[1]->ppvMmS) : 0.0;
    const auto when = [&](double v) { return have ? std::optional<double>(v) : std::nullopt; };
    AddFigure(out, "ratio", "Largest ratio to the line", when(ratio), {});
    AddFigure(out, "long_term_value", "Long-term value (top floor, horizontal)", longTerm, "mm/s");
    AddFigure(out, "long_term_ratio", "Horizontal PPV / long-term value",
              when(horizontal / longTerm), {});
    AddFigure(out, "segments", "Captures or runs read", when(static_cast<double>(segmentsRead)),
              {});
    if (!s.readings) {
        out.refusal = "The document holds hundredths of a g only: one step of 0.01 g is 1.56 "
                      "mm/s at 10 Hz, against line 3's 3 mm/s, so peak particle velocity is not "
                      "read from it.";
        return;
    }
    if (!have) {
        out.refusal = "The record holds no capture or gap-free run of 8 samples or more.";
        return;
    }
    out.usable = true;
    for (std::size_t g = 0; g < readings.size(); ++g) {
        if (s.segments[g].count >= kMinStructureSegment) {
            out.segments.push_back(readings[g]);
        }
    }
    const double nyquist = s.fs / 2.0;
    const double low =
        std::max(kStructureBandLowHz, s.fs / static_cast<double>(ShortestSegment(s)));
    SetCoverage(out, low, nyquist, kStructureBandLowHz, kStructureBandHighHz);
    out.covered = nyquist >= kStructureMinNyquistHz;
    if (!out.covered) {
        out.notes.push_back("The Nyquist frequency is " + Num(nyquist) +
                            " Hz, below 50 Hz: the record does not see the frequencies where "
                            "the lines rise, and no verdict is given.");
        return;
    }
    out.notes.push_back("Resolution: one 4 mg step is 0.62 mm/s at 10 Hz; at a few mm/s the "
                        "steps alone can raise the peak by several per cent (a 10 Hz tone of "
                        "7.96 mm/s read 8 % high); the trapezoid rule reads faster components low "
                        "(0.5 % at 10 Hz, 8 % at 40 Hz for 256 samples a second).");
    if (s.burst) {
        out.notes.push_back("Bursts of 1 s may miss a blast between captures.");
        if (const std::string note = BurstNote(s); !note.empty()) {
            out.notes.push_back(note);
        }
    }
    const SegmentPeak& p = *worst[worstAxis];
    const bool above = ratio > 1.0;
    out.level = above                   ? VerdictLevel::Red
                : horizontal > longTerm ? VerdictLevel::Amber
                                        : VerdictLevel::Green;
    out.verdict = std::string("indicative: ") + (above ? "above" : "below") + " line " +
                  std::to_string(o.line) + " (" + Num(p.ppvMmS) + " mm/s on " +
                  kAxisLabels[worstAxis] + " at " + Num(p.dominantHz) + " Hz against " +
                  Num(p.lineMmS) + " mm/s, ratio " + Num(ratio) + ")";
    if (horizontal > longTerm) {
        out.verdict += "; the horizontal PPV is above the long-term value " + Num(longTerm) +
                       " mm/s for a top floor";
    }
    if (!o.withPlot) {
        return;
    }
    const Segment& seg = s.segments[p.segment];
    PeakWorkspace ws(seg.count);
    const SegmentPeak shown =
        PeakOfSegment(s.a[worstAxis].data() + seg.first, seg.count, s.fs, o.line, ws, true);
    out.plotHz = shown.spectrumHz;
    out.measured = shown.spectrum;
    out.measuredName = std::string(kAxisLabels[worstAxis]) + " velocity amplitude, capture " +
                       std::to_string(p.segment + 1);
    out.curve.resize(out.plotHz.size());
    for (std::size_t k = 0; k < out.curve.size(); ++k) {
        out.curve[k] = StructureLine(o.line, out.plotHz[k]);
    }
    out.curveName = "Line " + std::to_string(o.line);
    out.plotUnit = "mm/s";
}

// ---- Transport profiles -----------------------------------------------------------------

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

} // namespace

int ExposureStep(double value, double action, double limit) {
    if (value > limit) {
        return 4;
    }
    if (value == limit) {
        return 3;
    }
    if (value > action) {
        return 2;
    }
    return value == action ? 1 : 0;
}

DailyExposure DailyExposureOf(const std::array<double, 3>& aw, const std::array<double, 3>& vdv,
                              double measuredSeconds, double exposureSeconds,
                              const std::array<double, 3>& axisK) {
    DailyExposure d;
    double worst = 0.0;
    for (std::size_t j = 0; j < 3; ++j) {
        worst = std::max(worst, axisK[j] * aw[j]);
        d.evdv[j] = kEstimatedVdvFactor * axisK[j] * aw[j] * std::pow(exposureSeconds, 0.25);
        d.scaledVdv[j] = measuredSeconds > 0
                             ? axisK[j] * vdv[j] * std::pow(exposureSeconds / measuredSeconds, 0.25)
                             : 0.0;
        d.vdv = std::max({d.vdv, d.evdv[j], d.scaledVdv[j]});
    }
    d.a8 = worst * std::sqrt(exposureSeconds / (8.0 * 3600.0));
    d.hoursToAction = 8.0 * std::pow(kExposureActionA8 / worst, 2);
    d.hoursToLimit = 8.0 * std::pow(kExposureLimitA8 / worst, 2);
    d.a8Step = ExposureStep(d.a8, kExposureActionA8, kExposureLimitA8);
    d.vdvStep = ExposureStep(d.vdv, kExposureActionVdv, kExposureLimitVdv);
    return d;
}

OperationalLimits OperationalLimitsOf(const ZoneBoundaries& b, double baselineMmS) {
    return {std::min(baselineMmS + kAlarmStep * b.bc, kAlarmCap * b.bc), kTripFactor * b.cd};
}

PeakVelocity PeakParticleVelocity(const double* ms2, std::size_t n, double sampleRateHz) {
    PeakWorkspace ws(n);
    const SegmentPeak p = PeakOfSegment(ms2, n, sampleRateHz, 2, ws, false);
    return {p.ppvMmS, p.dominantHz};
}

std::string_view StandardName(Standard standard) {
    switch (standard) {
    case Standard::WholeBody:
        return "wbv";
    case Standard::Machine:
        return "machine";
    case Standard::Structure:
        return "structure";
    case Standard::Profile:
        return "profile";
    }
    return "wbv";
}

std::optional<Standard> StandardFromName(std::string_view name) {
    for (Standard s :
         {Standard::WholeBody, Standard::Machine, Standard::Structure, Standard::Profile}) {
        if (name == StandardName(s)) {
            return s;
        }
    }
    return std::nullopt;
}

std::string_view LevelName(VerdictLevel level) {
    switch (level) {
    case VerdictLevel::None:
        return "none";
    case VerdictLevel::Green:
        return "green";
    case VerdictLevel::Amber:
        return "amber";
    case VerdictLevel::Red:
        return "red";
    }
    return "none";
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

double StructureLine(int line, double hz) {
    const auto& corners = line == 1 ? kLine1 : line == 3 ? kLine3 : kLine2;
    if (hz <= corners.front().hz) {
        return corners.front().mmS;
    }
    for (std::size_t i = 1; i < corners.size(); ++i) {
        if (hz <= corners[i].hz) {
            const LineCorner& a = corners[i - 1];
            const LineCorner& b = corners[i];
            return a.mmS + (b.mmS - a.mmS) * (hz - a.hz) / (b.hz - a.hz);
        }
    }
    return corners.back().mmS;
}

std::complex<double> WeightingResponse(Weighting weighting, double hz) {
    if (!(hz > 0.0)) {
        return 0.0;
    }
    return Response(weighting == Weighting::Wk ? kWeightingWk : kWeightingWd, hz);
}

std::vector<double> WeightSegment(const double* x, std::size_t n, double sampleRateHz,
                                  Weighting weighting) {
    std::vector<double> y(n);
    if (n == 0) {
        return y;
    }
    SegmentWeighter w(n, sampleRateHz, weighting);
    w.Run(x, y.data());
    return y;
}

bool ParseProfileCsv(std::string_view text, TransportProfile& out, std::string& error) {
    out.points.clear();
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        }
        return s;
    };
    const auto number = [](std::string_view s, double& v) {
        const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
        return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(v);
    };
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = trim(text.substr(pos, end - pos));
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
        const std::string_view a = trim(line.substr(0, comma));
        const std::string_view b = trim(line.substr(comma + 1));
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

Assessment AssessRecord(const MeasurementRecord& record, double sampleIntervalSeconds,
                        const AssessOptions& options) {
    Assessment a;
    a.standard = options.standard;
    if (!(sampleIntervalSeconds > 0.0) || !std::isfinite(1.0 / sampleIntervalSeconds)) {
        // The figures' keys still come from the standard's own assessment.
        a = AssessRecord(MeasurementRecord{}, 1.0 / 256.0, options);
        a.refusal = "The record has no sampling interval.";
        return a;
    }
    switch (options.standard) {
    case Standard::WholeBody:
        AssessWholeBody(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Machine:
        AssessMachine(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Structure:
        AssessStructure(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Profile:
        AssessProfile(record, sampleIntervalSeconds, options, a);
        break;
    }
    if (!a.usable) {
        a.covered = false;
        a.level = VerdictLevel::None;
        a.verdict.clear();
    }
    return a;
}

std::vector<std::string> AssessmentKeys(const AssessOptions& options) {
    const Assessment a = AssessRecord(MeasurementRecord{}, 1.0 / 256.0, options);
    std::vector<std::string> keys;
    for (const AssessFigure& f : a.figures) {
        keys.push_back(f.key);
    }
    return keys;
}

} // namespace quiver
