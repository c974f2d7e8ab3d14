// quiverscope-cli summary FILE... [--format text|json|csv] [--frequency]
// The twenty summary fields after loading, one "NAME<TAB>TEXT" line each; or,
// for scripts, the same summary of each file as numbers in JSON or CSV.
#include "base/JsonWriter.h"
#include "base/MachineText.h"
#include "base/NativePath.h"
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "cli/AssessCli.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"
#include "document/Summary.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace quiver {

namespace {

std::string SummaryLines(const SummaryFields& f) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"Start Time", &f.startTime},
        {"Sampling rate", &f.samplingRate},
        {"Samples", &f.samples},
        {"Unit", &f.unit},
        {"Mode", &f.mode},
        {"X Max", &f.max[0]},
        {"X Min", &f.min[0]},
        {"X Avg", &f.avg[0]},
        {"X Threshold", &f.threshold[0]},
        {"Y Max", &f.max[1]},
        {"Y Min", &f.min[1]},
        {"Y Avg", &f.avg[1]},
        {"Y Threshold", &f.threshold[1]},
        {"Z Max", &f.max[2]},
        {"Z Min", &f.min[2]},
        {"Z Avg", &f.avg[2]},
        {"Z Threshold", &f.threshold[2]},
        {"Vector Sum Max", &f.max[3]},
        {"Vector Sum Min", &f.min[3]},
        {"Vector Sum Avg", &f.avg[3]},
    };
    std::string out;
    for (const auto& [name, text] : fields) {
        out += name;
        out += '\t';
        out += *text;
        out += '\n';
    }
    return out;
}

// ---- The machine-readable summary -------------------------------------------

// One value of a row: a text, a number, or nothing (empty in CSV, null in JSON).
struct Value {
    enum class Kind { Null, Text, Number };
    Kind kind = Kind::Null;
    std::string text;

    static Value Text(std::string s) { return {Kind::Text, std::move(s)}; }
    static Value Number(std::string s) {
        return s.empty() ? Value{} : Value{Kind::Number, std::move(s)};
    }
    static Value Time(std::string s) { return s.empty() ? Value{} : Text(std::move(s)); }
};

constexpr const char* kChannelNames[4] = {"x", "y", "z", "vector_sum"};
constexpr const char* kChannelColumns[7] = {"_max",       "_max_index", "_max_time", "_min",
                                            "_min_index", "_min_time",  "_avg"};

std::vector<std::string> ColumnNames() {
    std::vector<std::string> names = {"file",    "error", "start", "interval_s",
                                      "samples", "unit",  "mode"};
    for (const char* channel : kChannelNames) {
        for (const char* column : kChannelColumns) {
            names.push_back(std::string(channel) + column);
        }
    }
    for (const char* axis : {"x", "y", "z"}) {
        names.push_back(std::string("threshold_") + axis);
    }
    return names;
}

// The time of sample i: its position in Motion Detection records, else its
// index, times the interval after the start.
std::string SampleIso(const MeasurementRecord& record, const DisplayState& state, std::time_t start,
                      std::int64_t i) {
    double elapsed = static_cast<double>(i);
    if (state.header.IsMotionDetection()) {
        if (static_cast<std::size_t>(i) >= record.samplePositions.size()) {
            return {};
        }
        elapsed = record.samplePositions[static_cast<std::size_t>(i)];
    }
    return FormatIsoLocalTime(start, elapsed * state.sampleInterval);
}

std::vector<Value> ErrorRow(const QString& file, const QString& error) {
    std::vector<Value> row(ColumnNames().size());
    row[0] = Value::Text(PrintableUtf8(file));
    row[1] = Value::Text(PrintableUtf8(error));
    return row;
}

