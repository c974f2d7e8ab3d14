#pragma once
// The vibration analysis of one measurement record: per-axis statistics of
// every sample, Welch spectra (density and amplitude) of X, Y and Z, the
// average and peak hold over the captures of a spectral record, and velocity
// and displacement over a band from the Hann-window density. The record's
// full-resolution readings are used when it has them, else its samples.
//
// Spectra and velocity need evenly spaced samples: a Motion Detection record
// with gaps is analysed over its longest gap-free run; the statistics always
// take every sample. A spectral record (rateCode 0) holds captures of 256
// samples that are not contiguous: each capture is one segment (256 points, no
// overlap), whatever the options say.
#include "analysis/Statistics.h"
#include "analysis/Units.h"
#include "analysis/Vibration.h"
#include "analysis/Windows.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quiver {

// The longest segment the analysis transforms.
inline constexpr std::size_t kMaxAnalysisSegment = 65536;
// The samples of one capture of a spectral record.
inline constexpr std::size_t kCaptureSamples = 256;
// The default segment: this many points, or all analysed when there are fewer.
inline constexpr std::size_t kDefaultSegment = 256;
// The low edge of the default band, in Hz; its high edge is the Nyquist frequency.
inline constexpr double kDefaultBandLowHz = 2.0;

struct AnalysisOptions {
    AccelerationUnit units = AccelerationUnit::G;
    WindowKind window = WindowKind::Hann;
    // Points per segment; 0 for the default (min(256, samples analysed)).
    std::size_t segment = 0;
    // Overlap of successive segments as a fraction of a segment, in [0, 1);
    // floor(overlap x segment) points.
    double overlap = 0.5;
    // Velocity band in Hz; none for 2 Hz to the Nyquist frequency.
    std::optional<BandLimits> band;
    // The corner of the high-pass applied (as |H|² on the density) before the
    // integration to velocity and displacement; 0 for none.
    double highPassHz = 0.0;
    // Called with the steps done and the steps in all as the work advances, from
    // the analysis's own threads (so it must be safe to call from any thread);
    // may be empty.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

enum class AnalysisStatus {
    Ok,
    NoSamples,    // the record has no samples
    NoSampleRate, // its interval is not a positive, finite time
    BadSegment,   // the segment is outside 1 to min(65536, samples analysed)
    BadOverlap,   // the overlap is outside [0, 1)
    BadBand,      // the band is outside (0, Nyquist] or its low edge above its high one
    TooMuchWork,  // the segments' transforms would exceed the work budget
    BadHighPass,  // the high-pass corner is negative, not finite or above Nyquist
};

// The work budget of one analysis: the segments' transforms may take at most
// kWorkBudgetFactor x N x log2(segment) operations for N samples analysed, that
// is segments x segment <= kWorkBudgetFactor x N (a hop of at least segment / 64
// points in a long record).
inline constexpr std::size_t kWorkBudgetFactor = 64;
// Whether segments of `segment` points overlapping by `overlapPoints` over
// `analysed` samples stay within the budget.
bool WithinWorkBudget(std::size_t analysed, std::size_t segment, std::size_t overlapPoints);
// The largest overlap fraction within the budget for that segment and record,
// rounded down to four decimals (below 1).
double LargestOverlapAllowed(std::size_t analysed, std::size_t segment);
// The sentence that refuses an option set over the budget.
std::string WorkBudgetSentence(std::size_t analysed, std::size_t segment);

// First and last index (0-based, inclusive) of a run of samples.
struct SampleRun {
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t size() const { return last - first + 1; }
};

// The longest run of samples whose positions step by exactly 1 (the first
// of equally long runs); {0, 0} for no positions.
SampleRun LongestGapFreeRun(const std::vector<std::int32_t>& positions);

// The samples the spectra of `record` are computed over: the longest gap-free
// run of a Motion Detection record with gaps, else every sample ({0, 0} for
// none).
SampleRun SpectralRun(const MeasurementRecord& record);

// Whether the analysis of `record` uses its full-resolution readings: there is
// one per sample.
bool UsesReadings(const MeasurementRecord& record);

// One axis of a record as the analysis reads it, in g: values[i * stride] for
// i < size. Built from the readings when UsesReadings (then held in
// `storage`), else a view of the record's samples, which must outlive it.
// axis: 0 X, 1 Y, 2 Z, 3 vector sum.
struct AxisSeries {
    const double* values = nullptr;
    std::size_t size = 0;
    std::size_t stride = 1;
    std::vector<double> storage;

