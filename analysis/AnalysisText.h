#pragma once
// The text of the vibration analysis, as `analyze --format text` prints it and
// the analysis report shows it: the facts, the per-axis table, the largest
// peaks and the comparison with a reference; and the text of a reading
// against a standard, as `assess --format text` prints it. The pieces are
// given as rows too, so that a page lays them out with the very same figures.
#include "analysis/Analysis.h"
#include "analysis/Standards.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quiver {

inline constexpr const char* kAnalysisAxisLabels[4] = {"X", "Y", "Z", "Vector Sum"};
// The peaks listed per axis.
inline constexpr std::size_t kAnalysisPeaksShown = 5;

struct AnalysisTextExtras {
    std::optional<SampleRun> range;
    QString referenceFile;
    const AnalysisResult* reference = nullptr;
    // For records of captures: "recorded" when the document kept their times,
    // "assumed_2s" when they are taken as 2 s apart; null otherwise.
    const char* captureTimes = nullptr;
};

// The notes of a result: the velocity band when it has no bins, the aliasing
// of a slow record; empty when there is nothing to say.
std::string AnalysisBandNote(const AnalysisResult& r);
std::string AnalysisAliasingNote(const AnalysisResult& r);

// The reference beside the record: per axis the AC RMS, the velocity RMS and
// the amplitude at the record's largest peak, each with its difference in dB
// (20·log10 of the ratio, this over reference; for the density at that peak
// 10·log10).
struct AxisComparison {
    double acRms = 0.0;
    double referenceAcRms = 0.0;
    std::optional<double> acRmsDb;
    std::optional<double> velocity;
    std::optional<double> referenceVelocity;
    std::optional<double> velocityDb;
    std::optional<double> peakHz;
    std::optional<double> amplitude;
    std::optional<double> referenceAmplitude;
    std::optional<double> amplitudeDb;
    std::optional<double> psdDb;
};

std::array<AxisComparison, 4> CompareAnalyses(const AnalysisResult& mine,
                                              const AnalysisResult& ref);

// Six significant digits, as printf's %g; "-" where a value is undefined.
std::string AnalysisFigure(const std::optional<double>& v);
using TextRows = std::vector<std::vector<std::string>>;
// Rows of cells; the first column left-aligned, the others right-aligned, two
// blanks between columns.
std::string AlignedTable(const TextRows& rows);

// The facts block as name and value pairs (the names without their colon).
TextRows AnalysisFactRows(const QString& file, const AnalysisResult& r,
                          const AnalysisTextExtras& extras);
// The per-axis table: its header row, then X, Y, Z and the vector sum.
TextRows AnalysisAxisRows(const AnalysisResult& r);
// The largest peaks of each axis's amplitude spectrum: header, then rows.
TextRows AnalysisPeakRows(const AnalysisResult& r);
// The whole text of `analyze --format text`.
std::string AnalysisText(const QString& file, const AnalysisResult& r,
                         const AnalysisTextExtras& extras);

// Four significant digits; "-" for a value that is not finite.
std::string AssessNumber(double v);
// A figure's value as the text shows it: the number and its unit, or its word.
std::string AssessFigureText(const AssessFigure& f);
// The whole text of `assess --format text`.
std::string AssessmentText(const QString& file, const Assessment& a);

} // namespace quiver
