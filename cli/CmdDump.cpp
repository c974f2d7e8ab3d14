// quiverscope-cli dump FILE
// The header fields, every sample and every free-fall event of a document.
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

int RunDump(const QStringList& args) {
    CliArgs parsed;
    QString error;
    if (!ParseCliArgs(args, {}, {}, parsed, error)) {
        return UsageError("dump", error);
    }
    if (parsed.positional.size() != 1) {
        return UsageError("dump", QStringLiteral("expected one document FILE"));
    }
    CQMDoc doc;
    if (!LoadForCli(parsed.positional[0], doc, error)) {
        PrintError(error);
        return kExitInput;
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
    "dump", "FILE",
    "Prints the header fields of a document as name<TAB>value lines, then one line per sample "
    "(i, x, y, z, vector sum in %.2f, and the position in Motion Detection records), then one "
    "'event<TAB>TEXT' line per free-fall event.",
    &RunDump);

} // namespace quiver
