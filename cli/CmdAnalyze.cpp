// quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop]
//     [--segment N] [--overlap F] [--band LO,HI] [--format text|json]
// The vibration analysis of a document: per-axis statistics, velocity and
// displacement, and the Welch spectra, as an aligned text or one JSON object.
#include "analysis/Analysis.h"
#include "analysis/Peaks.h"
#include "base/JsonWriter.h"
#include "base/NativePath.h"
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
constexpr const char* kAxisKeys[4] = {"x", "y", "z", "vector_sum"};
constexpr const char* kAxisLabels[4] = {"X", "Y", "Z", "Vector Sum"};
constexpr std::size_t kPeaksShown = 5;

// --- JSON -------------------------------------------------------------------

void Count(JsonWriter& json, std::size_t v) {
    json.Int(static_cast<std::int64_t>(v));
}

// {"x": [...], "y": [...], "z": [...]}
void AxesArrays(JsonWriter& json, const std::array<std::vector<double>, 3>& axes) {
    json.BeginObject();
    for (std::size_t a = 0; a < 3; ++a) {
        json.Key(kAxisKeys[a]);
        json.Numbers(axes[a]);
    }
    json.EndObject();
}

bool WriteJson(const QString& file, const AnalysisResult& r, const char* captureTimes) {
    JsonWriter json(CliStdoutSink());
    json.BeginObject();
    json.Key("file").String(PrintableUtf8(file));
    json.Key("sample_rate_hz").Number(r.sampleRateHz);
    Count(json.Key("samples"), r.samples);
    json.Key("full_resolution").Bool(r.fullResolution);
    json.Key("units").String(UnitName(r.units));
    json.Key("window").String(WindowName(r.window));
    Count(json.Key("segment"), r.segment);
    json.Key("overlap").Number(r.overlap);
    Count(json.Key("captures"), r.captures);
    if (captureTimes != nullptr) {
        json.Key("capture_times").String(captureTimes);
    }
    json.Key("gap_free_run").BeginArray();
    Count(json, r.run.first);
    Count(json, r.run.last);
    json.EndArray();
    json.Key("axes").BeginObject();
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        json.Key(kAxisKeys[a]).BeginObject();
        const std::pair<const char*, std::optional<double>> fields[] = {
            {"mean", s.mean},
            {"rms", s.rms},
            {"ac_rms", s.acRms},
            {"peak", s.peak},
            {"peak_to_peak", s.peakToPeak},
            {"crest", s.crest},
            {"velocity_rms_mm_s", b.velocityRmsMmS},
            {"displacement_peak_um", b.displacementPeakUm},
        };
        for (const auto& [key, value] : fields) {
            json.Key(key).Number(value);
        }
        json.EndObject();
    }
    json.EndObject();
    json.Key("spectrum").BeginObject();
    json.Key("frequency_hz").Numbers(r.frequencyHz);
    AxesArrays(json.Key("psd"), r.psd);
    AxesArrays(json.Key("amplitude"), r.amplitude);
    if (r.peakHold) {
        json.Key("peak_hold").BeginObject();
        AxesArrays(json.Key("psd"), r.peakPsd);
        AxesArrays(json.Key("amplitude"), r.peakAmplitude);
        json.EndObject();
    }
    json.EndObject().EndObject();
    return json.EndDocument();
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
        {"File", PrintableUtf8(file)},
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

int RunAnalyze(const CliArgs& parsed) {
    QString error;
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
    if (format == QLatin1String("json")) {
        return WriteJson(file, result, captureTimes) ? kExitOk : kExitInput;
    }
    return WriteStdout(Text(file, result, captureTimes)) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "analyze",
    .help = "Vibration analysis: per axis the mean, RMS, AC RMS, peak, peak-to-peak, crest factor, "
            "velocity (mm/s) and displacement (um) over a band, and Welch spectra. Records of 256 "
            "samples per second use each 256-sample capture as a segment.",
    .options =
        {CliPositional("FILE", "The document."),
         CliValue("--units", "g|m/s2", "The acceleration unit (default g)."),
         CliValue("--window", "rect|hann|flattop", "The window of the spectra (default hann)."),
         CliValue("--segment", "N",
                  "Points per segment, 1 to 65536 (default the smaller of 256 and the samples)."),
         CliValue("--overlap", "F", "The overlap of segments, in [0, 1) (default 0.5)."),
         CliValue("--band", "LO,HI", "The velocity band in Hz (default 2 Hz to Nyquist)."),
         CliValue("--format", "text|json",
                  "text (the default): an aligned table and the largest peaks; json: one object "
                  "with the spectra.")},
    .run = &RunAnalyze,
});

} // namespace quiver
