#pragma once
// What the readings against the standards share: the record as evenly sampled
// segments in m/s², the figures, the coverage sentence and the notes common to
// several standards. Standards.cpp holds these and the dispatch; each family of
// standards has a file of its own (StandardWholeBody.cpp, StandardMachine.cpp,
// StandardStructure.cpp, StandardProfile.cpp). Not for other callers.
#include "analysis/Analysis.h"
#include "analysis/Standards.h"

#include <array>
#include <cstddef>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace quiver::standards {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr const char* kAxisKeys[3] = {"x", "y", "z"};
inline constexpr const char* kAxisLabels[3] = {"X", "Y", "Z"};

// The longest block weighted in one transform.
inline constexpr std::size_t kWeightBlock = 65536;

// A number for a sentence: up to `digits` significant digits, as %g.
std::string Num(double v, int digits = 3);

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
Signal ReadSignal(const MeasurementRecord& record, double interval, bool axes = true);
double MeasuredSeconds(const Signal& s);
std::size_t ShortestSegment(const Signal& s);

// ---- The assessment's parts ------------------------------------------------------

// The band covered against the band asked for, and its sentence.
void SetCoverage(Assessment& a, double coveredLow, double coveredHigh, double askedLow,
                 double askedHigh);
// The share of the time the bursts of a spectral record hold; empty for other
// records.
std::string BurstNote(const Signal& s);
void AddFigure(Assessment& a, std::string key, std::string label, std::optional<double> value,
               std::string unit);
void AddText(Assessment& a, std::string key, std::string label, std::string text);
// The Hann analysis of the record in `units`, over `band`; false when it fails.
bool Spectra(const MeasurementRecord& record, double interval, AccelerationUnit units,
             std::optional<BandLimits> band, AnalysisResult& out);

// ---- The readings, one per family of standards -----------------------------------

void AssessWholeBody(const MeasurementRecord& record, double interval, const AssessOptions& o,
                     Assessment& out);
void AssessMachine(const MeasurementRecord& record, double interval, const AssessOptions& o,
                   Assessment& out);
void AssessStructure(const MeasurementRecord& record, double interval, const AssessOptions& o,
                     Assessment& out);
void AssessProfile(const MeasurementRecord& record, double interval, const AssessOptions& o,
                   Assessment& out);

} // namespace quiver::standards
