// quiverscope-cli dump FILE [--format json]
// The header fields, every sample and every free-fall event of a document; as
// tab-separated lines, or as one JSON object with the positions and the
// full-resolution readings too.
#include "base/JsonWriter.h"
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "document/QMDoc.h"

namespace quiver {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

void Field(std::string& out, const char* name, std::int64_t value) {
    out += name;
    out += '\t';
    AppendInt(out, value);
    out += '\n';
}

// One JSON object: the header fields and is_real_time as numbers, then
// "samples" ([x, y, z, vector sum] in g per sample), "positions" (one per
// sample in Motion Detection records, else empty), "events" (texts) and
// "readings" ([x, y, z] in milli-g per sample, or null without them) and
// "capture_starts_ms" (the UTC milliseconds of each 256-sample capture's
// start the document records, or null when it records none).
int DumpJson(const MeasurementRecord& r) {
    const MeasurementHeader& h = r.header;
    JsonWriter json(CliStdoutSink(), kFlushBytes);
    json.BeginObject();
    const std::pair<const char*, std::int64_t> fields[] = {
        {"sample_count", h.sampleCount}, {"free_fall_count", h.freeFallCount},
        {"rate_code", h.rateCode},       {"record_flags", h.recordFlags},
        {"threshold_x", h.thresholdX},   {"threshold_y", h.thresholdY},
        {"threshold_z", h.thresholdZ},   {"start_year", h.startYear},
        {"start_month", h.startMonth},   {"start_day", h.startDay},
        {"start_hour", h.startHour},     {"start_minute", h.startMinute},
        {"start_second", h.startSecond}, {"led_cycle", h.ledCycle},
        {"start_mode", h.startMode},     {"is_real_time", r.isRealTime},
    };
    for (const auto& [name, value] : fields) {
        json.Key(name).Int(value).Break();
    }
    json.Key("samples").BeginArray();
    for (const Sample& s : r.samples) {
        json.Break()
            .BeginArray()
            .Number(s.x)
            .Number(s.y)
            .Number(s.z)
            .Number(s.vectorSum)
            .EndArray();
    }
    json.EndArray().Break().Key("positions").BeginArray();
    for (const std::int32_t p : r.samplePositions) {
        json.Int(p);
    }
    json.EndArray().Break().Key("events").BeginArray();
    for (const std::string& text : r.freeFallEvents) {
        // The texts are single bytes; each byte is the character of that code.
        json.String(
            QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString());
    }
    json.EndArray().Break().Key("readings");
    if (r.readings.empty()) {
        json.Null();
    } else {
        json.BeginArray();
        for (const Reading& m : r.readings) {
            json.Break().BeginArray().Int(m.x).Int(m.y).Int(m.z).EndArray();
        }
        json.EndArray();
    }
    json.Break().Key("capture_starts_ms");
    if (r.captureStartsMs.empty()) {
        json.Null();
    } else {
        json.BeginArray();
        for (const std::int64_t start : r.captureStartsMs) {
            json.Int(start);
        }
        json.EndArray();
    }
    json.EndObject();
    return json.EndDocument() ? kExitOk : kExitInput;
}

int RunDump(const CliArgs& parsed) {
    QString error;
    if (parsed.positional.size() != 1) {
        return UsageError("dump", QStringLiteral("expected one document FILE"));
    }
    const QString format = parsed.Value(QStringLiteral("--format"), QStringLiteral("text"));
    if (format != QLatin1String("text") && format != QLatin1String("json")) {
        return UsageError("dump", QStringLiteral("--format is text or json, not '%1'").arg(format));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    if (format == QLatin1String("json")) {
        return DumpJson(doc.record());
    }
    const MeasurementRecord& r = doc.record();
    const MeasurementHeader& h = r.header;
    std::string out;
    Field(out, "sampleCount", h.sampleCount);
    Field(out, "freeFallCount", h.freeFallCount);
    Field(out, "rateCode", h.rateCode);
    Field(out, "recordFlags", h.recordFlags);
    Field(out, "thresholdX", h.thresholdX);
    Field(out, "thresholdY", h.thresholdY);
    Field(out, "thresholdZ", h.thresholdZ);
    Field(out, "startYear", h.startYear);
    Field(out, "startMonth", h.startMonth);
    Field(out, "startDay", h.startDay);
    Field(out, "startHour", h.startHour);
    Field(out, "startMinute", h.startMinute);
    Field(out, "startSecond", h.startSecond);
    Field(out, "ledCycle", h.ledCycle);
    Field(out, "startMode", h.startMode);
    Field(out, "isRealTime", r.isRealTime);

    const bool positions = h.IsMotionDetection();
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        const Sample& s = r.samples[i];
        AppendInt(out, static_cast<std::int64_t>(i));
        for (const double v : {s.x, s.y, s.z, s.vectorSum}) {
            out += '\t';
            AppendFixed2(out, v);
        }
        if (positions && i < r.samplePositions.size()) {
            out += '\t';
            AppendInt(out, r.samplePositions[i]);
        }
        out += '\n';
        if (out.size() >= kFlushBytes) {
            if (!WriteStdout(out)) {
                return kExitInput;
            }
            out.clear();
        }
    }
    for (const std::string& event : r.freeFallEvents) {
        out += "event\t";
        out += event;
        out += '\n';
    }
    return WriteStdout(out) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "dump",
    .help = "Prints the header fields of a document as name<TAB>value lines, then one line per "
            "sample (i, x, y, z, vector sum in %.2f, and the position in Motion Detection "
            "records), then one 'event<TAB>TEXT' line per free-fall event.",
    .options = {CliPositional("FILE", "The document."),
                CliValue("--format", "text|json",
                         "text (the default) as above; json prints one object: the header fields "
                         "and is_real_time, then samples ([x, y, z, vector sum] in g), positions, "
                         "events, readings ([x, y, z] in milli-g, or null) and capture_starts_ms "
                         "(the UTC milliseconds of each 256-sample capture's start, or null).")},
    .run = &RunDump,
});

} // namespace quiver
