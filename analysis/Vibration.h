#pragma once
// Velocity and displacement from an acceleration PSD, by integration in the
// frequency domain over a band of bins:
//   v² = sum of PSD(f) df / (2 pi f)²,   d² = sum of PSD(f) df / (2 pi f)^4
// over the bins with LO <= f <= HI and f > 0 (df = fs / segment).
#include <cstddef>
#include <optional>
#include <vector>

namespace quiver {

struct BandLimits {
    double lowHz = 0.0;
    double highHz = 0.0;
};

struct BandIntegral {
    std::size_t bins = 0;                     // bins inside the band
    std::optional<double> velocityRmsMmS;     // mm/s; none without bins
    std::optional<double> displacementRmsUm;  // µm; none without bins
    std::optional<double> displacementPeakUm; // sqrt(2) x RMS, µm; none without bins
};

// `psd` in (m/s²)²/Hz at the bins k fs / segment, k = 0 to psd.size() - 1.
BandIntegral IntegrateBand(const std::vector<double>& psd, double sampleRateHz, std::size_t segment,
                           const BandLimits& band);

} // namespace quiver
