#pragma once
// The repeated spectral reading seen burst by burst: the linear average and the
// per-bin maximum of the captures' density and amplitude, the levels of the
// latest bursts for a waterfall, and the captures themselves, joined into one
// record of K x 256 samples. The average over the captures is the one the
// analysis of that record gives: densities averaged, amplitudes from the
// averaged spectrum (the root of the mean square amplitude).
#include "analysis/Analysis.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <deque>
#include <vector>

namespace quiver {

// One burst's spectra of X, Y and Z in g (density g²/Hz, amplitude g).
struct BurstSpectra {
    std::array<std::vector<double>, 3> psd;
    std::array<std::vector<double>, 3> amplitude;
};

class BurstHistory {
public:
    // The bursts the waterfall shows.
    static constexpr std::size_t kWaterfallDepth = 60;

    void Reset();
    // Takes one capture (a spectral record of 256 samples) and its analysis in g.
    // False, and nothing changes, when the capture is not 256 samples or its
    // bins differ from those taken before (another window or segment).
    bool Add(const MeasurementRecord& capture, const AnalysisResult& analysis);

    std::size_t count() const { return count_; }
    const std::vector<double>& frequencyHz() const { return frequencyHz_; }
    // The linear average over the bursts so far; empty before the first.
    BurstSpectra Average() const;
    // The per-bin maxima over the bursts so far.
    const BurstSpectra& PeakHold() const { return peak_; }
    // The latest bursts, newest first, at most kWaterfallDepth.
    const std::deque<BurstSpectra>& Recent() const { return recent_; }

    // The captures so far as one spectral record: the first capture's header
    // (its start time) counting every sample, the samples in order, and the
    // readings when every capture had them.
    MeasurementRecord Captures() const;

private:
    std::size_t count_ = 0;
    std::vector<double> frequencyHz_;
    std::array<std::vector<double>, 3> psdSum_;
    std::array<std::vector<double>, 3> squareAmplitudeSum_;
    BurstSpectra peak_;
    std::deque<BurstSpectra> recent_;
    MeasurementRecord captures_;
    bool readingsComplete_ = true;
};

} // namespace quiver
