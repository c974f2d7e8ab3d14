#pragma once
// The spectrum table the exports write: the analysis's Welch spectrum of X, Y
// and Z from 0 Hz to the Nyquist frequency, as peak amplitude or as density,
// with the options of the analysis. Shared by File > Export > Spectrum as CSV
// and the CLI's spectrum-csv export. Widget-free.
#include "analysis/Analysis.h"
#include "analysis/Bursts.h"
#include "reports/Export.h"

#include <cstddef>
#include <optional>

namespace quiver {

enum class SpectrumKind {
    Amplitude, // peak amplitude per bin, in the unit
    Psd,       // power spectral density, in the unit squared per Hz
};

// The captures' spectra the Analysis window draws for a record of captures,
// in g: the average over the captures since its Reset while it shows the
// average, their peak hold while it shows the peak hold.
struct ShownCaptures {
    std::vector<double> frequencyHz;
    std::size_t captures = 0; // the captures since the Reset
    std::optional<BurstSpectra> average;
    std::optional<BurstSpectra> peakHold;
};

struct SpectrumExportOptions {
    // The unit, window, segment and overlap (the band and progress are unused).
    AnalysisOptions analysis;
    SpectrumKind kind = SpectrumKind::Amplitude;
    // One capture (0-based) of a record of 256-sample captures; none for the
    // average over every capture.
    std::optional<std::size_t> capture;
    // What the Analysis window shows of the captures: on the table's bins, its
    // average takes the place of the analysis's spectrum and its peak hold
    // joins the table (not with `capture`).
    std::optional<ShownCaptures> shown;
    // The samples (0-based, inclusive) to analyse in place of the whole record
    // (the Analysis window's visible range; a record of captures gives the
    // captures that overlap it); not with `capture`.
    std::optional<SampleRun> range;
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
// line states the unit, the kind, the window, the segment, the overlap applied
// (the points overlapped over the segment: 0 when each capture is a segment of
// its own), the number of spectra averaged, the captures' view shown (the
// average since the Reset, the captures of the peak hold), the samples of a
// range ("range=FIRST,LAST"), the source ("readings" or "hundredths"), and
// for one capture its number.
SpectrumExport BuildSpectrumExport(const MeasurementRecord& record, double sampleIntervalSeconds,
                                   const SpectrumExportOptions& options);

} // namespace quiver
