#include "analysis/Bursts.h"

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {
constexpr std::int64_t kCaptureSpacingMs = 2000;
}

void BurstHistory::Clear() {
    *this = BurstHistory{};
}

void BurstHistory::ResetAverage() {
    sinceReset_ = captures_.size();
}

bool BurstHistory::Add(const AnalysisResult& analysis, std::int64_t startMs) {
    if (!captures_.empty() && analysis.frequencyHz != frequencyHz_) {
        return false;
    }
    if (captures_.empty()) {
        frequencyHz_ = analysis.frequencyHz;
    }
    BurstSpectra burst;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        burst.psd[axis] = analysis.psd[axis];
        burst.amplitude[axis] = analysis.amplitude[axis];
    }
    burst.startMs = startMs;
    captures_.push_back(std::move(burst));
    return true;
}

void BurstHistory::DropOldest(std::size_t count) {
    count = std::min(count, captures_.size());
    captures_.erase(captures_.begin(), captures_.begin() + static_cast<std::ptrdiff_t>(count));
    sinceReset_ -= std::min(sinceReset_, count);
}

BurstSpectra BurstHistory::Average() const {
    BurstSpectra average;
    const std::size_t n = averaged();
    if (n == 0) {
        return average;
    }
    const std::size_t bins = frequencyHz_.size();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        std::vector<double> psd(bins, 0.0);
        std::vector<double> square(bins, 0.0);
        for (std::size_t c = sinceReset_; c < captures_.size(); ++c) {
            const BurstSpectra& b = captures_[c];
            for (std::size_t k = 0; k < bins; ++k) {
                psd[k] += b.psd[axis][k];
                square[k] += b.amplitude[axis][k] * b.amplitude[axis][k];
            }
        }
        for (std::size_t k = 0; k < bins; ++k) {
            psd[k] /= static_cast<double>(n);
            square[k] = std::sqrt(square[k] / static_cast<double>(n));
        }
        average.psd[axis] = std::move(psd);
        average.amplitude[axis] = std::move(square);
    }
    return average;
}

BurstSpectra BurstHistory::PeakHold() const {
    BurstSpectra peak;
    if (averaged() == 0) {
        return peak;
    }
    peak = captures_[sinceReset_];
    for (std::size_t c = sinceReset_ + 1; c < captures_.size(); ++c) {
        const BurstSpectra& b = captures_[c];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            for (std::size_t k = 0; k < frequencyHz_.size(); ++k) {
                peak.psd[axis][k] = std::max(peak.psd[axis][k], b.psd[axis][k]);
                peak.amplitude[axis][k] = std::max(peak.amplitude[axis][k], b.amplitude[axis][k]);
            }
        }
    }
    return peak;
}

namespace {
WelchParams CaptureParams(WindowKind window) {
    WelchParams p;
    p.sampleRateHz = 256.0;
    p.segment = kCaptureSamples;
    p.overlap = 0;
    p.window = window;
    return p;
}
} // namespace

CaptureAnalyser::CaptureAnalyser(WindowKind window)
    : estimator_(CaptureParams(window)), frequencyHz_(BinFrequencies(256.0, kCaptureSamples)) {}

bool CaptureAnalyser::Analyse(const MeasurementRecord& capture, AnalysisResult& out) {
    if (capture.samples.size() != kCaptureSamples) {
        return false;
    }
    out.sampleRateHz = 256.0;
    out.samples = kCaptureSamples;
    out.segment = kCaptureSamples;
    out.segments = 1;
    out.captures = 1;
    out.units = AccelerationUnit::G;
    out.window = estimator_.params().window;
    out.fullResolution = UsesReadings(capture);
    out.frequencyHz = frequencyHz_;
    for (int axis = 0; axis < 3; ++axis) {
        const AxisSeries series = AxisSeriesOf(capture, axis);
        WelchResult w = estimator_.Run(series.values, series.size, series.stride);
        out.amplitude[static_cast<std::size_t>(axis)] = AmplitudeOf(w.spectrum, kCaptureSamples);
        out.psd[static_cast<std::size_t>(axis)] = std::move(w.density);
    }
    return true;
}

bool AnalyseCapture(const MeasurementRecord& capture, WindowKind window, AnalysisResult& out) {
    return CaptureAnalyser(window).Analyse(capture, out);
}

bool BurstsOfRecord(const MeasurementRecord& record, std::int64_t headerStartMs, WindowKind window,
                    BurstHistory& history) {
    history.Clear();
    const std::size_t n = record.samples.size();
    if (!record.header.IsSpectralCapture() || n == 0 || n % kCaptureSamples != 0) {
        return false;
    }
    const std::size_t k = n / kCaptureSamples;
    const bool timed = record.captureStartsMs.size() == k;
    const bool readings = UsesReadings(record);
    MeasurementRecord one;
    one.header = record.header;
    one.header.sampleCount = static_cast<std::uint32_t>(kCaptureSamples);
    CaptureAnalyser analyser(window);
    for (std::size_t c = 0; c < k; ++c) {
        const auto from = static_cast<std::ptrdiff_t>(c * kCaptureSamples);
        const auto to = from + static_cast<std::ptrdiff_t>(kCaptureSamples);
        one.samples.assign(record.samples.begin() + from, record.samples.begin() + to);
        if (readings) {
            one.readings.assign(record.readings.begin() + from, record.readings.begin() + to);
        }
        AnalysisResult result;
        if (!analyser.Analyse(one, result)) {
            return false;
        }
        history.Add(result, timed
                                ? record.captureStartsMs[c]
                                : headerStartMs + static_cast<std::int64_t>(c) * kCaptureSpacingMs);
    }
    return true;
}

} // namespace quiver
