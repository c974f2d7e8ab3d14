// quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop]
//     [--segment N] [--overlap F] [--band LO,HI] [--highpass HZ] [--range FROM,TO]
//     [--reference OTHER] [--format text|json]
// The vibration analysis of a document: per-axis statistics, velocity and
// displacement, and the Welch spectra, as an aligned text or one JSON object;
// with a reference, its figures analysed with the same options and the
// differences.
#include "analysis/Analysis.h"
#include "analysis/Peaks.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "reports/Export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiver {

namespace {

constexpr const char* kName = "analyze";
constexpr const char* kAxisKeys[4] = {"x", "y", "z", "vectorSum"};
constexpr const char* kAxisLabels[4] = {"X", "Y", "Z", "Vector Sum"};
constexpr std::size_t kPeaksShown = 5;

// --- JSON -------------------------------------------------------------------

// A number in its shortest round-trip form; null for NaN and infinities, which
// JSON cannot hold.
void AppendNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void AppendNumber(std::string& out, const std::optional<double>& v) {
    if (v) {
        AppendNumber(out, *v);
    } else {
        out += "null";
    }
}

void AppendCount(std::string& out, std::size_t v) {
    AppendInt(out, static_cast<std::int64_t>(v));
}

void AppendString(std::string& out, std::string_view text) {
    AppendJsonString(out, text);
}

void AppendKey(std::string& out, std::string_view key) {
    AppendString(out, key);
    out += ':';
}

void AppendArray(std::string& out, const std::vector<double>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        AppendNumber(out, values[i]);
    }
    out += ']';
}

// {"x": [...], "y": [...], "z": [...]}
void AppendAxesArrays(std::string& out, const std::array<std::vector<double>, 3>& axes) {
    out += '{';
    for (std::size_t a = 0; a < 3; ++a) {
        if (a != 0) {
            out += ',';
        }
        AppendKey(out, kAxisKeys[a]);
        AppendArray(out, axes[a]);
    }
    out += '}';
}