    AxisSeries() = default;
    AxisSeries(AxisSeries&&) = default; // the storage's buffer moves along
    AxisSeries(const AxisSeries&) = delete;
    AxisSeries& operator=(const AxisSeries&) = delete;
};
AxisSeries AxisSeriesOf(const MeasurementRecord& record, int axis);

// `axes` axes of a record from axis `first` (0 X, 1 Y, 2 Z, 3 vector sum, in
// that order) as channels read a block at a time: the same values as
// AxisSeriesOf, with no copy of a whole axis, every axis from one pass over
// the record. The record must outlive it.
class AxesSource final : public ValueSource {
public:
    AxesSource(const MeasurementRecord& record, int first, int axes);
    std::size_t size() const override { return size_; }
    std::size_t channels() const override { return static_cast<std::size_t>(axes_); }
    void Read(std::size_t first, std::size_t count, double* const* out) const override;

private:
    const MeasurementRecord& record_;
    int first_;
    int axes_;
    bool readings_;
    std::size_t size_;
};

// The samples `first` to `last` (0-based, inclusive, clamped to the record) as a
// record of their own for the analysis of a range: for a spectral record the
// captures that overlap the range, whole (with their start times); the header
// counts the samples kept. `used` gets the samples taken.
MeasurementRecord AnalysisSlice(const MeasurementRecord& record, std::size_t first,
                                std::size_t last, SampleRun* used = nullptr);

// The spacing of the captures of a spectral record in seconds: the median step
// of its captureStartsMs, 2 s when the times are not known; none for fewer than
// two captures.
std::optional<double> CaptureSpacingSeconds(const MeasurementRecord& record);

// Records slower than this many samples a second carry the aliasing note.
inline constexpr double kAliasingNoteBelowHz = 256.0;

struct AxisAnalysis {
    AxisStatistics statistics; // in the analysis unit, over every sample
    BandIntegral band;         // from the Hann density; empty for the vector sum
};

struct AnalysisResult {
    double sampleRateHz = 0.0;
    std::size_t samples = 0;
    bool fullResolution = false;
    AccelerationUnit units = AccelerationUnit::G;
    WindowKind window = WindowKind::Hann;
    std::size_t segment = 0;
    double overlap = 0.0;                        // the fraction used
    std::size_t overlapPoints = 0;               // floor(overlap x segment)
    std::size_t captures = 0;                    // 256-sample captures of a spectral record, else 0
    std::size_t segments = 0;                    // segments averaged
    SampleRun run;                               // the samples the spectra were computed over
    BandLimits band;                             // the velocity band in Hz
    double highPassHz = 0.0;                     // the high-pass corner applied, 0 for none
    std::optional<double> captureSpacingSeconds; // of a spectral record of 2 captures or more
    std::array<AxisAnalysis, 4> axes;            // X, Y, Z, vector sum

    // segment / 2 + 1 bins; X, Y, Z.
    std::vector<double> frequencyHz;
    std::array<std::vector<double>, 3> psd;       // unit²/Hz
    std::array<std::vector<double>, 3> amplitude; // unit
    // Spectral records of more than one capture: per-bin maxima over captures.
    bool peakHold = false;
    std::array<std::vector<double>, 3> peakPsd;
    std::array<std::vector<double>, 3> peakAmplitude;
};

// Analyses `record`, sampled every `sampleIntervalSeconds` (the display
// state's interval). `out` is filled only when the status is Ok.
AnalysisStatus AnalyzeRecord(const MeasurementRecord& record, double sampleIntervalSeconds,
                             const AnalysisOptions& options, AnalysisResult& out);

} // namespace quiver
