#include "analysis/AnalysisText.h"

#include "analysis/Peaks.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace quiver {

// The notes of a result: the velocity band when it has no bins, the aliasing of
// a slow record; empty when there is nothing to say.
std::string AnalysisBandNote(const AnalysisResult& r) {
    if (r.axes[0].band.bins != 0) {
        return {};
    }
    char text[256];
    const double nyquist = r.sampleRateHz / 2.0;
    if (nyquist < r.band.lowHz) {
        std::snprintf(text, sizeof text,
                      "no band: the record's Nyquist frequency (%g Hz) is below the band's low "
                      "edge (%g Hz)",
                      nyquist, r.band.lowHz);
    } else {
        std::snprintf(text, sizeof text, "no band: no bin lies from %g to %g Hz", r.band.lowHz,
                      r.band.highHz);
    }
    return text;
}

std::string AnalysisAliasingNote(const AnalysisResult& r) {
    if (!(r.sampleRateHz < kAliasingNoteBelowHz)) {
        return {};
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "tones above the Nyquist frequency (%g Hz) fold into the spectrum",
                  r.sampleRateHz / 2.0);
    return text;
}

namespace {

std::optional<double> Db(double per, const std::optional<double>& a,
                         const std::optional<double>& b) {
    return a && b && *a > 0.0 && *b > 0.0 ? std::optional<double>(per * std::log10(*a / *b))
                                          : std::nullopt;
}

} // namespace

std::array<AxisComparison, 4> CompareAnalyses(const AnalysisResult& mine,
                                              const AnalysisResult& ref) {
    std::array<AxisComparison, 4> out;
    for (std::size_t a = 0; a < 4; ++a) {
        AxisComparison& c = out[a];
        c.acRms = mine.axes[a].statistics.acRms;
        c.referenceAcRms = ref.axes[a].statistics.acRms;
        c.acRmsDb = Db(20.0, c.acRms, c.referenceAcRms);
        c.velocity = mine.axes[a].band.velocityRmsMmS;
        c.referenceVelocity = ref.axes[a].band.velocityRmsMmS;
        c.velocityDb = Db(20.0, c.velocity, c.referenceVelocity);
        if (a == 3 || mine.frequencyHz != ref.frequencyHz) {
            continue;
        }
        const auto peaks = LargestPeaks(mine.amplitude[a], mine.frequencyHz, 1);
        if (peaks.empty()) {
            continue;
        }
        const std::size_t bin = peaks[0].bin;
        c.peakHz = mine.frequencyHz[bin];
        c.amplitude = mine.amplitude[a][bin];
        c.referenceAmplitude = ref.amplitude[a][bin];
        c.amplitudeDb = Db(20.0, c.amplitude, c.referenceAmplitude);
        c.psdDb = Db(10.0, mine.psd[a][bin], ref.psd[a][bin]);
    }
    return out;
}

// Six significant digits, as printf's %g; "-" where a value is undefined.
std::string AnalysisFigure(const std::optional<double>& v) {
    if (!v) {
        return "-";
    }
    if (!std::isfinite(*v)) {
        return std::isnan(*v) ? "nan" : (*v < 0 ? "-inf" : "inf");
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, *v, std::chars_format::general, 6);
    return std::string(buf, res.ptr);
}

// Rows of cells; the first column left-aligned, the others right-aligned, two
// blanks between columns.
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(widths[c] - row[c].size(), ' ');
            if (c == 0) {
                line += row[c] + pad;
            } else {
                line += "  " + pad + row[c];
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out += line + '\n';
    }
    return out;
}

