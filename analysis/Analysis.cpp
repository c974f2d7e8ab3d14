#include "analysis/Analysis.h"

#include "analysis/Welch.h"
#include "base/Processors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <future>

namespace quiver {

namespace {

bool HasGaps(const MeasurementRecord& record) {
    const MeasurementHeader& h = record.header;
    return !record.isRealTime && !h.IsSpectralCapture() && h.IsMotionDetection() &&
           record.samplePositions.size() == record.samples.size();
}

struct SpectralSetup {
    std::size_t segment = 0;
    std::size_t overlapPoints = 0;
    double overlap = 0.0;
};

AnalysisStatus ChooseSegments(const MeasurementRecord& record, std::size_t analysed,
                              const AnalysisOptions& options, SpectralSetup& out) {
    if (!(options.overlap >= 0.0 && options.overlap < 1.0)) {
        return AnalysisStatus::BadOverlap;
    }
    if (options.segment > kMaxAnalysisSegment) {
        return AnalysisStatus::BadSegment;
    }
    if (record.header.IsSpectralCapture()) {
        // Captures are two seconds apart: each one is a segment of its own.
        out.segment = std::min(kCaptureSamples, analysed);
        out.overlap = 0.0;
        out.overlapPoints = 0;
        return AnalysisStatus::Ok;
    }
    out.segment = options.segment == 0 ? std::min(kDefaultSegment, analysed) : options.segment;
    if (out.segment > analysed) {
        return AnalysisStatus::BadSegment;
    }
    out.overlap = options.overlap;
    out.overlapPoints =
        static_cast<std::size_t>(std::floor(options.overlap * static_cast<double>(out.segment)));
    if (!WithinWorkBudget(analysed, out.segment, out.overlapPoints)) {
        return AnalysisStatus::TooMuchWork;
    }
    return AnalysisStatus::Ok;
}

} // namespace

bool WithinWorkBudget(std::size_t analysed, std::size_t segment, std::size_t overlapPoints) {
    if (segment == 0 || overlapPoints >= segment) {
        return false;
    }
    const std::size_t segments =
        analysed < segment ? 0 : (analysed - segment) / (segment - overlapPoints) + 1;
    return static_cast<double>(segments) * static_cast<double>(segment) <=
           static_cast<double>(kWorkBudgetFactor) * static_cast<double>(analysed);
}

double LargestOverlapAllowed(std::size_t analysed, std::size_t segment) {
    if (segment == 0 || analysed < segment) {
        return 0.0;
    }
    // The smallest hop within the budget (segments fall as the hop grows; a hop
    // of the whole segment always fits), then the overlap it leaves.
    std::size_t low = 1;
    std::size_t high = segment;
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (WithinWorkBudget(analysed, segment, segment - mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    const std::size_t hop = low;
    const double fraction = static_cast<double>(segment - hop) / static_cast<double>(segment);
    return std::floor(fraction * 1e4) / 1e4;
}

std::string WorkBudgetSentence(std::size_t analysed, std::size_t segment) {
    char overlap[32];
    std::snprintf(overlap, sizeof overlap, "%.4f", LargestOverlapAllowed(analysed, segment));
    return "This overlap makes more transform work than allowed (" +
           std::to_string(kWorkBudgetFactor) + " x samples x log2(segment)): for a segment of " +
           std::to_string(segment) + " points over " + std::to_string(analysed) +
           " samples the largest overlap allowed is " + overlap + ".";
}

MeasurementRecord AnalysisSlice(const MeasurementRecord& record, std::size_t first,
                                std::size_t last, SampleRun* used) {
    MeasurementRecord out;
    out.header = record.header;
    out.isRealTime = record.isRealTime;
    const std::size_t n = record.samples.size();
    if (n == 0) {
        out.header.sampleCount = 0;
        if (used != nullptr) {
            *used = {};
        }
        return out;
    }
    last = std::min(last, n - 1);
    first = std::min(first, last);
    const bool spectral = record.header.IsSpectralCapture() && n % kCaptureSamples == 0;
    if (spectral) {
        first -= first % kCaptureSamples;
        last = last - last % kCaptureSamples + kCaptureSamples - 1;
        const std::size_t captures = n / kCaptureSamples;
        if (record.captureStartsMs.size() == captures) {
            out.captureStartsMs.assign(record.captureStartsMs.begin() +
                                           static_cast<std::ptrdiff_t>(first / kCaptureSamples),
                                       record.captureStartsMs.begin() +
                                           static_cast<std::ptrdiff_t>(last / kCaptureSamples + 1));
        }
    }
    const auto from = static_cast<std::ptrdiff_t>(first);
    const auto to = static_cast<std::ptrdiff_t>(last + 1);
    out.samples.assign(record.samples.begin() + from, record.samples.begin() + to);
    if (record.readings.size() == n) {
        out.readings.assign(record.readings.begin() + from, record.readings.begin() + to);
    }
    if (record.samplePositions.size() == n) {
        out.samplePositions.assign(record.samplePositions.begin() + from,
                                   record.samplePositions.begin() + to);
    }
    out.header.sampleCount = static_cast<std::uint32_t>(out.samples.size());
    if (used != nullptr) {
        *used = {first, last};
    }
    return out;
}

std::optional<double> CaptureSpacingSeconds(const MeasurementRecord& record) {
    const std::size_t captures =
        record.header.IsSpectralCapture() ? record.samples.size() / kCaptureSamples : 0;
    if (captures < 2) {
        return std::nullopt;
    }
    if (record.captureStartsMs.size() != captures) {
        return 2.0;
    }
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < captures; ++i) {
        steps.push_back(record.captureStartsMs[i] - record.captureStartsMs[i - 1]);
    }
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                     steps.end());
    return static_cast<double>(steps[steps.size() / 2]) / 1000.0;
}

SampleRun LongestGapFreeRun(const std::vector<std::int32_t>& positions) {
    SampleRun best;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= positions.size(); ++i) {
        const bool continues =
            i < positions.size() && static_cast<std::int64_t>(positions[i]) - positions[i - 1] == 1;
        if (!continues) {
            if (i - start > best.size()) {
                best = {start, i - 1};
            }
            start = i;
        }
    }
    return best;
}

