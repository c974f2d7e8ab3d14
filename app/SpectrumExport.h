#pragma once
// The spectrum table the exports write: the analysis's Welch spectrum of X, Y
// and Z from 0 Hz to the Nyquist frequency, as peak amplitude or as density,
// with the options of the analysis. Shared by File > Export > Spectrum as CSV
// and the CLI's spectrum-csv export. Widget-free.
#include "analysis/Analysis.h"
#include "reports/Export.h"

#include <cstddef>
#include <optional>

namespace quiver {

enum class SpectrumKind {
    Amplitude, // peak amplitude per bin, in the unit
    Psd,       // power spectral density, in the unit squared per Hz
};

struct SpectrumExportOptions {
    // The unit, window, segment and overlap (the band and progress are unused).
    AnalysisOptions analysis;
    SpectrumKind kind = SpectrumKind::Amplitude;
    // One capture (0-based) of a record of 256-sample captures; none for the
    // average over every capture.
    std::optional<std::size_t> capture;
};

enum class SpectrumExportStatus {
    Ok,
    Analysis,  // the analysis refused the record or the options (see `analysis`)
    NoCapture, // a capture was asked of a record without that capture
};

struct SpectrumExport {
    SpectrumExportStatus status = SpectrumExportStatus::Ok;
    AnalysisStatus analysis = AnalysisStatus::Ok;
    SpectrumColumns columns;
};

// The table of `record`, sampled every `sampleIntervalSeconds`. The first
// line states the unit, the kind, the window, the segment, the overlap, the
// number of spectra averaged and the source ("readings" or "hundredths"), and
// for one capture its number.
SpectrumExport BuildSpectrumExport(const MeasurementRecord& record, double sampleIntervalSeconds,
                                   const SpectrumExportOptions& options);

} // namespace quiver
