// quiverscope-cli events FILE [--threshold G] [--join S] [--bins E1,E2,...] [--slot 30min]
//     [--free-fall-level G] [--fall-window B,A] [--tilt-limit DEG] [--reference ROLL,PITCH]
//     [--format text|json|csv]
// What happened during a record: shock events over the quasi-static gravity,
// level histograms, peaks per time slot, free falls with impact and drop
// height, clipping and tip events. text is a facts block then the tables, json
// one object with every table, csv the event table.
#include "analysis/EventFacts.h"
#include "analysis/Events.h"
#include "base/JsonWriter.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "cli/CliCommon.h"
#include "cli/EventsCli.h"
#include "document/QMDoc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace quiver {

namespace {

constexpr const char* kName = "events";

using Times = EventTimes;
std::string Fixed(double v, int digits) {
    return FixedText(v, digits);
}
std::string Number(double v) {
    return ShortestText(v);
}

struct EventsCommand {
    EventOptions events;
    QString format = QStringLiteral("text");
    QString file;
};

// The document and --format; the analysis's options in EventsCli.
bool ParseCommandOptions(const CliArgs& parsed, EventsCommand& o, QString& error) {
    if (parsed.positional.size() != 1) {
        error = QStringLiteral("expected one document FILE");
        return false;
    }
    o.file = parsed.positional[0];
    if (!ParseEventsOptions(parsed, o.events, error)) {
        return false;
    }
    o.format = parsed.Value(QStringLiteral("--format"), QStringLiteral("text"));
    if (o.format != QLatin1String("text") && o.format != QLatin1String("json") &&
        o.format != QLatin1String("csv")) {
        error = QStringLiteral("--format takes text, json or csv");
        return false;
    }
    return true;
}

// ---- Texts -------------------------------------------------------------------

std::string EdgeText(double v) {
    return std::isinf(v) ? std::string("inf") : Number(v);
}

std::string Text(const QString& file, const EventsResult& r, Times& at) {
    std::string out = "File\t" + file.toStdString() + '\n';
    for (const EventFact& fact : EventFacts(r, at.start())) {
        out += fact.name + '\t' + fact.value + '\n';
    }
    const EventOptions& o = r.options;
    out += "\nEvents\nkind\tstart\tduration\tpeak_g\tclipped\tfirst\tlast\n";
    for (const EventRow& row : EventTable(r)) {
        out += EventKindName(row.kind);
        out += '\t' + at.At(row.startS);
        out += '\t' + (row.kind == EventKind::Tip ? Fixed(row.durationS.low, 1) + " s"
                                                  : DurationText(row.durationS));
        out += '\t' + (row.kind == EventKind::Tip ? std::string("-") : Fixed(row.peakG, 3));
        out += row.clipped ? "\tyes" : "\tno";
        out += '\t' + (row.first ? FormatInt(static_cast<std::int64_t>(*row.first)) : "-");
        out += '\t' + (row.last ? FormatInt(static_cast<std::int64_t>(*row.last)) : "-");
        out += '\n';
    }
    out += "\nPeaks (events per bin of peak |d|) and time at level\nfrom_g\tto_g\tevents\t"
           "seconds\n";
    for (const HistogramBin& b : r.bins) {
        out += EdgeText(b.lowG) + '\t' + EdgeText(b.highG) + '\t' +
               FormatInt(static_cast<std::int64_t>(b.events)) + '\t' +
               (r.timeAtLevelKnown ? Fixed(b.seconds, 3) : std::string("-")) + '\n';
    }
    out += "\nPeak per slot of " + Number(o.slotSeconds) +
           " s\nslot_start\tsamples\tpeak_g\tpeak_time\tvector_sum_g\tvector_sum_time\n";
    for (const TimeSlot& s : r.slotPeaks) {
        out += at.At(s.startS) + '\t' + FormatInt(static_cast<std::int64_t>(s.samples));
        if (s.samples == 0) {
            out += "\t-\t-\t-\t-\n";
            continue;
        }
        out += '\t' + Fixed(s.peakDynamicG, 3) + '\t' + at.At(s.peakDynamicS) + '\t' +
               Fixed(s.peakVectorSumG, 3) + '\t' + at.At(s.peakVectorSumS) + '\n';
    }
    if (!r.tips.empty()) {
        out += "\nTip events\nstart\tseconds\tmax_angle_deg\troll_deg\tpitch_deg\n";
        for (const TipEvent& t : r.tips) {
            out += at.At(t.startS) + '\t' + Fixed(t.seconds, 1) + '\t' + Fixed(t.maxAngleDeg, 1) +
                   '\t' + Fixed(t.rollDeg, 1) + '\t' + Fixed(t.pitchDeg, 1) + '\n';
        }
    }
    return out;
}

// ---- JSON --------------------------------------------------------------------

// The JSON object through the shared writer, with the fields of this output.
class Json {
public:
    explicit Json(Times& at) : writer_(StringSink(out)), at_(at) {}
    std::string out;

