#include "analysis/Peaks.h"

#include <algorithm>

namespace quiver {

std::vector<SpectralPeak> LargestPeaks(const std::vector<double>& levels,
                                       const std::vector<double>& frequencies, std::size_t count) {
    std::vector<SpectralPeak> peaks;
    const std::size_t n = std::min(levels.size(), frequencies.size());
    for (std::size_t k = 1; k < n; ++k) {
        const bool aboveLower = levels[k] > levels[k - 1];
        const bool notBelowUpper = k + 1 == n || levels[k] >= levels[k + 1];
        if (aboveLower && notBelowUpper) {
            peaks.push_back({k, frequencies[k], levels[k]});
        }
    }
    std::stable_sort(peaks.begin(), peaks.end(), [](const SpectralPeak& a, const SpectralPeak& b) {
        return a.level > b.level;
    });
    if (peaks.size() > count) {
        peaks.resize(count);
    }
    return peaks;
}

} // namespace quiver