std::vector<Value> SummaryRow(const QString& file, const CQMDoc& doc) {
    const MeasurementRecord& record = doc.record();
    const DisplayState& state = doc.display();
    const MeasurementHeader& h = state.header;
    std::vector<Value> row;
    row.reserve(ColumnNames().size());
    row.push_back(Value::Text(PrintableUtf8(file)));
    row.emplace_back(); // error
    const auto start = MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour,
                                     h.startMinute, h.startSecond);
    row.push_back(start ? Value::Time(FormatIsoLocalTime(*start, 0.0)) : Value{});
    row.push_back(Value::Number(FormatShortest(state.sampleInterval)));
    const std::int64_t n = state.shownCount;
    row.push_back(Value::Number(FormatInt(n)));
    row.push_back(Value::Text("g"));
    // The summary bar has decided the mode and the thresholds; the numbers
    // are taken from its texts ("NONE" is no threshold).
    const bool motion = state.summary.mode == "Motion Detection";
    row.push_back(Value::Text(motion ? "motion_detection" : "normal"));

    // The load's refresh scanned the same points: its statistics are taken as
    // they are, and the samples are scanned again only when it did not.
    const auto stats = state.timeExtremesCount == n && !state.frequencyView
                           ? state.timeExtremes
                           : ScanChannelExtremes(record.samples.data(), n);
    for (const ChannelExtremes& c : stats) {
        const auto time = [&](std::int64_t i) {
            return start ? Value::Time(SampleIso(record, state, *start, i)) : Value{};
        };
        if (c.maxIndex >= 0) {
            row.push_back(Value::Number(FormatShortest(c.max)));
            row.push_back(Value::Number(FormatInt(c.maxIndex)));
            row.push_back(time(c.maxIndex));
        } else {
            row.insert(row.end(), 3, Value{});
        }
        if (c.minIndex >= 0) {
            row.push_back(Value::Number(FormatShortest(c.min)));
            row.push_back(Value::Number(FormatInt(c.minIndex)));
            row.push_back(time(c.minIndex));
        } else {
            row.insert(row.end(), 3, Value{});
        }
        row.push_back(n > 0 ? Value::Number(FormatShortest(c.sum / static_cast<double>(n)))
                            : Value{});
    }
    for (const std::string& threshold : state.summary.threshold) {
        row.push_back(threshold == "NONE" ? Value{} : Value::Number(threshold));
    }
    return row;
}

void AppendCsvRow(std::string& out, const std::vector<Value>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendCsvField(out, row[i].text);
    }
    out += '\n';
}

void WriteJsonObject(JsonWriter& json, const std::vector<std::string>& names,
                     const std::vector<Value>& row) {
    json.BeginObject();
    for (std::size_t i = 0; i < row.size(); ++i) {
        json.Key(names[i]);
        switch (row[i].kind) {
        case Value::Kind::Null:
            json.Null();
            break;
        case Value::Kind::Text:
            json.String(row[i].text);
            break;
        case Value::Kind::Number:
            json.RawNumber(row[i].text);
            break;
        }
    }
    json.EndObject();
}

// One row per file, printed as each is read; a file that cannot be read
// gives a row with its error, and exit status 2 once all are printed.
// With `assess`, each row also gets the figures and verdict of that standard.
void AppendAssessment(std::vector<Value>& row, const AssessOptions& o, const CQMDoc* doc) {
    row.resize(ColumnNames().size());
    const auto cells =
        doc != nullptr ? AssessCells(AssessRecord(doc->record(), doc->display().sampleInterval, o))
                       : EmptyAssessCells(o);
    for (const AssessCell& c : cells) {
        row.push_back(c.text.empty() ? Value{}
                      : c.number     ? Value::Number(c.text)
                                     : Value::Text(c.text));
    }
}

int RunMachineSummary(const QStringList& files, bool json, const AssessOptions* assess) {
    std::vector<std::string> names = ColumnNames();
    if (assess != nullptr) {
        const auto columns = AssessColumns(*assess);
        names.insert(names.end(), columns.begin(), columns.end());
    }
    JsonWriter writer(CliStdoutSink());
    std::string out;
    if (json) {
        writer.BeginArray();
    } else {
        std::vector<Value> header;
        for (const std::string& name : names) {
            header.push_back(Value::Text(name));
        }
        AppendCsvRow(out, header);
    }
    bool failed = false;
    for (const QString& file : files) {
        CQMDoc doc;
        QString error;
        std::vector<Value> row;
        const bool loaded = LoadForCli(file, doc, error);
        if (loaded) {
            row = SummaryRow(file, doc);
        } else {
            row = ErrorRow(file, error);
            failed = true;
        }
        if (assess != nullptr) {
            AppendAssessment(row, *assess, loaded ? &doc : nullptr);
        }
        if (json) {
            WriteJsonObject(writer.Break(), names, row);
            if (!writer.Flush()) {
                return kExitInput;
            }
        } else {
            AppendCsvRow(out, row);
            if (!WriteStdout(out)) {
                return kExitInput;
            }
            out.clear();
        }
    }
    if (json) {
        writer.Break().EndArray();
        if (!writer.EndDocument()) {
            return kExitInput;
        }
    }
    return failed ? kExitInput : kExitOk;
}

