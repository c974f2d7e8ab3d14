#include "analysis/Welch.h"

#include "analysis/Statistics.h"

#include <algorithm>
#include <cmath>
#include <future>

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
    values_.resize(params_.segment);
    buffer_.resize(params_.segment);
    bins_.resize(fft_.bins());
}

void WelchEstimator::Accumulate(const ValueSource& source, std::size_t offset, std::size_t first,
                                std::size_t count, std::vector<std::vector<double>>& sums,
                                std::vector<std::vector<double>>& peaks) {
    const std::size_t segment = params_.segment;
    const std::size_t bins = fft_.bins();
    const std::size_t step = segment - params_.overlap;
    const std::size_t channels = source.channels();
    values_.resize(channels * segment);
    std::vector<double*> at(channels);
    sums.resize(channels);
    peaks.resize(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        sums[c].assign(bins, 0.0);
        peaks[c].assign(params_.peakHold ? bins : 0, 0.0);
    }
    // Overlapping segments share their points: only the points a segment adds
    // to the one before it are read, those of every channel in one go.
    for (std::size_t s = first; s < first + count; ++s) {
        const std::size_t kept = s == first ? 0 : params_.overlap;
        for (std::size_t c = 0; c < channels; ++c) {
            double* seg = values_.data() + c * segment;
            if (kept > 0) {
                std::copy(seg + step, seg + segment, seg);
            }
            at[c] = seg + kept;
        }
        source.Read(offset + s * step + kept, segment - kept, at.data());
        for (std::size_t c = 0; c < channels; ++c) {
            const double* seg = values_.data() + c * segment;
            const double mean = AccurateSum(seg, segment) / static_cast<double>(segment);
            for (std::size_t j = 0; j < segment; ++j) {
                buffer_[j] = (seg[j] - mean) * window_[j];
            }
            fft_.Forward(buffer_.data(), bins_.data());
            std::vector<double>& sum = sums[c];
            std::vector<double>& peak = peaks[c];
            for (std::size_t k = 0; k < bins; ++k) {
                const double p = std::norm(bins_[k]);
                sum[k] += p;
                if (params_.peakHold) {
                    peak[k] = std::max(peak[k], p);
                }
            }
        }
    }
}

WelchResult WelchEstimator::Run(const double* x, std::size_t n, std::size_t stride) {
    return std::move(Run(StridedSource(x, n, stride), 0, n)[0]);
}

std::vector<WelchResult> WelchEstimator::Run(const ValueSource& source, std::size_t offset,
                                             std::size_t n) {
    const std::size_t segment = params_.segment;
    const std::size_t bins = fft_.bins();
    const std::size_t channels = source.channels();
    const std::size_t segments = SegmentCount(n, segment, params_.overlap);

    // Long signals are cut into up to four runs of segments, each transformed on
    // a thread of its own; the runs depend on the segment count alone, and their
    // sums are added in order, so the result does not depend on the machine.
    const std::size_t runs = std::clamp<std::size_t>(segments / kSegmentsPerThread, 1, kMaxThreads);
    // [run][channel][bin]
    std::vector<std::vector<std::vector<double>>> sums(runs);
    std::vector<std::vector<std::vector<double>>> peaks(runs);
    std::vector<std::future<void>> others;
    const auto firstOf = [&](std::size_t run) { return segments * run / runs; };
    for (std::size_t run = 1; run < runs; ++run) {
        others.push_back(std::async(std::launch::async, [&, run] {
            WelchEstimator own(params_);
            own.Accumulate(source, offset, firstOf(run), firstOf(run + 1) - firstOf(run), sums[run],
                           peaks[run]);
        }));
    }
    Accumulate(source, offset, 0, firstOf(1), sums[0], peaks[0]);
    for (std::future<void>& f : others) {
        f.get();
    }
    std::vector<WelchResult> results(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        std::vector<double>& sum = sums[0][c];
        std::vector<double>& peak = peaks[0][c];
        for (std::size_t run = 1; run < runs; ++run) {
            for (std::size_t k = 0; k < bins; ++k) {
                sum[k] += sums[run][c][k];
                if (params_.peakHold) {
                    peak[k] = std::max(peak[k], peaks[run][c][k]);
                }
            }
        }
        results[c] = Finish(segments, sum, peak);
    }
    return results;
}

WelchResult WelchEstimator::Finish(std::size_t segments, const std::vector<double>& sum,
                                   const std::vector<double>& peak) const {
    const std::size_t segment = params_.segment;
    const std::size_t bins = fft_.bins();
    WelchResult r;
    r.segments = segments;
    // The one-sided factor: 2 except at DC and an even segment's Nyquist bin.
    const auto factor = [segment](std::size_t k) {
        return k == 0 || (segment % 2 == 0 && k == segment / 2) ? 1.0 : 2.0;
    };
    const double average = r.segments > 0 ? 1.0 / static_cast<double>(r.segments) : 0.0;
    r.density.resize(bins);
    r.spectrum.resize(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        const double mean = sum[k] * average * factor(k);
        r.density[k] = mean * densityScale_;
        r.spectrum[k] = mean * spectrumScale_;
    }
    if (params_.peakHold) {
        r.peakDensity.resize(bins);
        r.peakSpectrum.resize(bins);
        for (std::size_t k = 0; k < bins; ++k) {
            const double p = peak[k] * factor(k);
            r.peakDensity[k] = p * densityScale_;
            r.peakSpectrum[k] = p * spectrumScale_;
        }
    }
    return r;
}

WelchResult Welch(const double* x, std::size_t n, const WelchParams& params, std::size_t stride) {
    return WelchEstimator(params).Run(x, n, stride);
}

std::vector<WelchResult> Welch(const ValueSource& source, std::size_t first, std::size_t n,
                               const WelchParams& params) {
    return WelchEstimator(params).Run(source, first, n);
}

void Scale(WelchResult& r, double factor) {
    const double squared = factor * factor;
    for (auto* v : {&r.density, &r.spectrum, &r.peakDensity, &r.peakSpectrum}) {
        for (double& p : *v) {
            p *= squared;
        }
    }
}

} // namespace quiver
