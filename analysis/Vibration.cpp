#include "analysis/Vibration.h"

#include "analysis/HighPass.h"

#include <cmath>
#include <numbers>

namespace quiver {

BandIntegral IntegrateBand(const std::vector<double>& psd, double sampleRateHz, std::size_t segment,
                           const BandLimits& band, double highPassHz) {
    BandIntegral r;
    const double df = sampleRateHz / static_cast<double>(segment);
    double velocity = 0.0;     // (m/s)²
    double displacement = 0.0; // m²
    for (std::size_t k = 1; k < psd.size(); ++k) {
        const double f = static_cast<double>(k) * sampleRateHz / static_cast<double>(segment);
        if (f < band.lowHz || f > band.highHz) {
            continue;
        }
        const double w2 = std::pow(2.0 * std::numbers::pi * f, 2);
        const double density =
            highPassHz > 0.0 ? psd[k] * HighPassPowerGain(f, highPassHz) : psd[k];
        velocity += density * df / w2;
        displacement += density * df / (w2 * w2);
        ++r.bins;
    }
    if (r.bins == 0) {
        return r;
    }
    r.velocityRmsMmS = std::sqrt(velocity) * 1e3;
    r.velocityPeakSineMmS = std::sqrt(2.0) * *r.velocityRmsMmS;
    r.displacementRmsUm = std::sqrt(displacement) * 1e6;
    r.displacementPeakUm = std::sqrt(2.0) * *r.displacementRmsUm;
    return r;
}

} // namespace quiver
