#include "ui/analysis/SpectrumAxes.h"

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

std::vector<double> ScaledBy(const std::vector<double>& values, double factor) {
    std::vector<double> out(values);
    for (double& v : out) {
        v *= factor;
    }
    return out;
}

bool Usable(const PlotAxis& axis, const AxisZoom& zoom) {
    return std::isfinite(zoom.low) && std::isfinite(zoom.high) && zoom.high > zoom.low &&
           (!axis.log || zoom.low > 0.0);
}

} // namespace

double PlotAxis::Fraction(double v) const {
    if (log) {
        return (std::log10(v) - std::log10(low)) / (std::log10(high) - std::log10(low));
    }
    return (v - low) / (high - low);
}

double PlotAxis::ValueAt(double fraction) const {
    if (log) {
        return std::pow(10.0, std::log10(low) + fraction * (std::log10(high) - std::log10(low)));
    }
    return low + fraction * (high - low);
}

SpectrumAxes BuildSpectrumAxes(const std::vector<double>& frequencyHz,
                               const std::vector<PlotCurve>& curves, bool logFrequency,
                               bool logLevel, const std::optional<AxisZoom>& frequencyZoom,
                               const std::optional<AxisZoom>& levelZoom) {
    SpectrumAxes axes;
    PlotAxis& fx = axes.frequency;
    PlotAxis& ly = axes.level;
    fx.log = logFrequency;
    ly.log = logLevel;
    if (!frequencyHz.empty()) {
        axes.firstBin = fx.log && frequencyHz.size() > 1 && frequencyHz[0] <= 0.0 ? 1 : 0;
        fx.low = frequencyHz[axes.firstBin];
        fx.high = frequencyHz.back();
        if (!(fx.high > fx.low)) {
            fx.high = fx.low + 1.0;
        }
        if (fx.log && !(fx.low > 0.0)) {
            fx.log = false;
        }
    } else {
        fx.log = false;
    }
    if (frequencyZoom && Usable(fx, *frequencyZoom)) {
        fx.low = frequencyZoom->low;
        fx.high = frequencyZoom->high;
    }
    double top = 0.0;
    double bottomPositive = 0.0;
    for (const PlotCurve& c : curves) {
        for (std::size_t k = axes.firstBin; k < c.values.size() && k < frequencyHz.size(); ++k) {
            // The levels of the frequencies on screen decide the range.
            if (frequencyHz[k] < fx.low || frequencyHz[k] > fx.high) {
                continue;
            }
            const double v = c.values[k];
            top = std::max(top, v);
            if (v > 0.0 && (bottomPositive == 0.0 || v < bottomPositive)) {
                bottomPositive = v;
            }
        }
    }
    if (ly.log) {
        if (top > 0.0) {
            ly.high = std::pow(10.0, std::ceil(std::log10(top)));
            ly.low = std::max(bottomPositive, top * 1e-8);
            ly.low = std::pow(10.0, std::floor(std::log10(ly.low)));
            if (!(ly.high > ly.low)) {
                ly.low = ly.high / 10.0;
            }
        } else {
            ly = {1e-6, 1.0, true};
        }
    } else {
        ly.low = 0.0;
        ly.high = top > 0.0 ? top * 1.05 : 1.0;
    }
    if (levelZoom && Usable(ly, *levelZoom)) {
        ly.low = levelZoom->low;
        ly.high = levelZoom->high;
    }
    return axes;
}

AxisZoom ZoomAbout(const PlotAxis& axis, double fraction, double factor) {
    const double lo = 0.0 - fraction;
    const double hi = 1.0 - fraction;
    return {axis.ValueAt(fraction + lo * factor), axis.ValueAt(fraction + hi * factor)};
}

AxisZoom PanBy(const PlotAxis& axis, double fraction) {
    return {axis.ValueAt(fraction), axis.ValueAt(1.0 + fraction)};
}

AxisZoom RangeBetween(const PlotAxis& axis, double fromFraction, double toFraction) {
    const double a = std::min(fromFraction, toFraction);
    const double b = std::max(fromFraction, toFraction);
    return {axis.ValueAt(a), axis.ValueAt(b)};
}

QString LevelAxisLabel(SpectrumKind kind, AccelerationUnit units) {
    const bool g = units == AccelerationUnit::G;
    if (kind == SpectrumKind::Density) {
        return g ? QStringLiteral("g²/Hz") : QStringLiteral("(m/s²)²/Hz");
    }
    return g ? QStringLiteral("g (peak)") : QStringLiteral("m/s² (peak)");
}