TextRows AnalysisFactRows(const QString& file, const AnalysisResult& r,
                          const AnalysisTextExtras& extras) {
    const std::string unit(UnitName(r.units));
    TextRows facts = {
        {"File", PrintableUtf8(file)},
        {"Sample rate", AnalysisFigure(r.sampleRateHz) + " Hz"},
        {"Samples", FormatInt(static_cast<std::int64_t>(r.samples))},
        {"Full resolution", r.fullResolution ? "yes" : "no"},
        {"Units", unit},
        {"Window", std::string(WindowName(r.window))},
        {"Segment", FormatInt(static_cast<std::int64_t>(r.segment)) +
                        (r.segment == 1 ? " point" : " points") + " (resolution " +
                        AnalysisFigure(r.sampleRateHz /
                                       static_cast<double>(std::max<std::size_t>(r.segment, 1))) +
                        " Hz), overlap " + FormatInt(static_cast<std::int64_t>(r.overlapPoints)) +
                        ", " + FormatInt(static_cast<std::int64_t>(r.segments)) + " averaged"},
    };
    if (extras.range) {
        facts.push_back(
            {"Range", "samples " + FormatInt(static_cast<std::int64_t>(extras.range->first)) +
                          " to " + FormatInt(static_cast<std::int64_t>(extras.range->last))});
    }
    if (r.captures > 0) {
        std::string captures = FormatInt(static_cast<std::int64_t>(r.captures));
        if (r.captureSpacingSeconds) {
            captures += ", " + AnalysisFigure(*r.captureSpacingSeconds) + " s apart";
        }
        facts.push_back({"Captures", captures});
        if (extras.captureTimes != nullptr) {
            facts.push_back({"Capture times", std::string_view(extras.captureTimes) == "recorded"
                                                  ? "recorded"
                                                  : "not recorded: taken as 2 s apart"});
        }
        facts.push_back({"Spectra over", "each capture of 256 samples as one segment"});
    } else {
        facts.push_back({"Captures", "0"});
        facts.push_back({"Gap-free run", FormatInt(static_cast<std::int64_t>(r.run.first)) +
                                             " to " +
                                             FormatInt(static_cast<std::int64_t>(r.run.last))});
    }
    const std::string bandNote = AnalysisBandNote(r);
    facts.push_back({"Velocity band", bandNote.empty() ? AnalysisFigure(r.band.lowHz) + " to " +
                                                             AnalysisFigure(r.band.highHz) + " Hz"
                                                       : bandNote});
    facts.push_back({"High-pass", r.highPassHz > 0.0
                                      ? AnalysisFigure(r.highPassHz) +
                                            " Hz (second-order Butterworth, |H|^2 on the density "
                                            "before the integration)"
                                      : "off"});
    if (const std::string aliasing = AnalysisAliasingNote(r); !aliasing.empty()) {
        facts.push_back({"Aliasing", aliasing});
    }
    return facts;
}

TextRows AnalysisAxisRows(const AnalysisResult& r) {
    const std::string unit(UnitName(r.units));
    TextRows rows = {{"Axis", "Mean (" + unit + ")", "RMS (" + unit + ")", "Peak (" + unit + ")",
                      "AC RMS (" + unit + ")", "AC peak (" + unit + ")", "Peak-peak (" + unit + ")",
                      "Crest", "Velocity RMS (mm/s)", "Velocity sine-peak (mm/s)",
                      "Displacement RMS (um)", "Displacement sine-peak (um)"}};
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        rows.push_back({kAnalysisAxisLabels[a], AnalysisFigure(s.mean), AnalysisFigure(s.rms),
                        AnalysisFigure(s.peak), AnalysisFigure(s.acRms), AnalysisFigure(s.acPeak),
                        AnalysisFigure(s.peakToPeak), AnalysisFigure(s.crest),
                        AnalysisFigure(b.velocityRmsMmS), AnalysisFigure(b.velocityPeakSineMmS),
                        AnalysisFigure(b.displacementRmsUm), AnalysisFigure(b.displacementPeakUm)});
    }
    return rows;
} // namespace quiver

TextRows AnalysisPeakRows(const AnalysisResult& r) {
    const std::string unit(UnitName(r.units));
    TextRows peaks = {
        {"Axis", "Frequency (Hz)", "Amplitude (" + unit + " peak)", "PSD (" + unit + "^2/Hz)"}};
    for (std::size_t a = 0; a < 3; ++a) {
        const auto found = LargestPeaks(r.amplitude[a], r.frequencyHz, kAnalysisPeaksShown);
        if (found.empty()) {
            peaks.push_back({kAnalysisAxisLabels[a], "-", "-", "-"});
        }
        for (const SpectralPeak& p : found) {
            peaks.push_back({kAnalysisAxisLabels[a], AnalysisFigure(p.frequencyHz),
                             AnalysisFigure(p.level), AnalysisFigure(r.psd[a][p.bin])});
        }
    }
    return peaks;
}

