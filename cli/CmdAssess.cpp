// quiverscope-cli assess FILE --standard wbv|machine|structure|profile
//     [--axis-k KX,KY,KZ] [--exposure HOURS] [--class I|II|III|IV] [--group 1r|1f|2r|2f]
//     [--baseline MM_S] [--line 1|2|3] [--profile FILE] [--units g|m/s2]
//     [--format text|json]
// A document read against a standard: the figures, the indicative verdict, the
// band covered against the band asked for, and the notes. Exit 2 for a record
// that cannot be used or does not cover enough for a verdict.
#include "analysis/AnalysisText.h"
#include "analysis/ProfileFile.h"
#include "base/JsonWriter.h"
#include "base/MachineText.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"
#include "cli/AssessCli.h"
#include "document/QMDoc.h"

#include <charconv>
#include <cmath>

namespace quiver {

namespace {

constexpr const char* kName = "assess";

// ---- Options (one block) ------------------------------------------------------

bool ParseNumber(const QString& text, double& out) {
    return ParseDouble(text.toStdString(), out) && std::isfinite(out);
}

} // namespace

std::vector<CliOption> AssessCliOptions() {
    return {
        CliValue("--axis-k", "KX,KY,KZ", "wbv: the axis factors (default 1.4,1.4,1)."),
        CliValue("--exposure", "HOURS",
                 "wbv: the daily exposure, above 0 up to 24 (default the measured time)."),
        CliValue("--class", "I|II|III|IV", "machine: the machine's class."),
        CliValue("--group", "1r|1f|2r|2f",
                 "machine: the group on a rigid (r) or flexible (f) support, in place of "
                 "--class."),
        CliValue("--baseline", "MM_S",
                 "machine: the normal velocity RMS, for the ALARM and TRIP limits."),
        CliValue("--line", "1|2|3", "structure: the building's line (default 2, dwellings)."),
        CliValue("--profile", "FILE", "profile: a CSV of frequency_hz,psd_g2_per_hz breakpoints."),
        CliValue("--units", "g|m/s2",
                 "The unit of the acceleration figures (default m/s2, g for profile)."),
    };
}

QStringList AssessValueOptions() {
    QStringList names;
    for (const CliOption& o : AssessCliOptions()) {
        names << QString::fromLatin1(o.name);
    }
    return names;
}

bool ParseAssessOptions(const CliArgs& parsed, Standard standard, AssessOptions& out,
                        QString& error) {
    out = AssessOptions{};
    out.standard = standard;
    out.units = standard == Standard::Profile ? AccelerationUnit::G
                                              : AccelerationUnit::MetersPerSecondSquared;
    const auto has = [&](const char* name) {
        return parsed.values.count(QString::fromLatin1(name)) != 0;
    };
    const auto value = [&](const char* name) { return parsed.Value(QString::fromLatin1(name)); };
    // Which options each standard takes.
    const std::pair<const char*, bool> takes[] = {
        {"--axis-k", standard == Standard::WholeBody},
        {"--exposure", standard == Standard::WholeBody},
        {"--class", standard == Standard::Machine},
        {"--group", standard == Standard::Machine},
        {"--baseline", standard == Standard::Machine},
        {"--line", standard == Standard::Structure},
        {"--profile", standard == Standard::Profile},
        {"--units", true}, // mm/s figures keep their unit
    };
    for (const auto& [name, ok] : takes) {
        if (has(name) && !ok) {
            error = QStringLiteral("%1 is not an option of the %2 standard")
                        .arg(QString::fromLatin1(name),
                             QString::fromLatin1(StandardName(standard).data()));
            return false;
        }
    }
    if (has("--units")) {
        if (value("--units") == QLatin1String("g")) {
            out.units = AccelerationUnit::G;
        } else if (value("--units") == QLatin1String("m/s2")) {
            out.units = AccelerationUnit::MetersPerSecondSquared;
        } else {
            error = QStringLiteral("--units takes g or m/s2");
            return false;
        }
    }
    if (has("--axis-k")) {
        const QStringList parts = value("--axis-k").split(QLatin1Char(','));
        bool ok = parts.size() == 3;
        for (int i = 0; ok && i < 3; ++i) {
            ok = ParseNumber(parts[i], out.axisK[static_cast<std::size_t>(i)]) &&
                 out.axisK[static_cast<std::size_t>(i)] > 0;
        }
        if (!ok) {
            error = QStringLiteral("--axis-k takes three positive factors KX,KY,KZ");
            return false;
        }
    }
    if (has("--exposure")) {
        double hours = 0;
        if (!ParseNumber(value("--exposure"), hours) || !(hours > 0) || hours > 24) {
            error = QStringLiteral("--exposure takes the hours of a day's exposure, above 0 up "
                                   "to 24");
            return false;
        }
        out.exposureHours = hours;
    }
    if (standard == Standard::Machine) {
        if (has("--class") == has("--group")) {
            error = QStringLiteral("machine takes one of --class I|II|III|IV or --group "
                                   "1r|1f|2r|2f");
            return false;
        }
        const QString name = has("--class") ? value("--class") : value("--group");
        const auto category = CategoryFromName(name.toStdString());
        const bool isClass = category && *category <= MachineCategory::ClassIV;
        if (!category || isClass != has("--class")) {
            error = has("--class") ? QStringLiteral("--class takes I, II, III or IV")
                                   : QStringLiteral("--group takes 1r, 1f, 2r or 2f");
            return false;
        }
        out.category = *category;
    }
    if (has("--baseline")) {
        double baseline = 0;
        if (!ParseNumber(value("--baseline"), baseline) || baseline < 0) {
            error = QStringLiteral("--baseline takes a velocity RMS in mm/s");
            return false;
        }
        out.baselineMmS = baseline;
    }
    if (has("--line")) {
        const QString line = value("--line");
        if (line != QLatin1String("1") && line != QLatin1String("2") &&
            line != QLatin1String("3")) {
            error = QStringLiteral("--line takes 1, 2 or 3");
            return false;
        }
        out.line = line.toInt();
    }
    if (standard == Standard::Profile) {
        if (!has("--profile")) {
            error = QStringLiteral("profile needs --profile FILE (frequency_hz,psd_g2_per_hz)");
            return false;
        }
        if (!LoadProfileFile(value("--profile"), out.profile, error)) {
            return false;
        }
    }
    return true;
}

namespace {

std::string Shortest(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? FormatShortest(*v) : std::string();
}

} // namespace

std::vector<std::string> AssessColumns(const AssessOptions& options) {
    const std::string prefix = std::string(StandardName(options.standard)) + '_';
    std::vector<std::string> names;
    for (const char* column : {"usable", "verdict", "level", "covered_low_hz", "covered_high_hz"}) {
        names.push_back(prefix + column);
    }
    for (const std::string& key : AssessmentKeys(options)) {
        names.push_back(prefix + key);
    }
    return names;
}

std::vector<AssessCell> AssessCells(const Assessment& a) {
    std::vector<AssessCell> cells;
    cells.push_back({false, a.usable ? "yes" : "no"});
    cells.push_back({false, a.usable ? a.verdict : a.refusal});
    cells.push_back({false, std::string(LevelName(a.level))});
    cells.push_back({true, a.usable ? FormatShortest(a.coveredLowHz) : std::string()});
    cells.push_back({true, a.usable ? FormatShortest(a.coveredHighHz) : std::string()});
    for (const AssessFigure& f : a.figures) {
        cells.push_back(f.value ? AssessCell{true, Shortest(f.value)} : AssessCell{false, f.text});
    }
    return cells;
}

std::vector<AssessCell> EmptyAssessCells(const AssessOptions& options) {
    return std::vector<AssessCell>(AssessColumns(options).size());
}

namespace {

// ---- Output -----------------------------------------------------------------------

// The assessment as one JSON object on standard output; false on a write error.
bool Json(const QString& file, const Assessment& a) {
    JsonWriter json(CliStdoutSink());
    const auto textOrNull = [&](bool has, const std::string& text) -> JsonWriter& {
        return has ? json.String(text) : json.Null();
    };
    json.BeginObject();
    json.Key("file").String(PrintableUtf8(file));
    json.Key("standard").String(StandardName(a.standard));
    json.Key("title").String(a.title);
    json.Key("indicative").Bool(true);
    json.Key("usable").Bool(a.usable);
    json.Key("refusal");
    textOrNull(!a.usable, a.refusal);
    json.Key("covered").Bool(a.covered);
    json.Key("verdict");
    textOrNull(!a.verdict.empty(), a.verdict);
    json.Key("level").String(LevelName(a.level));
    const auto band = [&](double v) { return a.usable ? std::optional<double>(v) : std::nullopt; };
    json.Key("coverage").BeginObject();
    json.Key("covered_low_hz").Number(band(a.coveredLowHz));
    json.Key("covered_high_hz").Number(band(a.coveredHighHz));
    json.Key("asked_low_hz").Number(band(a.askedLowHz));
    json.Key("asked_high_hz").Number(band(a.askedHighHz));
    json.Key("text").String(a.coverage);
    json.EndObject();
    json.Key("figures").BeginObject();
    for (const AssessFigure& f : a.figures) {
        json.Key(f.key);
        if (f.value || f.text.empty()) {
            json.Number(f.value);
        } else {
            json.String(f.text);
        }
    }
    json.EndObject();
    json.Key("units").BeginObject();
    for (const AssessFigure& f : a.figures) {
        if (!f.unit.empty()) {
            json.Key(f.key).String(f.unit);
        }
    }
    json.EndObject();
    json.Key("bands").BeginArray();
    for (const ExceedanceBand& b : a.bands) {
        json.BeginObject();
        json.Key("axis").String(std::string(1, "xyz"[b.axis]));
        json.Key("start_hz").Number(b.startHz);
        json.Key("end_hz").Number(b.endHz);
        json.Key("largest_ratio_db").Number(b.largestRatioDb);
        json.EndObject();
    }
    json.EndArray();
    // Structural vibration: every capture or run read, numbered from 1.
    json.Key("segments").BeginArray();
    for (const SegmentReading& g : a.segments) {
        json.Break().BeginObject();
        json.Key("number").Int(static_cast<std::int64_t>(g.index + 1));
        json.Key("start_s").Number(g.startSeconds);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const std::string k(1, "xyz"[axis]);
            json.Key("ppv_" + k).Number(g.ppvMmS[axis]);
            json.Key("frequency_" + k).Number(g.dominantHz[axis]);
        }
        json.EndObject();
    }
    json.EndArray();
    json.Key("notes").BeginArray();
    for (const std::string& note : a.notes) {
        json.String(note);
    }
    json.EndArray();
    json.EndObject();
    return json.EndDocument();
}

int RunAssess(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 1) {
        return UsageError(kName, QStringLiteral("expected one document FILE"));
    }
    const auto standard =
        StandardFromName(parsed.Value(QStringLiteral("--standard")).toStdString());
    if (!standard) {
        return UsageError(kName,
                          QStringLiteral("--standard takes wbv, machine, structure or profile"));
    }
    const QString format = parsed.Value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        return UsageError(kName, QStringLiteral("--format takes text or json"));
    }
    AssessOptions o;
    if (!ParseAssessOptions(parsed, *standard, o, error)) {
        return UsageError(kName, error);
    }
    const QString& file = parsed.positional[0];
    CQMDoc doc;
    if (!LoadForCli(file, doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    const Assessment a = AssessRecord(doc.record(), doc.display().sampleInterval, o);
    const bool written =
        format == QLatin1String("json") ? Json(file, a) : WriteStdout(AssessmentText(file, a));
    if (!written) {
        return kExitInput;
    }
    return a.usable && a.covered ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "assess",
    .help = "Reads a document against a standard: whole-body vibration (weighted RMS, VDV, MTVV, "
            "A(8), action and limit values), machine severity zones, structural peak particle "
            "velocity against a line, or a transport profile's Grms. Every verdict is indicative "
            "and states the band covered against the band asked for. Exit 2 for a record that "
            "cannot be used or does not cover enough for a verdict.",
    .options = std::vector<CliOption>{CliPositional("FILE", "The document."),
                                      CliRequiredValue("--standard",
                                                       "wbv|machine|structure|profile",
                                                       "The standard to read against.")} +
               AssessCliOptions() +
               std::vector<CliOption>{
                   CliValue("--format", "text|json", "text (the default) or one JSON object.")},
    .run = &RunAssess,
});

} // namespace quiver
