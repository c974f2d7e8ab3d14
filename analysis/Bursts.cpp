#include "analysis/Bursts.h"

#include <algorithm>
#include <cmath>

namespace quiver {

void BurstHistory::Reset() {
    *this = BurstHistory{};
}

bool BurstHistory::Add(const MeasurementRecord& capture, const AnalysisResult& analysis) {
    if (capture.samples.size() != kCaptureSamples ||
        (count_ > 0 && analysis.frequencyHz != frequencyHz_)) {
        return false;
    }
    BurstSpectra burst;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        burst.psd[axis] = analysis.psd[axis];
        burst.amplitude[axis] = analysis.amplitude[axis];
    }
    if (count_ == 0) {
        frequencyHz_ = analysis.frequencyHz;
        const std::size_t bins = frequencyHz_.size();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            psdSum_[axis].assign(bins, 0.0);
            squareAmplitudeSum_[axis].assign(bins, 0.0);
        }
        peak_ = burst;
        captures_.header = capture.header;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t k = 0; k < frequencyHz_.size(); ++k) {
            const double a = burst.amplitude[axis][k];
            psdSum_[axis][k] += burst.psd[axis][k];
            squareAmplitudeSum_[axis][k] += a * a;
            peak_.psd[axis][k] = std::max(peak_.psd[axis][k], burst.psd[axis][k]);
            peak_.amplitude[axis][k] = std::max(peak_.amplitude[axis][k], a);
        }
    }
    ++count_;
    recent_.push_front(std::move(burst));
    if (recent_.size() > kWaterfallDepth) {
        recent_.pop_back();
    }
    captures_.samples.insert(captures_.samples.end(), capture.samples.begin(),
                             capture.samples.end());
    readingsComplete_ = readingsComplete_ && capture.readings.size() == kCaptureSamples;
    if (readingsComplete_) {
        captures_.readings.insert(captures_.readings.end(), capture.readings.begin(),
                                  capture.readings.end());
    } else {
        captures_.readings.clear();
    }
    captures_.header.sampleCount = static_cast<std::uint32_t>(captures_.samples.size());
    return true;
}

BurstSpectra BurstHistory::Average() const {
    BurstSpectra average;
    if (count_ == 0) {
        return average;
    }
    const double n = static_cast<double>(count_);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        average.psd[axis].resize(frequencyHz_.size());
        average.amplitude[axis].resize(frequencyHz_.size());
        for (std::size_t k = 0; k < frequencyHz_.size(); ++k) {
            average.psd[axis][k] = psdSum_[axis][k] / n;
            average.amplitude[axis][k] = std::sqrt(squareAmplitudeSum_[axis][k] / n);
        }
    }
    return average;
}

MeasurementRecord BurstHistory::Captures() const {
    return captures_;
}

} // namespace quiver