    void Key(const char* key) { writer_.Key(key); }
    void Open(char c) { c == '{' ? writer_.BeginObject() : writer_.BeginArray(); }
    void Close(char c) { c == '}' ? writer_.EndObject() : writer_.EndArray(); }
    void Num(double v) { writer_.Number(v); }
    void Int(std::size_t v) { writer_.Int(static_cast<std::int64_t>(v)); }
    void Bool(bool v) { writer_.Bool(v); }
    void Null() { writer_.Null(); }
    void Str(const std::string& s) { writer_.String(s); }
    void Time(double seconds) {
        const std::string t = at_.At(seconds);
        if (t.empty()) {
            Null();
        } else {
            Str(t);
        }
    }
    void Field(const char* key, double v) {
        Key(key);
        Num(v);
    }
    void FieldInt(const char* key, std::size_t v) {
        Key(key);
        Int(v);
    }
    void FieldBool(const char* key, bool v) {
        Key(key);
        Bool(v);
    }
    void FieldTime(const char* key, double seconds) {
        Key(key);
        Time(seconds);
    }
    // The closing newline; the text is in `out`.
    void End() { writer_.EndDocument(); }

private:
    JsonWriter writer_;
    Times& at_;
};

std::string JsonText(const QString& file, const EventsResult& r, Times& at) {
    const EventOptions& o = r.options;
    Json j(at);
    j.Open('{');
    j.Key("file");
    j.Str(file.toStdString());
    j.Field("interval_s", r.intervalS);
    j.FieldInt("samples", r.samplesCount);
    j.FieldBool("full_resolution", r.fullResolution);
    j.FieldBool("motion_detection", r.motionDetection);
    j.FieldBool("burst", r.burst);
    j.FieldInt("captures", r.captures);
    j.FieldBool("capture_times_known", r.captureTimesKnown);
    j.FieldInt("gravity_window_samples", r.gravityWindow);
    j.Key("options");
    j.Open('{');
    j.Field("threshold_g", o.thresholdG);
    j.Field("join_s", o.joinSeconds);
    j.Key("bins_g");
    j.Open('[');
    for (double e : o.binEdgesG) {
        j.Num(e);
    }
    j.Close(']');
    j.Field("slot_s", o.slotSeconds);
    j.Field("free_fall_level_g", o.freeFallLevelG);
    j.Field("fall_window_before_s", o.fallBeforeSeconds);
    j.Field("fall_window_after_s", o.fallAfterSeconds);
    j.Field("tilt_limit_deg", o.tiltLimitDeg);
    j.Close('}');

    j.Key("events");
    j.Open('[');
    for (const EventRow& row : EventTable(r)) {
        j.Open('{');
        j.Key("kind");
        j.Str(EventKindName(row.kind));
        j.FieldTime("start", row.startS);
        j.Field("start_s", row.startS);
        j.Field("duration_min_s", row.durationS.low);
        j.Field("duration_max_s", row.durationS.high);
        j.Key("peak_g");
        row.kind == EventKind::Tip ? j.Null() : j.Num(row.peakG);
        j.FieldBool("clipped", row.clipped);
        j.Close('}');
    }
    j.Close(']');

    j.Key("shocks");
    j.Open('[');
    for (const ShockEvent& e : r.shocks) {
        j.Open('{');
        j.Key("kind");
        j.Str(EventKindName(e.kind));
        j.FieldInt("first", e.first);
        j.FieldInt("last", e.last);
        j.FieldInt("samples", e.samples());
        j.FieldTime("start", e.startS);
        j.Field("duration_min_s", e.durationS.low);
        j.Field("duration_max_s", e.durationS.high);
        j.Field("peak_g", e.peakDynamicG);
        j.FieldInt("peak_index", e.peakDynamicIndex);
        j.FieldTime("peak_time", e.peakDynamicS);
        j.Field("peak_vector_sum_g", e.peakVectorSumG);
        j.FieldInt("peak_vector_sum_index", e.peakVectorSumIndex);
        j.FieldTime("peak_vector_sum_time", e.peakVectorSumS);
        j.Field("x_g", e.axisPeakG[0]);
        j.Field("y_g", e.axisPeakG[1]);
        j.Field("z_g", e.axisPeakG[2]);
        j.Key("delta_v_mps");
        e.deltaVMps ? j.Num(*e.deltaVMps) : j.Null();
        j.FieldBool("clipped", e.clipped);
        j.Close('}');
    }
    j.Close(']');

    j.Key("histogram");
    j.Open('[');
    for (const HistogramBin& b : r.bins) {
        j.Open('{');
        j.Field("from_g", b.lowG);
        j.Key("to_g");
        std::isinf(b.highG) ? j.Null() : j.Num(b.highG);
        j.FieldInt("events", b.events);
        j.Key("seconds");
        r.timeAtLevelKnown ? j.Num(b.seconds) : j.Null();
        j.Close('}');
    }
    j.Close(']');
    j.Key("longest_above_2g");
    if (r.longestAbove2g.found) {
        j.Open('{');
        j.FieldTime("start", r.longestAbove2g.startS);
        j.FieldInt("samples", r.longestAbove2g.samples);
        j.Field("seconds", r.longestAbove2g.seconds);
        j.Close('}');
    } else {
        j.Null();
    }

    j.Key("slots");
    j.Open('[');
    for (const TimeSlot& s : r.slotPeaks) {
        j.Open('{');
        j.FieldTime("start", s.startS);
        j.FieldInt("samples", s.samples);
        if (s.samples > 0) {
            j.Field("peak_g", s.peakDynamicG);
            j.FieldTime("peak_time", s.peakDynamicS);
            j.Field("peak_vector_sum_g", s.peakVectorSumG);
            j.FieldTime("peak_vector_sum_time", s.peakVectorSumS);
        }
        j.Close('}');
    }
    j.Close(']');

    j.Key("free_falls");
    j.Open('[');
    for (const FreeFall& f : r.falls) {
        j.Open('{');
        j.Key("source");
        j.Str(f.fromLogger ? "logger" : "seen_in_samples");
        j.Key("logger_time");
        f.fromLogger ? j.Str(f.text) : j.Null();
        j.Key("impact_g");
        f.windowHasSamples ? j.Num(f.impactG) : j.Null();
        j.Key("impact_time");
        f.windowHasSamples ? j.Time(f.impactS) : j.Null();
        j.Key("impact_offset_s");
        f.impactOffsetS ? j.Num(*f.impactOffsetS) : j.Null();
        j.FieldBool("impact_sampled", r.intervalS >= 0.05 - 1e-12);
        j.FieldInt("fall_samples", f.fall.samples);
        j.Key("fall_start");
        f.fall.samples > 0 ? j.Time(f.fall.startS) : j.Null();
        j.Key("fall_offset_s");
        f.fallOffsetS ? j.Num(*f.fallOffsetS) : j.Null();
        const bool known = f.quality != HeightQuality::Unknown;
        j.Key("duration_min_s");
        known ? j.Num(f.durationS.low) : j.Null();
        j.Key("duration_max_s");
        known ? j.Num(f.durationS.high) : j.Null();
        j.Key("height_min_m");
        known ? j.Num(f.heightM.low) : j.Null();
        j.Key("height_max_m");
        known ? j.Num(f.heightM.high) : j.Null();
        j.Key("height");
        j.Str(HeightQualityName(f.quality));
        j.Close('}');
    }
    j.Close(']');

    j.Key("tilt");
    j.Open('{');
    j.FieldBool("reference_given", o.referenceGiven);
    j.Key("reference_roll_deg");
    r.referenceFound ? j.Num(r.referenceRollDeg) : j.Null();
    j.Key("reference_pitch_deg");
    r.referenceFound ? j.Num(r.referencePitchDeg) : j.Null();
    j.Key("points");
    j.Open('[');
    for (const TiltPoint& p : r.tilt) {
        j.Open('[');
        j.Num(p.timeS);
        j.Num(p.RollDeg());
        j.Num(p.PitchDeg());
        j.Num(p.angleDeg);
        j.Close(']');
    }
    j.Close(']');
    j.Close('}');
    j.Key("tips");
    j.Open('[');
    for (const TipEvent& t : r.tips) {
        j.Open('{');
        j.FieldTime("start", t.startS);
        j.Field("seconds", t.seconds);
        j.Field("max_angle_deg", t.maxAngleDeg);
        j.Field("roll_deg", t.rollDeg);
        j.Field("pitch_deg", t.pitchDeg);
        j.Close('}');
    }
    j.Close(']');
    j.FieldInt("clipped_samples", r.clippedSamples);
    j.Key("limits");
    j.Open('[');
    for (const std::string& s : r.limits) {
        j.Str(s);
    }
    j.Close(']');
    j.Close('}');
    j.End();
    return j.out;
}

std::string CsvText(const EventsResult& r, Times& at) {
    std::string out = "kind,start,start_s,first,last,duration_min_s,duration_max_s,peak_g,"
                      "clipped,height_min_m,height_max_m,height\n";
    for (const EventRow& row : EventTable(r)) {
        out += EventKindName(row.kind);
        out += ',';
        AppendCsvField(out, at.At(row.startS));
        out += ',' + Number(row.startS) + ',';
        out += row.first ? FormatInt(static_cast<std::int64_t>(*row.first)) : "";
        out += ',';
        out += row.last ? FormatInt(static_cast<std::int64_t>(*row.last)) : "";
        out += ',' + Number(row.durationS.low) + ',' + Number(row.durationS.high) + ',';
        out += row.kind == EventKind::Tip ? "" : Number(row.peakG);
        out += row.clipped ? ",true," : ",false,";
        if (row.kind == EventKind::FreeFall) {
            const FreeFall& f = r.falls[row.index];
            if (f.quality != HeightQuality::Unknown) {
                out += Number(f.heightM.low) + ',' + Number(f.heightM.high);
            } else {
                out += ',';
            }
            out += ',';
            out += HeightQualityName(f.quality);
        } else {
            out += ",,";
        }
        out += '\n';
    }
    return out;
}

int RunEvents(const CliArgs& args) {
    EventsCommand o;
    QString error;
    if (!ParseCommandOptions(args, o, error)) {
        return UsageError(kName, error);
    }
    CQMDoc doc;
    if (!LoadForCli(o.file, doc, error)) {
        PrintError(error);
        return kExitInput;
    }
    EventsResult result;
    switch (AnalyzeEvents(doc.record(), doc.display().sampleInterval, doc.display().startTime,
                          o.events, result)) {
    case EventsStatus::Ok:
        break;
    case EventsStatus::NoSamples:
        PrintError(QStringLiteral("%1 holds no samples to look at.").arg(o.file));
        return kExitInput;
    case EventsStatus::NoSampleRate:
        PrintError(QStringLiteral("%1 has no sampling interval: it has no events.").arg(o.file));
        return kExitInput;
    case EventsStatus::BadOptions:
        return UsageError(kName, QStringLiteral("an option is outside its range"));
    case EventsStatus::TooManySlots:
        return UsageError(kName, QStringLiteral("--slot is so short that the record spans more "
                                                "than %1 slots")
                                     .arg(kMaxSlots));
    }
    Times at(doc.display().startTime);
    const std::string out = o.format == QLatin1String("json")  ? JsonText(o.file, result, at)
                            : o.format == QLatin1String("csv") ? CsvText(result, at)
                                                               : Text(o.file, result, at);
    return WriteStdout(out) ? kExitOk : kExitInput;
}

} // namespace

