// The pieces the standards share (the record's segments, the figures, the
// coverage and burst sentences), the names, and the dispatch to each family.
#include "analysis/StandardsCommon.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quiver {

namespace standards {

namespace {

std::string Coverage(double coveredLow, double coveredHigh, double askedLow, double askedHigh) {
    const auto hz = [](double v) { return Num(v, 6); };
    std::string out = "The record covers " + hz(coveredLow) + " to " + hz(coveredHigh) +
                      " Hz of the " + hz(askedLow) + " to " + hz(askedHigh) + " Hz asked for";
    std::vector<std::string> missing;
    if (coveredLow > askedLow) {
        missing.push_back(hz(askedLow) + " to " + hz(std::min(coveredLow, askedHigh)) + " Hz");
    }
    if (coveredHigh < askedHigh) {
        missing.push_back(hz(std::max(coveredHigh, askedLow)) + " to " + hz(askedHigh) + " Hz");
    }
    if (!missing.empty()) {
        out += "; missing: " + missing[0];
        if (missing.size() > 1) {
            out += " and " + missing[1];
        }
    }
    return out + '.';
}

} // namespace

std::string Num(double v, int digits) {
    if (!std::isfinite(v)) {
        return "-";
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
    return std::string(buf, res.ptr);
}

Signal ReadSignal(const MeasurementRecord& record, double interval, bool axes) {
    Signal s;
    s.fs = 1.0 / interval;
    s.samples = record.samples.size();
    s.readings = UsesReadings(record);
    for (int axis = 0; axes && axis < 3; ++axis) {
        const AxisSeries series = AxisSeriesOf(record, axis);
        std::vector<double>& out = s.a[axis];
        out.resize(series.size);
        for (std::size_t i = 0; i < series.size; ++i) {
            out[i] = series.values[i * series.stride] * kStandardGravity;
        }
    }
    const std::size_t n = s.samples;
    const MeasurementHeader& h = record.header;
    if (n == 0) {
        return s;
    }
    if (h.IsSpectralCapture() && n % kCaptureSamples == 0) {
        s.burst = true;
        const std::size_t k = n / kCaptureSamples;
        const bool timed = record.captureStartsMs.size() == k;
        for (std::size_t i = 0; i < k; ++i) {
            const double start =
                timed ? static_cast<double>(record.captureStartsMs[i] - record.captureStartsMs[0]) /
                            1000.0
                      : 2.0 * static_cast<double>(i);
            s.segments.push_back({i * kCaptureSamples, kCaptureSamples, start});
        }
    } else if (!record.isRealTime && h.IsMotionDetection() && record.samplePositions.size() == n) {
        const auto& p = record.samplePositions;
        std::size_t first = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            if (i == n || static_cast<std::int64_t>(p[i]) - p[i - 1] != 1) {
                s.segments.push_back({first, i - first, p[first] * interval});
                first = i;
            }
        }
    } else {
        s.segments.push_back({0, n, 0.0});
    }
    const Segment& last = s.segments.back();
    s.spanSeconds =
        last.startSeconds + static_cast<double>(last.count) * interval - s.segments[0].startSeconds;
    return s;
}

double MeasuredSeconds(const Signal& s) {
    return static_cast<double>(s.samples) / s.fs;
}

std::size_t ShortestSegment(const Signal& s) {
    std::size_t m = s.samples;
    for (const Segment& g : s.segments) {
        m = std::min(m, g.count);
    }
    return m;
}

void SetCoverage(Assessment& a, double coveredLow, double coveredHigh, double askedLow,
                 double askedHigh) {
    a.coveredLowHz = coveredLow;
    a.coveredHighHz = coveredHigh;
    a.askedLowHz = askedLow;
    a.askedHighHz = askedHigh;
    a.coverage = Coverage(coveredLow, coveredHigh, askedLow, askedHigh);
}

std::string BurstNote(const Signal& s) {
    if (!s.burst || s.segments.size() < 2 || !(s.spanSeconds > 0.0)) {
        return {};
    }
    const double share = MeasuredSeconds(s) / s.spanSeconds;
    return "The bursts hold " + Num(MeasuredSeconds(s), 6) + " s of the " + Num(s.spanSeconds, 6) +
           " s from the first to the last (" + Num(100.0 * share, 3) +
           " %): what happens between captures is not seen.";
}

void AddFigure(Assessment& a, std::string key, std::string label, std::optional<double> value,
               std::string unit) {
    a.figures.push_back({std::move(key), std::move(label), value, std::move(unit), {}});
}

void AddText(Assessment& a, std::string key, std::string label, std::string text) {
    a.figures.push_back({std::move(key), std::move(label), std::nullopt, {}, std::move(text)});
}

// The Hann analysis of the record in `units`, over `band`; false when it fails.
bool Spectra(const MeasurementRecord& record, double interval, AccelerationUnit units,
             std::optional<BandLimits> band, AnalysisResult& out) {
    AnalysisOptions o;
    o.units = units;
    o.band = band;
    return AnalyzeRecord(record, interval, o, out) == AnalysisStatus::Ok;
}

} // namespace standards

std::string_view StandardName(Standard standard) {
    switch (standard) {
    case Standard::WholeBody:
        return "wbv";
    case Standard::Machine:
        return "machine";
    case Standard::Structure:
        return "structure";
    case Standard::Profile:
        return "profile";
    }
    return "wbv";
}

std::optional<Standard> StandardFromName(std::string_view name) {
    for (Standard s :
         {Standard::WholeBody, Standard::Machine, Standard::Structure, Standard::Profile}) {
        if (name == StandardName(s)) {
            return s;
        }
    }
    return std::nullopt;
}

std::string_view LevelName(VerdictLevel level) {
    switch (level) {
    case VerdictLevel::None:
        return "none";
    case VerdictLevel::Green:
        return "green";
    case VerdictLevel::Amber:
        return "amber";
    case VerdictLevel::Red:
        return "red";
    }
    return "none";
}

Assessment AssessRecord(const MeasurementRecord& record, double sampleIntervalSeconds,
                        const AssessOptions& options) {
    Assessment a;
    a.standard = options.standard;
    if (!(sampleIntervalSeconds > 0.0) || !std::isfinite(1.0 / sampleIntervalSeconds)) {
        // The figures' keys still come from the standard's own assessment.
        a = AssessRecord(MeasurementRecord{}, 1.0 / 256.0, options);
        a.refusal = "The record has no sampling interval.";
        return a;
    }
    switch (options.standard) {
    case Standard::WholeBody:
        standards::AssessWholeBody(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Machine:
        standards::AssessMachine(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Structure:
        standards::AssessStructure(record, sampleIntervalSeconds, options, a);
        break;
    case Standard::Profile:
        standards::AssessProfile(record, sampleIntervalSeconds, options, a);
        break;
    }
    if (!a.usable) {
        a.covered = false;
        a.level = VerdictLevel::None;
        a.verdict.clear();
    }
    return a;
}

std::vector<std::string> AssessmentKeys(const AssessOptions& options) {
    const Assessment a = AssessRecord(MeasurementRecord{}, 1.0 / 256.0, options);
    std::vector<std::string> keys;
    for (const AssessFigure& f : a.figures) {
        keys.push_back(f.key);
    }
    return keys;
}

} // namespace quiver
