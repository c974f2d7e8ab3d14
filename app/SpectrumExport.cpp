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
                    const std::optional<std::size_t>& capture) {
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
    AppendShortest(out, r.overlap);
    out += " averaged=";
    AppendInt(out, static_cast<std::int64_t>(r.segments));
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
    if (options.capture) {
        if (static_cast<std::int64_t>(*options.capture) >= CaptureCount(record)) {
            result.status = SpectrumExportStatus::NoCapture;
            return result;
        }
        result.analysis =
            AnalyzeRecord(OneCapture(record, *options.capture), sampleIntervalSeconds, analysis, r);
    } else {
        result.analysis = AnalyzeRecord(record, sampleIntervalSeconds, analysis, r);
    }
    if (result.analysis != AnalysisStatus::Ok) {
        result.status = SpectrumExportStatus::Analysis;
        return result;
    }
    result.columns.comment = Comment(r, options.kind, options.capture);
    result.columns.frequencyHz = std::move(r.frequencyHz);
    result.columns.axes =
        options.kind == SpectrumKind::Psd ? std::move(r.psd) : std::move(r.amplitude);
    return result;
}

} // namespace quiver