std::string AnalysisText(const QString& file, const AnalysisResult& r,
                         const AnalysisTextExtras& extras) {
    const std::string unit(UnitName(r.units));
    std::string out;
    for (const auto& row : AnalysisFactRows(file, r, extras)) {
        std::string line = row[0] + ':';
        line.resize(17, ' ');
        out += line + row[1] + '\n';
    }
    out += '\n';
    out += AlignedTable(AnalysisAxisRows(r));
    out += '\n';
    out += "Largest peaks of the amplitude spectrum:\n";
    out += AlignedTable(AnalysisPeakRows(r));
    if (extras.reference != nullptr) {
        out += "\nReference:       " + PrintableUtf8(extras.referenceFile) + " (" +
               FormatInt(static_cast<std::int64_t>(extras.reference->samples)) + " samples)\n";
        out += "Differences in dB are this over the reference: 20*log10 of an RMS or amplitude "
               "ratio, 10*log10 of a PSD ratio.\n";
        std::vector<std::vector<std::string>> cmp = {
            {"Axis", "AC RMS ref (" + unit + ")", "AC RMS dB", "Velocity RMS ref (mm/s)",
             "Velocity dB", "Peak (Hz)", "Amplitude", "Amplitude ref", "Amplitude dB", "PSD dB"}};
        const auto dbText = [](const std::optional<double>& v) {
            if (!v) {
                return std::string("-");
            }
            char buf[32];
            std::snprintf(buf, sizeof buf, "%+.2f", *v);
            return std::string(buf);
        };
        const auto compared = CompareAnalyses(r, *extras.reference);
        for (std::size_t a = 0; a < 4; ++a) {
            const AxisComparison& c = compared[a];
            cmp.push_back({kAnalysisAxisLabels[a], AnalysisFigure(c.referenceAcRms),
                           dbText(c.acRmsDb), AnalysisFigure(c.referenceVelocity),
                           dbText(c.velocityDb), AnalysisFigure(c.peakHz),
                           AnalysisFigure(c.amplitude), AnalysisFigure(c.referenceAmplitude),
                           dbText(c.amplitudeDb), dbText(c.psdDb)});
        }
        out += AlignedTable(cmp);
    }
    return out;
}

std::string AssessNumber(double v) {
    if (!std::isfinite(v)) {
        return "-";
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 4);
    return std::string(buf, res.ptr);
}

std::string AssessFigureText(const AssessFigure& f) {
    if (!f.value) {
        return f.text.empty() ? "-" : f.text;
    }
    return f.unit.empty() ? AssessNumber(*f.value) : AssessNumber(*f.value) + ' ' + f.unit;
}

std::string AssessmentText(const QString& file, const Assessment& a) {
    std::string out;
    const auto fact = [&](const char* name, const std::string& value) {
        std::string line = std::string(name) + ':';
        line.resize(13, ' ');
        out += line + value + '\n';
    };
    fact("File", PrintableUtf8(file));
    fact("Standard", a.title);
    if (!a.usable) {
        fact("Refused", a.refusal);
        return out;
    }
    fact("Coverage", a.coverage);
    fact("Verdict", a.verdict.empty() ? "none (the band asked for is not covered)" : a.verdict);
    out += '\n';
    std::size_t width = 0;
    for (const AssessFigure& f : a.figures) {
        width = std::max(width, f.label.size());
    }
    for (const AssessFigure& f : a.figures) {
        std::string line = f.label + ':';
        line.resize(width + 3, ' ');
        out += line + AssessFigureText(f) + '\n';
    }
    if (!a.bands.empty()) {
        out += "\nBands above the profile:\n";
        for (const ExceedanceBand& b : a.bands) {
            out += std::string("  ") + "XYZ"[b.axis] + "  " + AssessNumber(b.startHz) + " to " +
                   AssessNumber(b.endHz) + " Hz, up to " + AssessNumber(b.largestRatioDb) + " dB\n";
        }
    }
    out += "\nIndicative: the logger is not a class-1 instrument.\n";
    for (const std::string& note : a.notes) {
        out += note + '\n';
    }
    return out;
}

} // namespace quiver
