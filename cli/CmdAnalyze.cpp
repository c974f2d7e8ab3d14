// quiverscope-cli analyze FILE [--units g|m/s2] [--window rect|hann|flattop]
//     [--segment N] [--overlap F] [--band LO,HI] [--highpass HZ] [--range FROM,TO]
//     [--reference OTHER] [--format text|json]
// The vibration analysis of a document: per-axis statistics, velocity and
// displacement, and the Welch spectra, as an aligned text or one JSON object;
// with a reference, its figures analysed with the same options and the
// differences.
#include "analysis/Analysis.h"
#include "analysis/AnalysisText.h"
#include "analysis/Peaks.h"
#include "base/JsonWriter.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"
#include "cli/AnalyzeCli.h"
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

using Extras = AnalysisTextExtras;

std::string BandNote(const AnalysisResult& r) {
    return AnalysisBandNote(r);
}
std::string AliasingNote(const AnalysisResult& r) {
    return AnalysisAliasingNote(r);
}
std::array<AxisComparison, 4> Compare(const AnalysisResult& mine, const AnalysisResult& ref) {
    return CompareAnalyses(mine, ref);
}
std::string Figure(const std::optional<double>& v) {
    return AnalysisFigure(v);
}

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
    // The points overlapped, as the text says: 0 where a segment is one point.
    Count(json.Key("overlap_points"), r.overlapPoints);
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

} // namespace

bool ParseAnalyzeOptions(const CliArgs& parsed, AnalysisOptions& o, QString& error) {
    const QString units = parsed.Value(QStringLiteral("--units"), QStringLiteral("g"));
    if (units == QLatin1String("g")) {
        o.units = AccelerationUnit::G;
    } else if (units == QLatin1String("m/s2")) {
        o.units = AccelerationUnit::MetersPerSecondSquared;
    } else {
        error = QStringLiteral("--units takes g or m/s2");
        return false;
    }
    const auto window = WindowFromName(
        parsed.Value(QStringLiteral("--window"), QStringLiteral("hann")).toStdString());
    if (!window) {
        error = QStringLiteral("--window takes rect, hann or flattop");
        return false;
    }
    o.window = *window;
    if (parsed.values.count(QStringLiteral("--segment")) != 0) {
        std::int64_t segment = 0;
        if (!ParseInt(parsed.Value(QStringLiteral("--segment")).toStdString(), segment) ||
            segment < 1 || segment > static_cast<std::int64_t>(kMaxAnalysisSegment)) {
            error = QStringLiteral("--segment takes a number of points from 1 "
                                   "to 65536");
            return false;
        }
        o.segment = static_cast<std::size_t>(segment);
    }
    if (parsed.values.count(QStringLiteral("--overlap")) != 0 &&
        (!ParseDouble(parsed.Value(QStringLiteral("--overlap")).toStdString(), o.overlap) ||
         !(o.overlap >= 0.0 && o.overlap < 1.0))) {
        error = QStringLiteral("--overlap takes a fraction from 0 up to, but "
                               "not including, 1");
        return false;
    }
    if (parsed.values.count(QStringLiteral("--band")) != 0) {
        BandLimits band;
        if (!ParseBand(parsed.Value(QStringLiteral("--band")), band)) {
            error = QStringLiteral("--band takes LO,HI in Hz");
            return false;
        }
        o.band = band;
    }
    if (parsed.values.count(QStringLiteral("--highpass")) != 0 &&
        (!ParseDouble(parsed.Value(QStringLiteral("--highpass")).toStdString(), o.highPassHz) ||
         !(o.highPassHz >= 0.0) || !std::isfinite(o.highPassHz))) {
        error = QStringLiteral("--highpass takes a corner frequency in Hz "
                               "(0 for none)");
        return false;
    }
    return true;
}

namespace {

int RunAnalyze(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 1) {
        return UsageError(kName, QStringLiteral("expected one document FILE"));
    }
    AnalysisOptions o;
    if (!ParseAnalyzeOptions(parsed, o, error)) {
        return UsageError(kName, error);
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
    return WriteStdout(AnalysisText(file, result, extras)) ? kExitOk : kExitInput;
}

} // namespace

std::vector<CliOption> AnalyzeCliOptions() {
    return {
        CliValue("--units", "g|m/s2", "The acceleration unit (default g)."),
        CliValue("--window", "rect|hann|flattop", "The window of the spectra (default hann)."),
        CliValue("--segment", "N",
                 "Points per segment, 1 to 65536 (default the smaller of 256 and the samples)."),
        CliValue("--overlap", "F", "The overlap of segments, in [0, 1) (default 0.5)."),
        CliValue("--band", "LO,HI", "The velocity band in Hz (default 2 Hz to Nyquist)."),
        CliValue("--highpass", "HZ",
                 "Weights the density by |H|^2 of a second-order Butterworth high-pass at HZ "
                 "before the integration (default 0, none).")};
}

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
        std::vector<CliOption>{CliPositional("FILE", "The document.")} + AnalyzeCliOptions() +
        std::vector<CliOption>{
            CliValue(
                "--range", "FROM,TO",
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
