#pragma once
// What the spectrum plot draws, worked out without a widget: the curves chosen
// from an analysis (the latest result, or the average and peak hold over the
// captures of a spectral reading), the ranges of its two axes (with the zoom of
// the moment), the cursor readout and the harmonic marks. The plot widget only
// paints what these return, so each rule is tested on its own.
#include "analysis/Analysis.h"
#include "analysis/Bursts.h"
#include "analysis/SpectrumKind.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace quiver {

struct PlotCurve {
    QString name;
    QColor color;
    std::vector<double> values; // one per frequency
    bool dashed = false;
};

// One axis of a plot: its range and whether it is logarithmic.
struct PlotAxis {
    double low = 0.0;
    double high = 1.0;
    bool log = false;

    // Where `v` lies from low (0) to high (1), on the axis's own scale.
    double Fraction(double v) const;
    // The value at `fraction` of the axis.
    double ValueAt(double fraction) const;
};

// A zoomed range of one axis; none for the automatic range.
struct AxisZoom {
    double low = 0.0;
    double high = 0.0;
};

struct SpectrumAxes {
    PlotAxis frequency;
    PlotAxis level;
    // The first bin drawn: DC is left out on a logarithmic frequency axis.
    std::size_t firstBin = 0;
};

// The automatic axes of `curves` over `frequencyHz`: the frequencies shown,
// and the levels of every curve over them (at most eight decades on a
// logarithmic level axis, whole decades at both ends; from 0 to 5 % above the
// top on a linear one). A zoom replaces an axis's range; a zoomed range that a
// logarithmic axis cannot show (not above 0) is left automatic.
SpectrumAxes BuildSpectrumAxes(const std::vector<double>& frequencyHz,
                               const std::vector<PlotCurve>& curves, bool logFrequency,
                               bool logLevel, const std::optional<AxisZoom>& frequencyZoom = {},
                               const std::optional<AxisZoom>& levelZoom = {});

// A range zoomed by `factor` (< 1 narrows) about `fraction` of it, on the axis's
// own scale (so a logarithmic axis zooms by decades).
AxisZoom ZoomAbout(const PlotAxis& axis, double fraction, double factor);
// A range moved by `fraction` of its width (positive to higher values).
AxisZoom PanBy(const PlotAxis& axis, double fraction);
// The range between two fractions of the axis, in either order.
AxisZoom RangeBetween(const PlotAxis& axis, double fromFraction, double toFraction);

struct SpectrumInput {
    // The latest analysis; none before the first or after a failure.
    const AnalysisResult* result = nullptr;
    // The captures of a spectral reading or a burst document (count 0 for none).
    const BurstHistory* bursts = nullptr;
    bool average = false;  // draw the average over the captures
    bool peakHold = false; // add the peak hold over the captures
    SpectrumKind kind = SpectrumKind::Amplitude;
    AccelerationUnit units = AccelerationUnit::G;
};

struct SpectrumCurves {
    std::vector<double> frequencyHz;
    std::array<std::vector<double>, 3> levels; // X, Y, Z
    std::array<std::vector<double>, 3> peaks;  // the peak hold, when havePeaks
    bool havePeaks = false;
    // "g (peak)", "g²/Hz", ...
    QString levelLabel;
    // How many captures the average is over (0 when the levels are the latest
    // analysis's).
    std::size_t averaged = 0;
    bool empty() const { return frequencyHz.empty(); }
};

// The curves of the plot: the average over the captures when asked and there
// are captures, else the result's levels; the peak hold from the captures (or
// from the result of a spectral record of more than one capture); all in
// `units` (the result may be in another unit than asked since).
SpectrumCurves ChooseSpectrumCurves(const SpectrumInput& in);

// The label of the level axis: "g (peak)" or "m/s² (peak)" for amplitude,
// "g²/Hz" or "(m/s²)²/Hz" for density.
QString LevelAxisLabel(SpectrumKind kind, AccelerationUnit units);

// The two cursors of the plot, as bins; none where not placed.
struct SpectrumCursors {
    std::optional<std::size_t> a;
    std::optional<std::size_t> b;
};

struct SpectrumCursorReadout {
    double aHz = 0.0;
    double bHz = 0.0;
    double deltaHz = 0.0; // B - A
    std::array<double, 3> aLevel{};
    std::array<double, 3> bLevel{};
    // 20·log10(B / A) for an amplitude, 10·log10(B / A) for a density; none
    // where a level is not above 0.
    std::array<std::optional<double>, 3> ratioDb{};
};

// The readout of both cursors over `curves` (the first three are X, Y, Z);
// none unless both are placed on bins of `frequencyHz`.
std::optional<SpectrumCursorReadout> ReadCursors(const std::vector<double>& frequencyHz,
                                                 const std::vector<PlotCurve>& curves,
                                                 const SpectrumCursors& cursors, SpectrumKind kind);

// The bin nearest `hz` (frequencies ascending and evenly spaced); none for no bins.
std::optional<std::size_t> NearestBin(const std::vector<double>& frequencyHz, double hz);

// 2×, 3×, ... `fundamentalHz` up to and including `nyquistHz`.
std::vector<double> HarmonicFrequencies(double fundamentalHz, double nyquistHz);

// The bin of the largest level within `halfWidth` bins of `bin` that is above
// its neighbours (the largest level there when none is); none for no values.
std::optional<std::size_t> PeakNear(const std::vector<double>& values, std::size_t bin,
                                    std::size_t halfWidth, std::size_t firstBin = 1);

} // namespace quiver
