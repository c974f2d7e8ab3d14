// quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop]
//     [--segment N] [--overlap F] [--band LO,HI] [--format text|json]
// The vibration analysis of a document: per-axis statistics, velocity and
// displacement, and the Welch spectra, as an aligned text or one JSON object.
#include "analysis/Analysis.h"
#include "analysis/Peaks.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "document/CaptureTimes.h"
#include "document/QMDoc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

std::string Json(const QString& file, const AnalysisResult& r, const char* captureTimes) {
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
    if (captureTimes != nullptr) {
        AppendKey(out, "capture_times");
        AppendString(out, captureTimes);
        out += ',';
    }
    AppendKey(out, "gapFreeRun");
    out += '[';
    AppendCount(out, r.run.first);
    out += ',';
    AppendCount(out, r.run.last);
    out += "],";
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
    out += "}}\n";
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

std::string Text(const QString& file, const AnalysisResult& r, const char* captureTimes) {
    const std::string unit(UnitName(r.units));
    std::string out;
    const std::vector<std::vector<std::string>> facts = {
        {"File", file.toStdString()},
        {"Sample rate", Figure(r.sampleRateHz) + " Hz"},
        {"Samples", FormatInt(static_cast<std::int64_t>(r.samples))},
        {"Full resolution", r.fullResolution ? "yes" : "no"},
        {"Units", unit},
        {"Window", std::string(WindowName(r.window))},
        {"Segment", FormatInt(static_cast<std::int64_t>(r.segment)) +
                        (r.segment == 1 ? " point" : " points") + ", overlap " +
                        FormatInt(static_cast<std::int64_t>(r.overlapPoints)) + ", " +
                        FormatInt(static_cast<std::int64_t>(r.segments)) + " averaged"},
        {"Captures", FormatInt(static_cast<std::int64_t>(r.captures))},
        {"Gap-free run", FormatInt(static_cast<std::int64_t>(r.run.first)) + " to " +
                             FormatInt(static_cast<std::int64_t>(r.run.last))},
        {"Velocity band", Figure(r.band.lowHz) + " to " + Figure(r.band.highHz) + " Hz" +
                              (r.axes[0].band.bins == 0 ? " (no bins)" : "")},
    };
    std::vector<std::vector<std::string>> rows0 = facts;
    if (captureTimes != nullptr) {
        rows0.insert(rows0.begin() + 8,
                     {"Capture times", std::string_view(captureTimes) == "recorded"
                                           ? "recorded"
                                           : "not recorded: taken as 2 s apart"});
    }
    for (const auto& row : rows0) {
        std::string line = row[0] + ':';
        line.resize(17, ' ');
        out += line + row[1] + '\n';
    }
    out += '\n';

    std::vector<std::vector<std::string>> rows = {
        {"Axis", "Mean (" + unit + ")", "RMS (" + unit + ")", "AC RMS (" + unit + ")",
         "Peak (" + unit + ")", "Peak-peak (" + unit + ")", "Crest", "Velocity RMS (mm/s)",
         "Displacement peak (um)"}};
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        rows.push_back({kAxisLabels[a], Figure(s.mean), Figure(s.rms), Figure(s.acRms),
                        Figure(s.peak), Figure(s.peakToPeak), Figure(s.crest),
                        Figure(b.velocityRmsMmS), Figure(b.displacementPeakUm)});
    }
    out += Table(rows);
    out += '\n';

    out += "Largest peaks of the amplitude spectrum:\n";
    std::vector<std::vector<std::string>> peaks = {
        {"Axis", "Frequency (Hz)", "Amplitude (" + unit + ")", "PSD (" + unit + "^2/Hz)"}};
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
    return out;
}

// --- Options ----------------------------------------------------------------

bool ParseBand(const QString& text, BandLimits& band) {
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 && ParseDouble(parts[0].toStdString(), band.lowHz) &&
           ParseDouble(parts[1].toStdString(), band.highHz);
}

int RunAnalyze(const QStringList& args) {
    CliArgs parsed;
    QString error;
    const QStringList options = {QStringLiteral("--units"),   QStringLiteral("--window"),
                                 QStringLiteral("--segment"), QStringLiteral("--overlap"),
                                 QStringLiteral("--band"),    QStringLiteral("--format")};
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
    AnalysisResult result;
    switch (AnalyzeRecord(doc.record(), doc.display().sampleInterval, o, result)) {
    case AnalysisStatus::Ok:
        break;
    case AnalysisStatus::NoSamples:
        PrintError(QStringLiteral("%1 holds no samples to analyse.").arg(file));
        return kExitInput;
    case AnalysisStatus::NoSampleRate:
        PrintError(QStringLiteral("%1 has no sampling interval: it cannot be analysed.").arg(file));
        return kExitInput;
    case AnalysisStatus::BadSegment:
        return UsageError(kName, QStringLiteral("--segment is longer than the %1 samples analysed")
                                     .arg(SpectralRun(doc.record()).size()));
    case AnalysisStatus::BadOverlap:
        return UsageError(kName, QStringLiteral("--overlap is outside [0, 1)"));
    case AnalysisStatus::BadBand:
        return UsageError(kName, QStringLiteral("--band must lie inside (0, %1] Hz, low edge first")
                                     .arg(QString::fromStdString(
                                         Figure(1.0 / doc.display().sampleInterval / 2.0))));
    }
    // Records of captures say whether the document kept their times.
    const char* captureTimes = nullptr;
    if (CaptureCount(doc.record()) > 0) {
        captureTimes = CaptureStartsOf(doc.record()).recorded ? "recorded" : "assumed_2s";
    }
    const std::string out = format == QLatin1String("json") ? Json(file, result, captureTimes)
                                                            : Text(file, result, captureTimes);
    return WriteStdout(out) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_COMMAND(
    "analyze",
    "FILE [--units g|m/s2] [--window rect|hann|flattop] [--segment N] [--overlap F] "
    "[--band LO,HI] [--format text|json]",
    "Vibration analysis: per-axis mean, RMS, AC RMS, peak, peak-to-peak, crest factor, velocity "
    "(mm/s) and displacement (um) over the band (default 2 Hz to Nyquist), and Welch spectra "
    "(default Hann, segment min(256, N), overlap 0.5); spectral records use each 256-sample "
    "capture as a segment. json prints one object with the spectra.",
    &RunAnalyze);

} // namespace quiver