SampleRun SpectralRun(const MeasurementRecord& record) {
    if (HasGaps(record)) {
        return LongestGapFreeRun(record.samplePositions);
    }
    return {0, record.samples.empty() ? 0 : record.samples.size() - 1};
}

bool UsesReadings(const MeasurementRecord& record) {
    return !record.samples.empty() && record.readings.size() == record.samples.size();
}

AxisSeries AxisSeriesOf(const MeasurementRecord& record, int axis) {
    AxisSeries s;
    const std::size_t n = record.samples.size();
    s.size = n;
    if (!UsesReadings(record)) {
        // A sample's memory is its four doubles in axis order.
        static_assert(sizeof(Sample) == 4 * sizeof(double));
        s.values = n == 0 ? nullptr : &record.samples[0].x + axis;
        s.stride = 4;
        return s;
    }
    s.storage.resize(n);
    const Reading* r = record.readings.data();
    double* out = s.storage.data();
    if (axis == 3) {
        for (std::size_t i = 0; i < n; ++i) {
            const double x = r[i].x;
            const double y = r[i].y;
            const double z = r[i].z;
            out[i] = std::sqrt(x * x + y * y + z * z) / 1000.0;
        }
    } else {
        const std::int16_t Reading::*field = axis == 0   ? &Reading::x
                                             : axis == 1 ? &Reading::y
                                                         : &Reading::z;
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = r[i].*field / 1000.0;
        }
    }
    s.values = out;
    return s;
}

