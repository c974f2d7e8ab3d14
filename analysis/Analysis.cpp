#include "analysis/Analysis.h"

#include "analysis/Welch.h"

#include <cmath>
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
    return AnalysisStatus::Ok;
}

} // namespace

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

RecordSignals SignalsOf(const MeasurementRecord& record, AccelerationUnit unit) {
    RecordSignals s;
    const std::size_t n = record.samples.size();
    for (auto& axis : s.axes) {
        axis.resize(n);
    }
    s.fullResolution = n > 0 && record.readings.size() == n;
    if (s.fullResolution) {
        const double scale = PerG(unit) / 1000.0;
        for (std::size_t i = 0; i < n; ++i) {
            const Reading& r = record.readings[i];
            const double x = r.x;
            const double y = r.y;
            const double z = r.z;
            s.axes[0][i] = x * scale;
            s.axes[1][i] = y * scale;
            s.axes[2][i] = z * scale;
            s.axes[3][i] = std::sqrt(x * x + y * y + z * z) * scale;
        }
        return s;
    }
    const double scale = PerG(unit);
    for (std::size_t i = 0; i < n; ++i) {
        const Sample& v = record.samples[i];
        s.axes[0][i] = v.x * scale;
        s.axes[1][i] = v.y * scale;
        s.axes[2][i] = v.z * scale;
        s.axes[3][i] = v.vectorSum * scale;
    }
    return s;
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

    const RecordSignals signals = SignalsOf(record, options.units);
    r.fullResolution = signals.fullResolution;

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
    const double toSi = MetersPerSecondSquaredPer(options.units);

    // The axes are independent: each runs on its own thread.
    auto analyseAxis = [&](int axis) {
        AxisAnalysis a;
        const std::vector<double>& values = signals.axes[static_cast<std::size_t>(axis)];
        a.statistics = ComputeAxisStatistics(values.data(), values.size());
        if (axis == 3) {
            return std::pair<AxisAnalysis, WelchResult>(a, WelchResult{});
        }
        const double* first = values.data() + r.run.first;
        WelchResult w = Welch(first, r.run.size(), params);
        std::vector<double> density =
            separateHann ? Welch(first, r.run.size(), hann).density : w.density;
        for (double& v : density) {
            v *= toSi * toSi;
        }
        a.band = IntegrateBand(density, r.sampleRateHz, r.segment, r.band);
        return std::pair<AxisAnalysis, WelchResult>(a, std::move(w));
    };
    std::array<std::future<std::pair<AxisAnalysis, WelchResult>>, 4> jobs;
    for (int axis = 0; axis < 4; ++axis) {
        jobs[static_cast<std::size_t>(axis)] = std::async(std::launch::async, analyseAxis, axis);
    }
    r.frequencyHz = BinFrequencies(r.sampleRateHz, r.segment);
    r.peakHold = params.peakHold;
    for (std::size_t axis = 0; axis < 4; ++axis) {
        auto [a, w] = jobs[axis].get();
        r.axes[axis] = a;
        if (axis == 3) {
            continue;
        }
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