int RunSummary(const CliArgs& parsed) {
    QString error;
    std::optional<AssessOptions> assess;
    if (parsed.values.count(QStringLiteral("--assess")) != 0) {
        const auto standard =
            StandardFromName(parsed.Value(QStringLiteral("--assess")).toStdString());
        if (!standard) {
            return UsageError("summary",
                              QStringLiteral("--assess takes wbv, machine, structure or profile"));
        }
        assess.emplace();
        if (!ParseAssessOptions(parsed, *standard, *assess, error)) {
            return UsageError("summary", error);
        }
    } else {
        for (const QString& option : AssessValueOptions()) {
            if (parsed.values.count(option) != 0) {
                return UsageError("summary", QStringLiteral("%1 needs --assess").arg(option));
            }
        }
    }
    const QString format = parsed.Value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json") &&
        format != QLatin1String("csv")) {
        return UsageError("summary",
                          QStringLiteral("--format is text, json or csv, not '%1'").arg(format));
    }
    if (format != QLatin1String("text")) {
        if (parsed.positional.isEmpty()) {
            return UsageError("summary", QStringLiteral("expected at least one document FILE"));
        }
        if (parsed.Has(QStringLiteral("--frequency"))) {
            return UsageError("summary",
                              QStringLiteral("--frequency is for the text summary only"));
        }
        return RunMachineSummary(parsed.positional, format == QLatin1String("json"),
                                 assess ? &*assess : nullptr);
    }
    if (assess) {
        return UsageError("summary", QStringLiteral("--assess is for --format json or csv"));
    }
    if (parsed.positional.size() != 1) {
        return UsageError("summary",
                          QStringLiteral("expected one document FILE (several files need "
                                         "--format json or csv)"));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (parsed.Has(QStringLiteral("--frequency"))) {
        if (!doc.record().header.IsSpectralCapture()) {
            PrintError(QStringLiteral("%1 is not a 256-samples-per-second measurement: it has no "
                                      "frequency-domain graph.")
                           .arg(parsed.positional[0]));
            return kExitInput;
        }
        // As the Frequency-domain Graph command does: switch and refresh.
        doc.SetFrequencyView(true);
    }
    return WriteStdout(SummaryLines(doc.display().summary)) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "summary",
    .help = "Prints the twenty summary fields of a document as NAME<TAB>TEXT lines, as the summary "
            "bar shows them.",
    .options =
        std::vector<CliOption>{
            CliPositional("FILE...", "The document; several with --format json or csv."),
            CliValue(
                "--format", "text|json|csv",
                "text (the default) as above. json (an array of objects) or csv (a header line, "
                "then "
                "a row per file) print the summaries as numbers: file, error, start (ISO 8601), "
                "interval_s, samples, unit (g), mode (normal or motion_detection), per channel x, "
                "y, "
                "z, vector_sum the _max, _max_index, _max_time, _min, _min_index, _min_time and "
                "_avg, "
                "then threshold_x, threshold_y, threshold_z (empty when none). A file that cannot "
                "be "
                "read gives a row with its error, and the exit status 2."),
            CliFlag("--frequency", "Switches a record of 256 samples per second to its "
                                   "frequency-domain graph first (text only)."),
            CliValue("--assess", "wbv|machine|structure|profile",
                     "json or csv: adds that standard's figures and verdict to each row, as "
                     "columns named STANDARD_KEY (the options below as for assess).")} +
        AssessCliOptions(),
    .run = &RunSummary,
});

} // namespace quiver