namespace {

// r / 1000 for every 16-bit r: a reading in g, as a lookup (the division is
// the costliest step of reading an axis).
const double* ThousandthsTable() {
    static const std::vector<double> table = [] {
        std::vector<double> t(65536);
        for (int r = -32768; r < 32768; ++r) {
            t[static_cast<std::size_t>(r + 32768)] = r / 1000.0;
        }
        return t;
    }();
    return table.data() + 32768;
}

// The kernels are built twice, for the baseline processor and with AVX2, and
// the loader picks the one the processor runs.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define QUIVER_AXIS_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define QUIVER_AXIS_KERNEL
#endif

// The vector sums of `count` readings in g, sqrt(x² + y² + z²) / 1000: the
// axes are first taken apart into runs of their own, so that the roots and
// divisions run on whole vectors.
QUIVER_AXIS_KERNEL
void VectorSumsOf(const Reading* __restrict r, std::size_t count, double* __restrict out) {
    constexpr std::size_t kRun = 256;
    double squares[kRun];
    for (std::size_t at = 0; at < count; at += kRun) {
        const std::size_t n = std::min(kRun, count - at);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = r[at + i].x;
            const double y = r[at + i].y;
            const double z = r[at + i].z;
            squares[i] = x * x + y * y + z * z;
        }
        for (std::size_t i = 0; i < n; ++i) {
            out[at + i] = std::sqrt(squares[i]) / 1000.0;
        }
    }
}

} // namespace

namespace {

// The results of the jobs one after the other, in the jobs' order.
template <typename T> std::vector<T> Joined(std::vector<std::future<std::vector<T>>>& jobs) {
    std::vector<T> all;
    for (std::future<std::vector<T>>& job : jobs) {
        for (T& one : job.get()) {
            all.push_back(std::move(one));
        }
    }
    return all;
}

} // namespace

AxesSource::AxesSource(const MeasurementRecord& record, int first, int axes)
    : record_(record), first_(std::clamp(first, 0, 3)), axes_(std::clamp(axes, 1, 4 - first_)),
      readings_(UsesReadings(record)), size_(record.samples.size()) {}

void AxesSource::Read(std::size_t first, std::size_t count, double* const* out) const {
    if (!readings_) {
        const Sample* s = record_.samples.data() + first;
        for (int c = 0; c < axes_; ++c) {
            const int axis = first_ + c;
            double* to = out[c];
            const double Sample::*field = axis == 0   ? &Sample::x
                                          : axis == 1 ? &Sample::y
                                          : axis == 2 ? &Sample::z
                                                      : &Sample::vectorSum;
            for (std::size_t i = 0; i < count; ++i) {
                to[i] = s[i].*field;
            }
        }
        return;
    }
    const Reading* r = record_.readings.data() + first;
    const double* g = ThousandthsTable();
    for (int c = 0; c < axes_; ++c) {
        const int axis = first_ + c;
        if (axis == 3) {
            VectorSumsOf(r, count, out[c]);
            continue;
        }
        double* to = out[c];
        const std::int16_t Reading::*field = axis == 0   ? &Reading::x
                                             : axis == 1 ? &Reading::y
                                                         : &Reading::z;
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = g[r[i].*field];
        }
    }
}

