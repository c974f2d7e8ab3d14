// quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop]
//     [--segment N] [--overlap F] [--band LO,HI] [--highpass HZ] [--range FROM,TO]
//     [--reference OTHER] [--format text|json]
// The vibration analysis of a document: per-axis statistics, velocity and
// displacement, and the Welch spectra, as an aligned text or one JSON object;
// with a reference, its figures analysed with the same options and the
// differences.
#include "analysis/Analysis.h"
#include "analysis/Peaks.h"
#include "base/JsonWriter.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "document/CaptureTimes.h"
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

void Note(JsonWriter& json, const std::string& note) {
    if (note.empty()) {
        json.Null();
    } else {
        json.String(note);
    }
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
    // For records of captures: "recorded" when the document kept their times,
    // "assumed_2s" when they are taken as 2 s apart; null otherwise.
    const char* captureTimes = nullptr;
};

bool WriteJson(const QString& file, const AnalysisResult& r, const Extras& extras) {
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
    if (extras.captureTimes != nullptr) {
        json.Key("capture_times").String(extras.captureTimes);
    }
    json.Key("capture_spacing_s").Number(r.captureSpacingSeconds);
    // Captures are not one run: each is a segment of its own.
    json.Key("gap_free_run");
    if (r.captures > 0) {
        json.Null();
    } else {
        json.BeginArray();
        Count(json, r.run.first);
        Count(json, r.run.last);
        json.EndArray();
    }
    json.Key("range");
    if (extras.range) {
        json.BeginArray();
        Count(json, extras.range->first);
        Count(json, extras.range->last);
        json.EndArray();
    } else {
        json.Null();
    }
    json.Key("high_pass_hz").Number(r.highPassHz);
    Note(json.Key("velocity_band_note"), BandNote(r));
    Note(json.Key("aliasing_note"), AliasingNote(r));
    json.Key("axes").BeginObject();
    for (std::size_t a = 0; a < 4; ++a) {
        const AxisStatistics& s = r.axes[a].statistics;
        const BandIntegral& b = r.axes[a].band;
        json.Key(kAxisKeys[a]).BeginObject();
        const std::pair<const char*, std::optional<double>> fields[] = {
            {"mean", s.mean},
            {"rms", s.rms},
            {"peak", s.peak},
            {"ac_rms", s.acRms},
            {"ac_peak", s.acPeak},
            {"peak_to_peak", s.peakToPeak},
            {"crest", s.crest},
            {"velocity_rms_mm_s", b.velocityRmsMmS},
            {"velocity_peak_sine_mm_s", b.velocityPeakSineMmS},
            {"displacement_rms_um", b.displacementRmsUm},
            {"displacement_peak_sine_um", b.displacementPeakUm},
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
    json.EndObject();
    if (extras.reference != nullptr) {
        const AnalysisResult& ref = *extras.reference;
        json.Key("reference").BeginObject();
        json.Key("file").String(PrintableUtf8(extras.referenceFile));
        Count(json.Key("samples"), ref.samples);
        json.Key("axes").BeginObject();
        const auto compared = Compare(r, ref);
        for (std::size_t a = 0; a < 4; ++a) {
            const AxisComparison& c = compared[a];
            json.Key(kAxisKeys[a]).BeginObject();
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
            for (const auto& [key, value] : fields) {
                json.Key(key).Number(value);
            }
            json.EndObject();
        }
        json.EndObject();
        json.Key("spectrum").BeginObject();
        AxesArrays(json.Key("psd"), ref.psd);
        AxesArrays(json.Key("amplitude"), ref.amplitude);
        json.EndObject();
        json.EndObject();
    }
    json.EndObject();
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

std::string Text(const QString& file, const AnalysisResult& r, const Extras& extras) {
    const std::string unit(UnitName(r.units));
    std::string out;
    std::vector<std::vector<std::string>> facts = {
        {"File", PrintableUtf8(file)},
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
    if (extras.range) {
        // The gap-free run is found in the slice: numbered as the document
        // numbers its samples, as the range is.
        result.run.first += extras.range->first;
        result.run.last += extras.range->first;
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
    // Records of captures say whether the document kept their times.
    if (CaptureCount(doc.record()) > 0) {
        extras.captureTimes = CaptureStartsOf(doc.record()).recorded ? "recorded" : "assumed_2s";
    }
    if (format == QLatin1String("json")) {
        return WriteJson(file, result, extras) ? kExitOk : kExitInput;
    }
    return WriteStdout(Text(file, result, extras)) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "analyze",
    .help = "Vibration analysis. Columns: Mean; RMS = sqrt(mean of x^2) and Peak = largest |x|, "
            "both with gravity; AC RMS = RMS of x - mean and AC peak = largest |x - mean|; "
            "Peak-peak = largest minus smallest; Crest = AC peak / AC RMS; Velocity RMS (mm/s) "
            "and Displacement RMS (um) over the band from the Hann density divided by (2 pi f)^2 "
            "and (2 pi f)^4; their sine-peaks are sqrt(2) x RMS, the peak of a sine of that RMS. "
            "Spectra: Welch, amplitude in peak units, PSD in unit^2/Hz; records of 256 samples "
            "per second use each 256-sample capture as a segment. Work is bounded: segments x "
            "segment may not exceed 64 x samples (the refusal names the largest overlap "
            "allowed). Records slower than 256 samples a second carry an aliasing note.",
    .options =
        {CliPositional("FILE", "The document."),
         CliValue("--units", "g|m/s2", "The acceleration unit (default g)."),
         CliValue("--window", "rect|hann|flattop", "The window of the spectra (default hann)."),
         CliValue("--segment", "N",
                  "Points per segment, 1 to 65536 (default the smaller of 256 and the samples)."),
         CliValue("--overlap", "F", "The overlap of segments, in [0, 1) (default 0.5)."),
         CliValue("--band", "LO,HI", "The velocity band in Hz (default 2 Hz to Nyquist)."),
         CliValue("--highpass", "HZ",
                  "Weights the density by |H|^2 of a second-order Butterworth high-pass at HZ "
                  "before the integration (default 0, none)."),
         CliValue("--range", "FROM,TO",
                  "Analyses the samples FROM to TO (0-based, inclusive, as export --range; whole "
                  "captures of a record of 256 samples per second)."),
         CliValue("--reference", "OTHER",
                  "Adds another document analysed with the same options and the differences "
                  "(dB: 20 log10 of RMS and amplitude ratios, 10 log10 of PSD ratios)."),
         CliValue("--format", "text|json",
                  "text (the default): an aligned table and the largest peaks; json: one object "
                  "with the spectra.")},
    .run = &RunAnalyze,
});

} // namespace quiver