QUIVER_CLI_DEFINE({
    .name = "events",
    .help =
        "Shocks, drops and tilt of a document (g = 9.80665 m/s2; values from the readings when "
        "the document has them). The dynamic acceleration is d = a - gravity, the gravity per "
        "axis the median of a centred 1 s window (at least 5 samples). A shock event is a run of "
        "|d| at or above the threshold, runs closer than the join one event, never across a "
        "burst capture; n samples last (n-1)dt to (n+1)dt, and the peak is a sampled lower "
        "bound; the velocity change dV for 256 Hz records; clipped: a sample at -16384 or "
        "+16380 mg. Each run of a Motion Detection record is a motion. The histograms count "
        "event peaks in [lo, hi) bins and the time at each level of |d|. A free fall's impact "
        "is the largest vector sum in the window around the logger's event; the fall is the "
        "longest run of vector sums at or below the level, one sample above it allowed; its "
        "height g*t^2/2 over the duration interval is coarse when its top is above 1.5 x its "
        "bottom, unknown without a low sample; runs of (n-1)dt >= 0.1 s without an event are "
        "listed as seen in samples. Tilt: roll atan2(y, z), pitch atan2(-x, sqrt(y^2 + z^2)) of "
        "1 s means of quiet samples; the reference is the orientation held longest in the first "
        "10 minutes; a tip is an angle beyond the limit for at least 2 s.",
    .options = std::vector<CliOption>{CliPositional("FILE", "The document.")} + EventsCliOptions() +
               std::vector<CliOption>{CliValue(
                   "--format", "text|json|csv",
                   "text (the default): the facts then the tables; json: one object with every "
                   "table; csv: the event table.")},
    .run = &RunEvents,
});

} // namespace quiver