// The notes of a result: the velocity band when it has no bins, the aliasing of
// a slow record; empty when there is nothing to say.
std::string BandNote(const AnalysisResult& r) {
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

std::string AliasingNote(const AnalysisResult& r) {
    if (!(r.sampleRateHz < kAliasingNoteBelowHz)) {
        return {};
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "tones above the Nyquist frequency (%g Hz) fold into the spectrum",
                  r.sampleRateHz / 2.0);
    return text;
}

void AppendNote(std::string& out, const std::string& note) {
    if (note.empty()) {
        out += "null";
    } else {
        AppendString(out, note);
    }
}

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

std::optional<double> Db(double per, const std::optional<double>& a,
                         const std::optional<double>& b) {
    return a && b && *a > 0.0 && *b > 0.0 ? std::optional<double>(per * std::log10(*a / *b))
                                          : std::nullopt;
}

std::array<AxisComparison, 4> Compare(const AnalysisResult& mine, const AnalysisResult& ref) {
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

struct Extras {
    std::optional<SampleRun> range;
    QString referenceFile;
    const AnalysisResult* reference = nullptr;
};

std::string Json(const QString& file, const AnalysisResult& r, const Extras& extras) {
    std::string out;
    out.reserve(64 * r.frequencyHz.size() * (r.peakHold ? 13 : 7) + 2048);
    out += '{';
    AppendKey(out, "file");
    AppendString(out, file.toStdString());
    out += ',';
    AppendKey(out, "sampleRateHz");
    AppendNumber(out, r.sampleRateHz);
    out += ',';
    AppendKey(out, "samples");
    AppendCount(out, r.samples);
    out += ',';
    AppendKey(out, "fullResolution");
    out += r.fullResolution ? "true" : "false";
    out += ',';
    AppendKey(out, "units");
    AppendString(out, UnitName(r.units));
    out += ',';
    AppendKey(out, "window");
    AppendString(out, WindowName(r.window));
    out += ',';
    AppendKey(out, "segment");
    AppendCount(out, r.segment);
    out += ',';
    AppendKey(out, "overlap");
    AppendNumber(out, r.overlap);
    out += ',';
    AppendKey(out, "captures");
    AppendCount(out, r.captures);
    out += ',';
    AppendKey(out, "capture_spacing_s");
    AppendNumber(out, r.captureSpacingSeconds);
    out += ',';
    // Captures are not one run: each is a segment of its own.
    AppendKey(out, "gapFreeRun");
    if (r.captures > 0) {
        out += "null,";
    } else {
        out += '[';
        AppendCount(out, r.run.first);
        out += ',';
        AppendCount(out, r.run.last);
        out += "],";
    }
    AppendKey(out, "range");
    if (extras.range) {
        out += '[';
        AppendCount(out, extras.range->first);
        out += ',';
        AppendCount(out, extras.range->last);
        out += "],";
    } else {
        out += "null,";
    }
    AppendKey(out, "high_pass_hz");
    AppendNumber(out, r.highPassHz);
    out += ',';
    AppendKey(out, "velocity_band_note");
    AppendNote(out, BandNote(r));
    out += ',';
    AppendKey(out, "aliasing_note");
    AppendNote(out, AliasingNote(r));
    out += ',';
    AppendKey(out, "axes");
    out += '{';
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        if (a != 0) {
            out += ',';
        }
        AppendKey(out, kAxisKeys[a]);
        out += '{';
        const std::pair<const char*, std::optional<double>> fields[] = {
            {"mean", s.mean},
            {"rms", s.rms},
            {"acRms", s.acRms},
            {"peak", s.peak},
            {"peakToPeak", s.peakToPeak},
            {"crest", s.crest},
            {"velocityRmsMmS", b.velocityRmsMmS},
            {"displacementPeakUm", b.displacementPeakUm},
            {"ac_peak", s.acPeak},
            {"velocity_peak_sine_mm_s", b.velocityPeakSineMmS},
            {"displacement_rms_um", b.displacementRmsUm},
            {"displacement_peak_sine_um", b.displacementPeakUm},
        };
        bool first = true;
        for (const auto& [key, value] : fields) {
            if (!first) {
                out += ',';
            }
            first = false;
            AppendKey(out, key);
            AppendNumber(out, value);
        }
        out += '}';
    }
    out += "},";
    AppendKey(out, "spectrum");
    out += '{';
    AppendKey(out, "frequencyHz");
    AppendArray(out, r.frequencyHz);
    out += ',';
    AppendKey(out, "psd");
    AppendAxesArrays(out, r.psd);
    out += ',';
    AppendKey(out, "amplitude");
    AppendAxesArrays(out, r.amplitude);
    if (r.peakHold) {
        out += ',';
        AppendKey(out, "peakHold");
        out += '{';
        AppendKey(out, "psd");
        AppendAxesArrays(out, r.peakPsd);
        out += ',';
        AppendKey(out, "amplitude");
        AppendAxesArrays(out, r.peakAmplitude);
        out += '}';
    }
    out += '}';
    if (extras.reference != nullptr) {
        const AnalysisResult& ref = *extras.reference;
        out += ',';
        AppendKey(out, "reference");
        out += '{';
        AppendKey(out, "file");
        AppendString(out, extras.referenceFile.toStdString());
        out += ',';
        AppendKey(out, "samples");
        AppendCount(out, ref.samples);
        out += ',';
        AppendKey(out, "axes");
        out += '{';
        const auto compared = Compare(r, ref);
        for (std::size_t a = 0; a < 4; ++a) {
            if (a != 0) {
                out += ',';
            }
            const AxisComparison& c = compared[a];
            AppendKey(out, a == 3 ? "vector_sum" : kAxisKeys[a]);
            out += '{';
            const std::pair<const char*, std::optional<double>> fields[] = {
                {"ac_rms", c.referenceAcRms},
                {"ac_rms_db", c.acRmsDb},
                {"velocity_rms_mm_s", c.referenceVelocity},
                {"velocity_rms_db", c.velocityDb},
                {"peak_hz", c.peakHz},
                {"amplitude_at_peak", c.referenceAmplitude},
                {"amplitude_at_peak_db", c.amplitudeDb},
                {"psd_at_peak_db", c.psdDb},
            };
            bool first = true;
            for (const auto& [key, value] : fields) {
                if (!first) {
                    out += ',';
                }
                first = false;
                AppendKey(out, key);
                AppendNumber(out, value);
            }
            out += '}';
        }
        out += "},";
        AppendKey(out, "spectrum");
        out += '{';
        AppendKey(out, "psd");
        AppendAxesArrays(out, ref.psd);
        out += ',';
        AppendKey(out, "amplitude");
        AppendAxesArrays(out, ref.amplitude);
        out += "}}";
    }
    out += "}\n";
    return out;
}

// --- Text -------------------------------------------------------------------

// Six significant digits, as printf's %g; "-" where a value is undefined.
std::string Figure(const std::optional<double>& v) {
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
std::string Table(const std::vector<std::vector<std::string>>& rows) {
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

std::string Text(const QString& file, const AnalysisResult& r, const Extras& extras) {
    const std::string unit(UnitName(r.units));
    std::string out;
    std::vector<std::vector<std::string>> facts = {
        {"File", file.toStdString()},
        {"Sample rate", Figure(r.sampleRateHz) + " Hz"},
        {"Samples", FormatInt(static_cast<std::int64_t>(r.samples))},
        {"Full resolution", r.fullResolution ? "yes" : "no"},
        {"Units", unit},
        {"Window", std::string(WindowName(r.window))},
        {"Segment",
         FormatInt(static_cast<std::int64_t>(r.segment)) + (r.segment == 1 ? " point" : " points") +
             " (resolution " +
             Figure(r.sampleRateHz / static_cast<double>(std::max<std::size_t>(r.segment, 1))) +
             " Hz), overlap " + FormatInt(static_cast<std::int64_t>(r.overlapPoints)) + ", " +
             FormatInt(static_cast<std::int64_t>(r.segments)) + " averaged"},
    };
    if (extras.range) {
        facts.push_back(
            {"Range", "samples " + FormatInt(static_cast<std::int64_t>(extras.range->first)) +
                          " to " + FormatInt(static_cast<std::int64_t>(extras.range->last))});
    }
    if (r.captures > 0) {
        std::string captures = FormatInt(static_cast<std::int64_t>(r.captures));
        if (r.captureSpacingSeconds) {
            captures += ", " + Figure(*r.captureSpacingSeconds) + " s apart";
        }
        facts.push_back({"Captures", captures});
        facts.push_back({"Spectra over", "each capture of 256 samples as one segment"});
    } else {
        facts.push_back({"Captures", "0"});
        facts.push_back({"Gap-free run", FormatInt(static_cast<std::int64_t>(r.run.first)) +
                                             " to " +
                                             FormatInt(static_cast<std::int64_t>(r.run.last))});
    }
    const std::string bandNote = BandNote(r);
    facts.push_back({"Velocity band", bandNote.empty() ? Figure(r.band.lowHz) + " to " +
                                                             Figure(r.band.highHz) + " Hz"
                                                       : bandNote});
    facts.push_back({"High-pass", r.highPassHz > 0.0
                                      ? Figure(r.highPassHz) +
                                            " Hz (second-order Butterworth, |H|^2 on the density "
                                            "before the integration)"
                                      : "off"});
    if (const std::string aliasing = AliasingNote(r); !aliasing.empty()) {
        facts.push_back({"Aliasing", aliasing});
    }
    for (const auto& row : facts) {
        std::string line = row[0] + ':';
        line.resize(17, ' ');
        out += line + row[1] + '\n';
    }
    out += '\n';

    std::vector<std::vector<std::string>> rows = {
        {"Axis", "Mean (" + unit + ")", "RMS (" + unit + ")", "Peak (" + unit + ")",
         "AC RMS (" + unit + ")", "AC peak (" + unit + ")", "Peak-peak (" + unit + ")", "Crest",
         "Velocity RMS (mm/s)", "Velocity sine-peak (mm/s)", "Displacement RMS (um)",
         "Displacement sine-peak (um)"}};
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        rows.push_back({kAxisLabels[a], Figure(s.mean), Figure(s.rms), Figure(s.peak),
                        Figure(s.acRms), Figure(s.acPeak), Figure(s.peakToPeak), Figure(s.crest),
                        Figure(b.velocityRmsMmS), Figure(b.velocityPeakSineMmS),
                        Figure(b.displacementRmsUm), Figure(b.displacementPeakUm)});
    }
    out += Table(rows);
    out += '\n';

    out += "Largest peaks of the amplitude spectrum:\n";
    std::vector<std::vector<std::string>> peaks = {
        {"Axis", "Frequency (Hz)", "Amplitude (" + unit + " peak)", "PSD (" + unit + "^2/Hz)"}};
    for (std::size_t a = 0; a < 3; ++a) {
        const auto found = LargestPeaks(r.amplitude[a], r.frequencyHz, kPeaksShown);
        if (found.empty()) {
            peaks.push_back({kAxisLabels[a], "-", "-", "-"});
        }
        for (const SpectralPeak& p : found) {
            peaks.push_back(
                {kAxisLabels[a], Figure(p.frequencyHz), Figure(p.level), Figure(r.psd[a][p.bin])});
        }
    }
    out += Table(peaks);
    if (extras.reference != nullptr) {
        out += "\nReference:       " + extras.referenceFile.toStdString() + " (" +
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
        const auto compared = Compare(r, *extras.reference);
        for (std::size_t a = 0; a < 4; ++a) {
            const AxisComparison& c = compared[a];
            cmp.push_back({kAxisLabels[a], Figure(c.referenceAcRms), dbText(c.acRmsDb),
                           Figure(c.referenceVelocity), dbText(c.velocityDb), Figure(c.peakHz),
                           Figure(c.amplitude), Figure(c.referenceAmplitude), dbText(c.amplitudeDb),
                           dbText(c.psdDb)});
        }
        out += Table(cmp);
    }
    return out;
}

// --- Options ----------------------------------------------------------------

bool ParseBand(const QString& text, BandLimits& band) {
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 && ParseDouble(parts[0].toStdString(), band.lowHz) &&
           ParseDouble(parts[1].toStdString(), band.highHz);
}

// The exit status of a failed analysis, its sentence printed.
int Refusal(AnalysisStatus status, const QString& file, const CQMDoc& doc, std::size_t analysed,
            std::size_t segment) {
    switch (status) {
    case AnalysisStatus::Ok:
        return kExitOk;
    case AnalysisStatus::NoSamples:
        PrintError(QStringLiteral("%1 holds no samples to analyse.").arg(file));
        return kExitInput;
    case AnalysisStatus::NoSampleRate:
        PrintError(QStringLiteral("%1 has no sampling interval: it cannot be analysed.").arg(file));
        return kExitInput;
    case AnalysisStatus::BadSegment:
        return UsageError(
            kName,
            QStringLiteral("--segment is longer than the %1 samples analysed").arg(analysed));
    case AnalysisStatus::BadOverlap:
        return UsageError(kName, QStringLiteral("--overlap is outside [0, 1)"));
    case AnalysisStatus::BadBand:
        return UsageError(kName, QStringLiteral("--band must lie inside (0, %1] Hz, low edge first")
                                     .arg(QString::fromStdString(
                                         Figure(1.0 / doc.display().sampleInterval / 2.0))));
    case AnalysisStatus::BadHighPass:
        return UsageError(kName, QStringLiteral("--highpass must lie from 0 to %1 Hz")
                                     .arg(QString::fromStdString(
                                         Figure(1.0 / doc.display().sampleInterval / 2.0))));
    case AnalysisStatus::TooMuchWork:
        return UsageError(kName, QString::fromStdString(WorkBudgetSentence(analysed, segment)));
    }
    return kExitInput;
}

int RunAnalyze(const QStringList& args) {
    CliArgs parsed;
    QString error;
    const QStringList options = {
        QStringLiteral("--units"),    QStringLiteral("--window"), QStringLiteral("--segment"),
        QStringLiteral("--overlap"),  QStringLiteral("--band"),   QStringLiteral("--format"),
        QStringLiteral("--highpass"), QStringLiteral("--range"),  QStringLiteral("--reference")};
    if (!ParseCliArgs(args, {}, options, parsed, error)) {
        return UsageError(kName, error);
    }
    if (parsed.positional.size() != 1) {
        return UsageError(kName, QStringLiteral("expected one document FILE"));
    }
    AnalysisOptions o;
    const QString units = parsed.Value(QStringLiteral("--units"), QStringLiteral("g"));
    if (units == QLatin1String("g")) {
        o.units = AccelerationUnit::G;
    } else if (units == QLatin1String("m/s2")) {
        o.units = AccelerationUnit::MetersPerSecondSquared;
    } else {
        return UsageError(kName, QStringLiteral("--units takes g or m/s2"));
    }
    const auto window = WindowFromName(
        parsed.Value(QStringLiteral("--window"), QStringLiteral("hann")).toStdString());
    if (!window) {
        return UsageError(kName, QStringLiteral("--window takes rect, hann or flattop"));
    }
    o.window = *window;
    if (parsed.values.count(QStringLiteral("--segment")) != 0) {
        std::int64_t segment = 0;
        if (!ParseInt(parsed.Value(QStringLiteral("--segment")).toStdString(), segment) ||
            segment < 1 || segment > static_cast<std::int64_t>(kMaxAnalysisSegment)) {
            return UsageError(kName, QStringLiteral("--segment takes a number of points from 1 "
                                                    "to 65536"));
        }
        o.segment = static_cast<std::size_t>(segment);
    }
    if (parsed.values.count(QStringLiteral("--overlap")) != 0 &&
        (!ParseDouble(parsed.Value(QStringLiteral("--overlap")).toStdString(), o.overlap) ||
         !(o.overlap >= 0.0 && o.overlap < 1.0))) {
        return UsageError(kName, QStringLiteral("--overlap takes a fraction from 0 up to, but "
                                                "not including, 1"));
    }
    if (parsed.values.count(QStringLiteral("--band")) != 0) {
        BandLimits band;
        if (!ParseBand(parsed.Value(QStringLiteral("--band")), band)) {
            return UsageError(kName, QStringLiteral("--band takes LO,HI in Hz"));
        }
        o.band = band;
    }
    if (parsed.values.count(QStringLiteral("--highpass")) != 0 &&
        (!ParseDouble(parsed.Value(QStringLiteral("--highpass")).toStdString(), o.highPassHz) ||
         !(o.highPassHz >= 0.0) || !std::isfinite(o.highPassHz))) {
        return UsageError(kName, QStringLiteral("--highpass takes a corner frequency in Hz "
                                                "(0 for none)"));
    }
    std::int64_t from = 0;
    std::int64_t to = -1;
    const bool ranged = parsed.values.count(QStringLiteral("--range")) != 0;
    if (ranged) {
        const QStringList parts = parsed.Value(QStringLiteral("--range")).split(QLatin1Char(','));
        if (parts.size() != 2 || !ParseInt(parts[0].trimmed().toStdString(), from) ||
            !ParseInt(parts[1].trimmed().toStdString(), to)) {
            return UsageError(kName, QStringLiteral("--range must be FROM,TO (sample indices)"));
        }
    }
    const QString format = parsed.Value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        return UsageError(kName, QStringLiteral("--format takes text or json"));
    }

    const QString& file = parsed.positional[0];
    CQMDoc doc;
    if (!LoadForCli(file, doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    Extras extras;
    const MeasurementRecord* record = &doc.record();
    MeasurementRecord slice;
    if (ranged) {
        // The indices of export --range: the samples a table has.
        const std::int64_t count = ExportableSampleCount(doc.record());
        if (from < 0 || to < from || to >= count) {
            return UsageError(kName, QStringLiteral("--range %1,%2 is outside the samples 0 to "
                                                    "%3 (FROM first, both inclusive)")
                                         .arg(from)
                                         .arg(to)
                                         .arg(count - 1));
        }
        SampleRun used;
        slice = AnalysisSlice(doc.record(), static_cast<std::size_t>(from),
                              static_cast<std::size_t>(to), &used);
        extras.range = used;
        record = &slice;
    }
    const auto segmentOf = [&o](std::size_t analysed) {
        return o.segment == 0 ? std::min(kDefaultSegment, analysed) : o.segment;
    };
    AnalysisResult result;
    const AnalysisStatus status = AnalyzeRecord(*record, doc.display().sampleInterval, o, result);
    if (status != AnalysisStatus::Ok) {
        const std::size_t analysed = SpectralRun(*record).size();
        return Refusal(status, file, doc, analysed, segmentOf(analysed));
    }
    AnalysisResult reference;
    if (parsed.values.count(QStringLiteral("--reference")) != 0) {
        extras.referenceFile = parsed.Value(QStringLiteral("--reference"));
        CQMDoc other;
        if (!LoadForCli(extras.referenceFile, other, error)) {
            PrintError(error);
            return kExitInput;
        }
        const double mine = doc.display().sampleInterval;
        const double theirs = other.display().sampleInterval;
        if (!(theirs > 0.0) || std::fabs(1.0 / mine - 1.0 / theirs) > 1e-9 / mine) {
            PrintError(QStringLiteral("%1 was sampled at %2 Hz and %3 at %4 Hz: a comparison "
                                      "needs the same sampling rate.")
                           .arg(extras.referenceFile,
                                QString::fromStdString(Figure(theirs > 0.0 ? 1.0 / theirs : 0.0)),
                                file, QString::fromStdString(Figure(1.0 / mine))));
            return kExitInput;
        }
        const AnalysisStatus refStatus = AnalyzeRecord(other.record(), theirs, o, reference);
        if (refStatus != AnalysisStatus::Ok) {
            const std::size_t analysed = SpectralRun(other.record()).size();
            return Refusal(refStatus, extras.referenceFile, other, analysed, segmentOf(analysed));
        }
        extras.reference = &reference;
    }
    const std::string out =
        format == QLatin1String("json") ? Json(file, result, extras) : Text(file, result, extras);
    return WriteStdout(out) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_COMMAND(
    "analyze",
    "FILE [--units g|m/s2] [--window rect|hann|flattop] [--segment N] [--overlap F] "
    "[--band LO,HI] [--highpass HZ] [--range FROM,TO] [--reference OTHER] [--format text|json]",
    "Vibration analysis. Columns: Mean; RMS = sqrt(mean of x^2) and Peak = largest |x|, both "
    "with gravity; AC RMS = RMS of x - mean and AC peak = largest |x - mean|; Peak-peak = "
    "largest minus smallest; Crest = AC peak / AC RMS; Velocity RMS (mm/s) and Displacement "
    "RMS (um) over the band (default 2 Hz to Nyquist) from the Hann density divided by "
    "(2 pi f)^2 and (2 pi f)^4; their sine-peaks are sqrt(2) x RMS, the peak of a sine of that "
    "RMS. Spectra: Welch (default Hann, segment min(256, N), overlap 0.5), amplitude in peak "
    "units, PSD in unit^2/Hz; spectral records use each 256-sample capture as a segment. "
    "--highpass HZ weights the density by |H|^2 of a second-order Butterworth high-pass before "
    "the integration; --range FROM,TO analyses the samples FROM to TO (0-based, inclusive, as "
    "export --range; whole captures of a spectral record); --reference OTHER adds another "
    "document analysed with the same options and the differences (dB: 20 log10 of amplitude "
    "ratios, 10 log10 of PSD ratios). Work is bounded: segments x segment may not exceed 64 x "
    "samples (the refusal names the largest overlap allowed). Records slower than 256 samples "
    "a second carry an aliasing note. json prints one object with the spectra.",
    &RunAnalyze);

} // namespace quiver