SpectrumCurves ChooseSpectrumCurves(const SpectrumInput& in) {
    SpectrumCurves out;
    const bool psd = in.kind == SpectrumKind::Density;
    out.levelLabel = LevelAxisLabel(in.kind, in.units);
    const double perG = PerG(in.units);
    const double factor = psd ? perG * perG : perG;
    const bool haveBursts = in.bursts != nullptr && in.bursts->count() > 0;
    if (haveBursts && in.average && in.bursts->averaged() > 0) {
        out.frequencyHz = in.bursts->frequencyHz();
        const BurstSpectra average = in.bursts->Average();
        for (std::size_t a = 0; a < 3; ++a) {
            out.levels[a] = ScaledBy(psd ? average.psd[a] : average.amplitude[a], factor);
        }
        out.averaged = in.bursts->averaged();
    } else if (in.result != nullptr) {
        const AnalysisResult& r = *in.result;
        out.frequencyHz = r.frequencyHz;
        const double rescale = perG / PerG(r.units);
        const double f = psd ? rescale * rescale : rescale;
        for (std::size_t a = 0; a < 3; ++a) {
            out.levels[a] = ScaledBy(psd ? r.psd[a] : r.amplitude[a], f);
            if (r.peakHold && !haveBursts) {
                out.peaks[a] = ScaledBy(psd ? r.peakPsd[a] : r.peakAmplitude[a], f);
                out.havePeaks = true;
            }
        }
    } else {
        return out;
    }
    if (haveBursts && in.bursts->averaged() > 0 && in.bursts->frequencyHz() == out.frequencyHz) {
        const BurstSpectra hold = in.bursts->PeakHold();
        for (std::size_t a = 0; a < 3; ++a) {
            out.peaks[a] = ScaledBy(psd ? hold.psd[a] : hold.amplitude[a], factor);
        }
        out.havePeaks = true;
    }
    if (!in.peakHold) {
        out.havePeaks = false;
        out.peaks = {};
    }
    return out;
}

std::optional<std::size_t> NearestBin(const std::vector<double>& frequencyHz, double hz) {
    if (frequencyHz.empty()) {
        return std::nullopt;
    }
    const auto it = std::lower_bound(frequencyHz.begin(), frequencyHz.end(), hz);
    if (it == frequencyHz.begin()) {
        return 0;
    }
    if (it == frequencyHz.end()) {
        return frequencyHz.size() - 1;
    }
    const std::size_t upper = static_cast<std::size_t>(it - frequencyHz.begin());
    return hz - frequencyHz[upper - 1] <= frequencyHz[upper] - hz ? upper - 1 : upper;
}

std::optional<SpectrumCursorReadout> ReadCursors(const std::vector<double>& frequencyHz,
                                                 const std::vector<PlotCurve>& curves,
                                                 const SpectrumCursors& cursors,
                                                 SpectrumKind kind) {
    if (!cursors.a || !cursors.b || *cursors.a >= frequencyHz.size() ||
        *cursors.b >= frequencyHz.size()) {
        return std::nullopt;
    }
    SpectrumCursorReadout r;
    r.aHz = frequencyHz[*cursors.a];
    r.bHz = frequencyHz[*cursors.b];
    r.deltaHz = r.bHz - r.aHz;
    const double per = kind == SpectrumKind::Density ? 10.0 : 20.0;
    for (std::size_t axis = 0; axis < 3 && axis < curves.size(); ++axis) {
        const std::vector<double>& v = curves[axis].values;
        if (*cursors.a >= v.size() || *cursors.b >= v.size()) {
            continue;
        }
        r.aLevel[axis] = v[*cursors.a];
        r.bLevel[axis] = v[*cursors.b];
        if (r.aLevel[axis] > 0.0 && r.bLevel[axis] > 0.0) {
            r.ratioDb[axis] = per * std::log10(r.bLevel[axis] / r.aLevel[axis]);
        }
    }
    return r;
}

std::vector<double> HarmonicFrequencies(double fundamentalHz, double nyquistHz) {
    std::vector<double> out;
    if (!(fundamentalHz > 0.0)) {
        return out;
    }
    // A hair of slack so that a harmonic on the Nyquist bin is kept.
    for (int n = 2; n * fundamentalHz <= nyquistHz * (1 + 1e-9); ++n) {
        out.push_back(n * fundamentalHz);
    }
    return out;
}

std::optional<std::size_t> PeakNear(const std::vector<double>& values, std::size_t bin,
                                    std::size_t halfWidth, std::size_t firstBin) {
    if (values.empty()) {
        return std::nullopt;
    }
    const std::size_t from = std::max(firstBin, bin > halfWidth ? bin - halfWidth : 0);
    const std::size_t to = std::min(values.size() - 1, bin + halfWidth);
    if (from > to) {
        return std::nullopt;
    }
    std::optional<std::size_t> best;
    std::size_t largest = from;
    for (std::size_t k = from; k <= to; ++k) {
        if (values[k] > values[largest]) {
            largest = k;
        }
        const bool above = (k == 0 || values[k] > values[k - 1]) &&
                           (k + 1 >= values.size() || values[k] >= values[k + 1]);
        if (above && (!best || values[k] > values[*best])) {
            best = k;
        }
    }
    return best ? best : largest;
}

} // namespace quiver
