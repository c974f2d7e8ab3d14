#pragma once
// The largest peaks of a spectrum: bins above both neighbours (DC left out),
// largest first.
#include <cstddef>
#include <vector>

namespace quiver {

struct SpectralPeak {
    std::size_t bin = 0;
    double frequencyHz = 0.0;
    double level = 0.0; // the spectrum's value at the bin
};

// At most `count` peaks of `levels` (one per bin of `frequencies`), largest
// level first; among equal levels the lower frequency first. A bin is a peak
// when it is above its lower neighbour and not below its upper one (the last
// bin needs only the first).
std::vector<SpectralPeak> LargestPeaks(const std::vector<double>& levels,
                                       const std::vector<double>& frequencies, std::size_t count);

} // namespace quiver
