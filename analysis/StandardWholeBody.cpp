// Whole-body vibration: the frequency weightings, each axis's weighted
// figures and the daily exposure against the action and limit values.
#include "analysis/StandardsCommon.h"

#include "analysis/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <future>

namespace quiver {

namespace standards {

namespace {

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

} // namespace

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

} // namespace standards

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

std::complex<double> WeightingResponse(Weighting weighting, double hz) {
    if (!(hz > 0.0)) {
        return 0.0;
    }
    return standards::Response(weighting == Weighting::Wk ? kWeightingWk : kWeightingWd, hz);
}

std::vector<double> WeightSegment(const double* x, std::size_t n, double sampleRateHz,
                                  Weighting weighting) {
    std::vector<double> y(n);
    if (n == 0) {
        return y;
    }
    standards::SegmentWeighter w(n, sampleRateHz, weighting);
    w.Run(x, y.data());
    return y;
}

} // namespace quiver