AnalysisStatus AnalyzeRecord(const MeasurementRecord& record, double sampleIntervalSeconds,
                             const AnalysisOptions& options, AnalysisResult& out) {
    const std::size_t n = record.samples.size();
    if (n == 0) {
        return AnalysisStatus::NoSamples;
    }
    if (!(sampleIntervalSeconds > 0.0) || !std::isfinite(1.0 / sampleIntervalSeconds)) {
        return AnalysisStatus::NoSampleRate;
    }
    AnalysisResult r;
    r.sampleRateHz = 1.0 / sampleIntervalSeconds;
    r.samples = n;
    r.units = options.units;
    r.window = options.window;
    r.run = SpectralRun(record);

    SpectralSetup setup;
    if (const AnalysisStatus status = ChooseSegments(record, r.run.size(), options, setup);
        status != AnalysisStatus::Ok) {
        return status;
    }
    r.segment = setup.segment;
    r.overlap = setup.overlap;
    r.overlapPoints = setup.overlapPoints;
    r.captures = record.header.IsSpectralCapture() ? n / kCaptureSamples : 0;

    const double nyquist = r.sampleRateHz / 2.0;
    if (options.band) {
        const BandLimits& b = *options.band;
        if (!(b.lowHz > 0.0 && b.lowHz <= b.highHz && b.highHz <= nyquist)) {
            return AnalysisStatus::BadBand;
        }
        r.band = b;
    } else {
        r.band = {kDefaultBandLowHz, nyquist};
    }
    if (!(options.highPassHz >= 0.0 && options.highPassHz <= nyquist)) {
        return AnalysisStatus::BadHighPass;
    }
    r.highPassHz = options.highPassHz;
    r.captureSpacingSeconds = CaptureSpacingSeconds(record);

    r.fullResolution = UsesReadings(record);

    WelchParams params;
    params.sampleRateHz = r.sampleRateHz;
    params.segment = r.segment;
    params.overlap = r.overlapPoints;
    params.window = options.window;
    params.peakHold = r.captures > 1;
    WelchParams hann = params;
    hann.window = WindowKind::Hann;
    hann.peakHold = false;
    const bool separateHann = options.window != WindowKind::Hann;
    const double unit = PerG(options.units);

    // Steps: each axis's statistics, each transformed axis's estimate (and its
    // Hann estimate when the window is another).
    const std::size_t totalSteps = 4 + 3 * (separateHann ? 2 : 1);
    std::atomic<std::size_t> stepsDone{0};
    auto step = [&] {
        const std::size_t done = stepsDone.fetch_add(1) + 1;
        if (options.progress) {
            options.progress(done, totalSteps);
        }
    };

    // The axes are read in pieces, no copy of an axis is made whatever its
    // length; in g, the unit scales the results. On one processor every axis
    // is read in the same pass (the statistics of all four, the segments of X,
    // Y and Z together), so the record is read three times in all; with more,
    // each axis is measured and transformed on threads of its own. The figures
    // are the same either way.
    const bool together = UsableProcessors() < 2;
    const int groups = together ? 1 : 4;
    const int perGroup = together ? 4 : 1;
    std::vector<std::future<std::vector<AxisStatistics>>> statisticsJobs;
    for (int g = 0; g < groups; ++g) {
        statisticsJobs.push_back(std::async(std::launch::async, [&, g] {
            std::vector<AxisStatistics> s =
                ComputeChannelStatistics(AxesSource(record, g * perGroup, perGroup));
            for (std::size_t axis = 0; axis < s.size(); ++axis) {
                step();
            }
            return s;
        }));
    }
    // X, Y and Z: with `params`, and with `hann` beside it when the window is
    // another.
    const int welchGroups = together ? 1 : 3;
    const int welchPerGroup = together ? 3 : 1;
    const auto estimate = [&](const WelchParams& p, int g) {
        std::vector<WelchResult> w = Welch(AxesSource(record, g * welchPerGroup, welchPerGroup),
                                           r.run.first, r.run.size(), p);
        for (std::size_t axis = 0; axis < w.size(); ++axis) {
            step();
        }
        return w;
    };
    std::vector<std::future<std::vector<WelchResult>>> welchJobs;
    std::vector<std::future<std::vector<WelchResult>>> hannJobs;
    for (int g = 0; g < welchGroups; ++g) {
        welchJobs.push_back(std::async(std::launch::async, estimate, std::cref(params), g));
        if (separateHann) {
            hannJobs.push_back(std::async(std::launch::async, estimate, std::cref(hann), g));
        }
    }
    const std::vector<AxisStatistics> stats = Joined(statisticsJobs);
    std::vector<WelchResult> welch = Joined(welchJobs);
    const std::vector<WelchResult> hannWelch = Joined(hannJobs);

    r.frequencyHz = BinFrequencies(r.sampleRateHz, r.segment);
    r.peakHold = params.peakHold;
    for (std::size_t axis = 0; axis < 4; ++axis) {
        r.axes[axis].statistics = Scaled(stats[axis], unit);
        if (axis == 3) {
            continue;
        }
        WelchResult& w = welch[axis];
        std::vector<double> density = separateHann ? hannWelch[axis].density : w.density;
        for (double& v : density) {
            v *= kStandardGravity * kStandardGravity;
        }
        r.axes[axis].band = IntegrateBand(density, r.sampleRateHz, r.segment, r.band, r.highPassHz);
        Scale(w, unit);
        r.segments = w.segments;
        r.amplitude[axis] = AmplitudeOf(w.spectrum, r.segment);
        r.psd[axis] = std::move(w.density);
        if (r.peakHold) {
            r.peakAmplitude[axis] = AmplitudeOf(w.peakSpectrum, r.segment);
            r.peakPsd[axis] = std::move(w.peakDensity);
        }
    }
    out = std::move(r);
    return AnalysisStatus::Ok;
}

} // namespace quiver
