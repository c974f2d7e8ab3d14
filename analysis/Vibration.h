#pragma once
// Velocity and displacement from an acceleration PSD, by integration in the
// frequency domain over a band of bins:
//   v² = sum of PSD(f) df / (2 pi f)²,   d² = sum of PSD(f) df / (2 pi f)^4
// over the bins with LO <= f <= HI and f > 0 (df = fs / segment), each bin's
// density weighted by |H(f)|² of the high-pass when one is asked.
#include <cstddef>
#include <optional>
#include <vector>

namespace quiver {

struct BandLimits {
    double lowHz = 0.0;
    double highHz = 0.0;
};

struct BandIntegral {
    std::size_t bins = 0;                      // bins inside the band
    std::optional<double> velocityRmsMmS;      // mm/s; none without bins
    std::optional<double> velocityPeakSineMmS; // sqrt(2) x RMS: a sine's peak, mm/s
    std::optional<double> displacementRmsUm;   // µm; none without bins
    // sqrt(2) x RMS, the peak of a sine of that RMS (not a measured peak), µm.
    std::optional<double> displacementPeakUm;
};

// `psd` in (m/s²)²/Hz at the bins k fs / segment, k = 0 to psd.size() - 1.
// `highPassHz` above 0 weights each bin by the high-pass's |H(f)|².
BandIntegral IntegrateBand(const std::vector<double>& psd, double sampleRateHz, std::size_t segment,
                           const BandLimits& band, double highPassHz = 0.0);

} // namespace quiver
