#pragma once
// Welch's averaged periodograms of one signal: segments of `segment` points
// that overlap by `overlap` points (trailing points that do not fill a segment
// are left out), the segment's mean removed, the window applied, a transform
// of the segment's length, one-sided spectra averaged linearly over the
// segments. For a signal in unit U sampled at fs Hz:
//   density    P[k] = c |X[k]|² / (fs sum w²)   in U²/Hz
//   spectrum   S[k] = c |X[k]|² / (sum w)²      in U²
// with c = 2 except at DC and, for an even segment, at the Nyquist bin (c = 1).
// Bin k lies at k fs / segment Hz, for k = 0 to segment / 2.
#include "analysis/RealFft.h"
#include "analysis/Statistics.h"
#include "analysis/Windows.h"

#include <complex>
#include <cstddef>
#include <vector>

namespace quiver {

struct WelchParams {
    double sampleRateHz = 1.0;
    std::size_t segment = 256; // from 1
    std::size_t overlap = 0;   // points, below segment
    WindowKind window = WindowKind::Hann;
    bool peakHold = false; // also keep the per-bin maxima over the segments
};

struct WelchResult {
    std::size_t segments = 0;         // segments averaged; 0 when the signal is shorter
    std::vector<double> density;      // U²/Hz, segment / 2 + 1 bins
    std::vector<double> spectrum;     // U², segment / 2 + 1 bins
    std::vector<double> peakDensity;  // per-bin maxima of the segments' density (peakHold)
    std::vector<double> peakSpectrum; // per-bin maxima of the segments' spectrum (peakHold)
};

// The segments of `n` points for a segment and overlap: (n - overlap) / (segment
// - overlap) when n fills one segment, else 0.
std::size_t SegmentCount(std::size_t n, std::size_t segment, std::size_t overlap);

// The frequencies of the bins in Hz: k fs / segment, k = 0 to segment / 2.
std::vector<double> BinFrequencies(double sampleRateHz, std::size_t segment);

// The amplitude of each bin from a spectrum in U²: sqrt(2 S[k]), except at DC
// and at the Nyquist bin of an even segment, where it is sqrt(S[k]). A tone of
// amplitude A reads about A at its bin.
std::vector<double> AmplitudeOf(const std::vector<double>& spectrum, std::size_t segment);

// Holds what the segments of one length and window share (the window, its
// sums, the transform), for several signals in turn. A long signal is shared
// among up to four threads.
class WelchEstimator {
public:
    explicit WelchEstimator(const WelchParams& params);

    const WelchParams& params() const { return params_; }
    // The estimate for the `n` values at x[i * stride].
    WelchResult Run(const double* x, std::size_t n, std::size_t stride = 1);
    // The estimates of each channel of `source` over its `n` values from value
    // `first`, the channels' segments read together when they are transformed
    // (the same figures as over the values in memory).
    std::vector<WelchResult> Run(const ValueSource& source, std::size_t first, std::size_t n);

    // Segments per thread before a signal is shared among threads, and the
    // threads one estimate uses at most.
    static constexpr std::size_t kSegmentsPerThread = 2048;
    static constexpr std::size_t kMaxThreads = 4;

private:
    // Per channel, the sums of |X|² (and their maxima, for a peak hold) over
    // `count` segments from segment `first`.
    void Accumulate(const ValueSource& source, std::size_t offset, std::size_t first,
                    std::size_t count, std::vector<std::vector<double>>& sums,
                    std::vector<std::vector<double>>& peaks);

    // The estimate from the sums over `segments` segments.
    WelchResult Finish(std::size_t segments, const std::vector<double>& sum,
                       const std::vector<double>& peak) const;

    WelchParams params_;
    std::vector<double> window_;
    double densityScale_ = 0.0;
    double spectrumScale_ = 0.0;
    RealFft fft_;
    std::vector<double> values_; // one segment of each channel as read
    std::vector<double> buffer_;
    std::vector<std::complex<double>> bins_;
};

// One estimate: WelchEstimator(params).Run(x, n, stride).
WelchResult Welch(const double* x, std::size_t n, const WelchParams& params,
                  std::size_t stride = 1);
// The estimates of each channel of a source over `n` values from value `first`.
std::vector<WelchResult> Welch(const ValueSource& source, std::size_t first, std::size_t n,
                               const WelchParams& params);

// The estimate of values scaled by `factor`, from that of the values.
void Scale(WelchResult& r, double factor);

} // namespace quiver
