#include "analysis/Welch.h"

#include "analysis/Statistics.h"

#include <algorithm>
#include <cmath>

namespace quiver {

std::size_t SegmentCount(std::size_t n, std::size_t segment, std::size_t overlap) {
    if (segment == 0 || overlap >= segment || n < segment) {
        return 0;
    }
    return (n - overlap) / (segment - overlap);
}

std::vector<double> BinFrequencies(double sampleRateHz, std::size_t segment) {
    std::vector<double> f(segment / 2 + 1);
    for (std::size_t k = 0; k < f.size(); ++k) {
        f[k] = static_cast<double>(k) * sampleRateHz / static_cast<double>(segment);
    }
    return f;
}

std::vector<double> AmplitudeOf(const std::vector<double>& spectrum, std::size_t segment) {
    std::vector<double> a(spectrum.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        const bool single = k == 0 || (segment % 2 == 0 && k == segment / 2);
        a[k] = std::sqrt(single ? spectrum[k] : 2.0 * spectrum[k]);
    }
    return a;
}

WelchEstimator::WelchEstimator(const WelchParams& params)
    : params_(params), window_(MakeWindow(params.window, params.segment)), fft_(params.segment) {
    double sum = 0.0;
    double sumSquares = 0.0;
    for (const double w : window_) {
        sum += w;
        sumSquares += w * w;
    }
    densityScale_ = 1.0 / (params_.sampleRateHz * sumSquares);
    spectrumScale_ = 1.0 / (sum * sum);
    buffer_.resize(params_.segment);
    bins_.resize(fft_.bins());
    power_.resize(fft_.bins());
}

WelchResult WelchEstimator::Run(const double* x, std::size_t n) {
    const std::size_t segment = params_.segment;
    const std::size_t bins = fft_.bins();
    const std::size_t step = segment - params_.overlap;
    WelchResult r;
    r.segments = SegmentCount(n, segment, params_.overlap);
    r.density.assign(bins, 0.0);
    if (params_.peakHold) {
        r.peakDensity.assign(bins, 0.0);
    }
    // The one-sided factor: 2 except at DC and an even segment's Nyquist bin.
    const auto factor = [segment](std::size_t k) {
        return k == 0 || (segment % 2 == 0 && k == segment / 2) ? 1.0 : 2.0;
    };
    std::vector<double>& sum = r.density; // the sum of |X|² over the segments, scaled below
    for (std::size_t s = 0; s < r.segments; ++s) {
        const double* seg = x + s * step;
        const double mean = AccurateSum(seg, segment) / static_cast<double>(segment);
        for (std::size_t j = 0; j < segment; ++j) {
            buffer_[j] = (seg[j] - mean) * window_[j];
        }
        fft_.Forward(buffer_.data(), bins_.data());
        for (std::size_t k = 0; k < bins; ++k) {
            const double p = std::norm(bins_[k]);
            sum[k] += p;
            if (params_.peakHold) {
                r.peakDensity[k] = std::max(r.peakDensity[k], p);
            }
        }
    }
    const double average = r.segments > 0 ? 1.0 / static_cast<double>(r.segments) : 0.0;
    r.spectrum.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double mean = sum[k] * average * factor(k);
        r.density[k] = mean * densityScale_;
        r.spectrum[k] = mean * spectrumScale_;
    }
    if (params_.peakHold) {
        r.peakSpectrum.resize(bins);
        for (std::size_t k = 0; k < bins; ++k) {
            const double p = r.peakDensity[k] * factor(k);
            r.peakDensity[k] = p * densityScale_;
            r.peakSpectrum[k] = p * spectrumScale_;
        }
    }
    return r;
}

WelchResult Welch(const double* x, std::size_t n, const WelchParams& params) {
    return WelchEstimator(params).Run(x, n);
}

} // namespace quiver
