// quiverscope-cli dump FILE [--format json]
// The header fields, every sample and every free-fall event of a document; as
// tab-separated lines, or as one JSON object with the positions and the
// full-resolution readings too.
#include "base/MachineText.h"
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

// Writes `out` once it holds a mebibyte, so a large record is never built whole.
bool FlushIfFull(std::string& out) {
    if (out.size() < kFlushBytes) {
        return true;
    }
    const bool ok = WriteStdout(out);
    out.clear();
    return ok;
}

void JsonNumber(std::string& out, double v) {
    const std::size_t mark = out.size();
    AppendShortest(out, v);
    if (out.size() == mark) {
        out += "null"; // NaN and the infinities
    }
}

void JsonField(std::string& out, const char* name, std::int64_t value) {
    AppendJsonString(out, name);
    out += ':';
    AppendInt(out, value);
    out += ",\n";
}

// One JSON object: the header fields and isRealTime as numbers, then
// "samples" ([x, y, z, vector sum] in g per sample), "positions" (one per
// sample in Motion Detection records, else empty), "events" (texts) and
// "readings" ([x, y, z] in milli-g per sample, or null without them) and
// "capture_starts_ms" (the UTC milliseconds of each 256-sample capture's
// start the document records, or null when it records none).
int DumpJson(const MeasurementRecord& r) {
    const MeasurementHeader& h = r.header;
    std::string out = "{";
    JsonField(out, "sampleCount", h.sampleCount);
    JsonField(out, "freeFallCount", h.freeFallCount);
    JsonField(out, "rateCode", h.rateCode);
    JsonField(out, "recordFlags", h.recordFlags);
    JsonField(out, "thresholdX", h.thresholdX);
    JsonField(out, "thresholdY", h.thresholdY);
    JsonField(out, "thresholdZ", h.thresholdZ);
    JsonField(out, "startYear", h.startYear);
    JsonField(out, "startMonth", h.startMonth);
    JsonField(out, "startDay", h.startDay);
    JsonField(out, "startHour", h.startHour);
    JsonField(out, "startMinute", h.startMinute);
    JsonField(out, "startSecond", h.startSecond);
    JsonField(out, "ledCycle", h.ledCycle);
    JsonField(out, "startMode", h.startMode);
    JsonField(out, "isRealTime", r.isRealTime);
    out += "\"samples\":[";
    for (std::size_t i = 0; i < r.samples.size(); ++i) {
        const Sample& s = r.samples[i];
        out += i == 0 ? "\n[" : ",\n[";
        JsonNumber(out, s.x);
        out += ',';
        JsonNumber(out, s.y);
        out += ',';
        JsonNumber(out, s.z);
        out += ',';
        JsonNumber(out, s.vectorSum);
        out += ']';
        if (!FlushIfFull(out)) {
            return kExitInput;
        }
    }
    out += "],\n\"positions\":[";
    for (std::size_t i = 0; i < r.samplePositions.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendInt(out, r.samplePositions[i]);
        if (!FlushIfFull(out)) {
            return kExitInput;
        }
    }
    out += "],\n\"events\":[";
    for (std::size_t i = 0; i < r.freeFallEvents.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        // The texts are single bytes; each byte is the character of that code.
        const std::string& text = r.freeFallEvents[i];
        AppendJsonString(
            out,
            QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).toStdString());
    }
    out += "],\n\"readings\":";
    if (r.readings.empty()) {
        out += "null";
    } else {
        out += '[';
        for (std::size_t i = 0; i < r.readings.size(); ++i) {
            const Reading& m = r.readings[i];
            out += i == 0 ? "\n[" : ",\n[";
            AppendInt(out, m.x);
            out += ',';
            AppendInt(out, m.y);
            out += ',';
            AppendInt(out, m.z);
            out += ']';
            if (!FlushIfFull(out)) {
                return kExitInput;
            }
        }
        out += ']';
    }
    out += ",\n\"capture_starts_ms\":";
    if (r.captureStartsMs.empty()) {
        out += "null";
    } else {
        out += '[';
        for (std::size_t k = 0; k < r.captureStartsMs.size(); ++k) {
            if (k > 0) {
                out += ',';
            }
            AppendInt(out, r.captureStartsMs[k]);
        }
        out += ']';
    }
    out += "}\n";
    return WriteStdout(out) ? kExitOk : kExitInput;
}

int RunDump(const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!ParseCliArgs(args, {}, {QStringLiteral("--format")}, parsed, error)) {
        return UsageError("dump", error);
    }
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

QUIVER_CLI_COMMAND(
    "dump", "FILE [--format text|json]",
    "Prints the header fields of a document as name<TAB>value lines, then one line per sample "
    "(i, x, y, z, vector sum in %.2f, and the position in Motion Detection records), then one "
    "'event<TAB>TEXT' line per free-fall event. --format json prints one object: the header "
    "fields and isRealTime, then samples ([x, y, z, vector sum] in g, shortest round-trip "
    "numbers), positions, events, readings ([x, y, z] in milli-g, or null) and capture_starts_ms "
    "(the UTC milliseconds of each 256-sample capture's start, or null).",
    &RunDump);

} // namespace quiver
