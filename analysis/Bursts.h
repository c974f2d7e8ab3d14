#pragma once
// The captures of a repeated spectral reading (or of a burst document) seen one
// by one: each capture's spectra and start time, the linear average and the
// per-bin maximum over the captures since the last reset, and the levels of
// every capture for a waterfall. The average over the captures is the one the
// analysis of the captures joined into one record gives: densities averaged,
// amplitudes from the averaged spectrum (the root of the mean square
// amplitude).
#include "analysis/Analysis.h"
#include "analysis/Welch.h"
#include "document/MeasurementRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace quiver {

// One capture's spectra of X, Y and Z in g (density g²/Hz, amplitude g).
struct BurstSpectra {
    std::array<std::vector<double>, 3> psd;
    std::array<std::vector<double>, 3> amplitude;
    // UTC milliseconds at the capture's first sample.
    std::int64_t startMs = 0;
};

class BurstHistory {
public:
    // Forgets every capture.
    void Clear();
    // The average and the peak hold start over with the next capture; the
    // captures stay (the waterfall still shows them).
    void ResetAverage();
    // Takes one capture's analysis in g (a spectral record of 256 samples) that
    // started at `startMs`. False, and nothing changes, when its bins differ
    // from those taken before (another window or segment).
    bool Add(const AnalysisResult& analysis, std::int64_t startMs);
    // Forgets the `count` oldest captures (a capture history dropped them).
    void DropOldest(std::size_t count);

    // The captures kept.
    std::size_t count() const { return captures_.size(); }
    // The captures the average and the peak hold are over.
    std::size_t averaged() const {
        return captures_.size() - std::min(sinceReset_, captures_.size());
    }
    const std::vector<double>& frequencyHz() const { return frequencyHz_; }
    // The linear average over the captures since the reset; empty for none.
    BurstSpectra Average() const;
    // The per-bin maxima over the captures since the reset; empty for none.
    BurstSpectra PeakHold() const;
    // Every capture kept, oldest first.
    const std::deque<BurstSpectra>& captures() const { return captures_; }

private:
    std::vector<double> frequencyHz_;
    std::deque<BurstSpectra> captures_;
    // Index of the first capture averaged.
    std::size_t sinceReset_ = 0;
};

// The analysis in g of each capture of `record` (a spectral record of K x 256
// samples), with its start time (the record's captureStartsMs when it has one
// per capture, else 2 s steps from `headerStartMs`), into `history`, which
// starts over. False when the record is not a spectral one of whole captures.
bool BurstsOfRecord(const MeasurementRecord& record, std::int64_t headerStartMs, WindowKind window,
                    BurstHistory& history);

// The spectra of captures one by one, in g, as AnalyzeRecord takes them (the
// readings when the capture has one per sample, each capture one segment of
// 256 points), without its threads: a thousand captures take milliseconds.
class CaptureAnalyser {
public:
    explicit CaptureAnalyser(WindowKind window);
    // Fills the bins, the density and the amplitude of `out`; false when the
    // capture is not 256 samples.
    bool Analyse(const MeasurementRecord& capture, AnalysisResult& out);

private:
    WelchEstimator estimator_;
    std::vector<double> frequencyHz_;
};

// One capture of 256 samples as the analysis reads it, in g.
bool AnalyseCapture(const MeasurementRecord& capture, WindowKind window, AnalysisResult& out);

} // namespace quiver
