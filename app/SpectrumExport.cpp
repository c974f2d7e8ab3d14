#include "app/SpectrumExport.h"

#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "document/CaptureTimes.h"

#include <algorithm>
#include <string>

namespace quiver {

namespace {

// The samples (and readings) of one capture, as a record of its own.
MeasurementRecord OneCapture(const MeasurementRecord& record, std::size_t capture) {
    MeasurementRecord one;
    one.header = record.header;
    const std::size_t first = capture * kSamplesPerCapture;
    const std::size_t last = std::min(record.samples.size(), first + kSamplesPerCapture);
    one.samples.assign(record.samples.begin() + static_cast<std::ptrdiff_t>(first),
                       record.samples.begin() + static_cast<std::ptrdiff_t>(last));
    if (UsesReadings(record)) {
        one.readings.assign(record.readings.begin() + static_cast<std::ptrdiff_t>(first),
                            record.readings.begin() + static_cast<std::ptrdiff_t>(last));
    }
    one.header.sampleCount = static_cast<std::uint32_t>(one.samples.size());
    if (capture < record.captureStartsMs.size()) {
        one.captureStartsMs = {record.captureStartsMs[capture]};
    }
    return one;
}

std::string Comment(const AnalysisResult& r, SpectrumKind kind,
                    const std::optional<std::size_t>& capture, const ShownCaptures* shown,
                    const std::optional<SampleRun>& range) {
    const std::string unit(UnitName(r.units));
    std::string out = "units=";
    if (kind == SpectrumKind::Psd) {
        out += r.units == AccelerationUnit::G ? "g^2/Hz" : "(m/s2)^2/Hz";
    } else {
        out += unit;
    }
    out += kind == SpectrumKind::Psd ? " kind=psd" : " kind=amplitude";
    out += " window=";
    out += WindowName(r.window);
    out += " segment=";
    AppendInt(out, static_cast<std::int64_t>(r.segment));
    out += " overlap=";
    AppendShortest(out, r.segment > 0
                            ? static_cast<double>(r.overlapPoints) / static_cast<double>(r.segment)
                            : 0.0);
    out += " averaged=";
    const bool average = shown != nullptr && shown->average;
    AppendInt(out, static_cast<std::int64_t>(average ? shown->captures : r.segments));
    if (average) {
        out += " view=average_since_reset";
    }
    if (shown != nullptr && shown->peakHold) {
        out += " peak_hold=";
        AppendInt(out, static_cast<std::int64_t>(shown->captures));
    }
    if (range) {
        out += " range=";
        AppendInt(out, static_cast<std::int64_t>(range->first));
        out += ',';
        AppendInt(out, static_cast<std::int64_t>(range->last));
    }
    if (capture) {
        out += " capture=";
        AppendInt(out, static_cast<std::int64_t>(*capture));
    }
    out += r.fullResolution ? " source=readings" : " source=hundredths";
    return out;
}

} // namespace

SpectrumExport BuildSpectrumExport(const MeasurementRecord& record, double sampleIntervalSeconds,
                                   const SpectrumExportOptions& options) {
    SpectrumExport result;
    AnalysisOptions analysis = options.analysis;
    analysis.band.reset();
    analysis.progress = nullptr;
    AnalysisResult r;
    std::optional<SampleRun> range;
    if (options.capture) {
        if (static_cast<std::int64_t>(*options.capture) >= CaptureCount(record)) {
            result.status = SpectrumExportStatus::NoCapture;
            return result;
        }
        result.analysis =
            AnalyzeRecord(OneCapture(record, *options.capture), sampleIntervalSeconds, analysis, r);
    } else if (options.range && !record.samples.empty()) {
        SampleRun used;
        result.analysis =
            AnalyzeRecord(AnalysisSlice(record, options.range->first, options.range->last, &used),
                          sampleIntervalSeconds, analysis, r);
        range = used;
    } else {
        result.analysis = AnalyzeRecord(record, sampleIntervalSeconds, analysis, r);
    }
    if (result.analysis != AnalysisStatus::Ok) {
        result.status = SpectrumExportStatus::Analysis;
        return result;
    }
    const bool psd = options.kind == SpectrumKind::Psd;
    const ShownCaptures* shown = options.shown && !options.capture && options.shown->captures > 0 &&
                                         options.shown->frequencyHz == r.frequencyHz
                                     ? &*options.shown
                                     : nullptr;
    result.columns.comment = Comment(r, options.kind, options.capture, shown, range);
    result.columns.frequencyHz = std::move(r.frequencyHz);
    result.columns.axes = psd ? std::move(r.psd) : std::move(r.amplitude);
    if (shown != nullptr) {
        // The captures' spectra are in g.
        const double perG = PerG(r.units);
        const double factor = psd ? perG * perG : perG;
        const auto scaled = [&](const BurstSpectra& s) {
            std::array<std::vector<double>, 3> axes = psd ? s.psd : s.amplitude;
            for (std::vector<double>& axis : axes) {
                for (double& v : axis) {
                    v *= factor;
                }
            }
            return axes;
        };
        if (shown->average) {
            result.columns.axes = scaled(*shown->average);
        }
        if (shown->peakHold) {
            result.columns.peakHold = scaled(*shown->peakHold);
        }
    }
    return result;
}

} // namespace quiver
