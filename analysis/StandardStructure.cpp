// Structural vibration: the peak particle velocity and dominant frequency of
// each segment and axis against the line.
#include "analysis/StandardsCommon.h"

#include "analysis/HighPass.h"
#include "analysis/RealFft.h"
#include "analysis/Windows.h"

#include <algorithm>
#include <cmath>
#include <future>

namespace quiver {

namespace standards {

namespace {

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

} // namespace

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

} // namespace standards

PeakVelocity PeakParticleVelocity(const double* ms2, std::size_t n, double sampleRateHz) {
    standards::PeakWorkspace ws(n);
    const standards::SegmentPeak p = standards::PeakOfSegment(ms2, n, sampleRateHz, 2, ws, false);
    return {p.ppvMmS, p.dominantHz};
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

} // namespace quiver
