#include "logger/SimulatedContent.h"

#include "base/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quiver {

namespace {

constexpr double kCaptureRateHz = 256.0;
// The captures follow one another every two seconds, as the program reads them.
constexpr double kCaptureSpacingS = 2.0;
// Noise streams: the memory, the live replies and the captures draw their own.
constexpr std::uint32_t kRecordingStream = 1;
constexpr std::uint32_t kCaptureStream = 100;

void PutRecord(std::vector<std::uint8_t>& out, int first, int second, int third) {
    for (int mg : {first, second, third}) {
        const auto word = EncodeSampleWordMg(mg);
        out.push_back(word[0]);
        out.push_back(word[1]);
    }
}

} // namespace

std::uint32_t SimMix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

double IntervalSeconds(std::uint16_t rateCode) {
    const double value = rateCode >> 2;
    switch (rateCode & 3) {
    case 0:
        return value / 1000.0;
    case 1:
        return value;
    case 2:
        return value * 60.0;
    default:
        return value * 3600.0;
    }
}

CSimSignal::CSimSignal()
    : tones{{0, 0.173, 200.0, 0.9},       {1, 0.0437, 150.0, 2.1}, {0, 1.0 / 3700.0, 90.0, 0.3},
            {1, 1.0 / 5300.0, 70.0, 1.7}, {0, 16.0, 500.0, 0.4},   {1, 40.0, 250.0, 1.3},
            {2, 100.0, 120.0, 0.7}} {}

ReadingMg CSimSignal::At(double t, std::uint32_t stream) const {
    double axis[3] = {0.0, 0.0, 1000.0};
    for (const SimTone& tone : tones) {
        if (tone.axis >= 0 && tone.axis < 3) {
            axis[tone.axis] += tone.amplitudeMg *
                               std::sin(2.0 * std::numbers::pi * tone.frequencyHz * t + tone.phase);
        }
    }
    ReadingMg mg;
    int* out[3] = {&mg.x, &mg.y, &mg.z};
    const auto tick = static_cast<std::uint32_t>(std::llround(t * 1024.0));
    const std::uint32_t noiseSeed = SimMix(seed, stream);
    for (int a = 0; a < 3; ++a) {
        const int noise = static_cast<int>(SimMix(noiseSeed * 3 + a, tick) % 25) - 12;
        *out[a] = static_cast<int>(std::lround(axis[a])) + noise;
    }
    return mg;
}

double CSimSignal::DriftingToneHz(std::uint32_t capture) {
    return 65.0 + 6.0 * std::sin(2.0 * std::numbers::pi * capture / 240.0);
}

SimRecording MakeRecording(const MeasurementHeader& setup, const CSimSignal& signal, int samples,
                           int events, std::time_t now) {
    const bool motion = setup.IsMotionDetection();
    const std::uint32_t recordSize = motion ? 9 : 6;
    const double interval = IntervalSeconds(setup.rateCode);
    const int n = std::max(0, samples);
    SimRecording recording;
    std::vector<std::uint8_t>& bytes = recording.sampleBytes;
    bytes.reserve(static_cast<std::size_t>(n) * recordSize);
    std::uint32_t position = 0;
    for (int i = 0; i < n; ++i) {
        if (motion && i > 0) {
            // Motion Detection keeps only the samples with movement: gaps on the
            // time line between bursts of 40.
            position += (i % 40 == 0) ? 37 : 1;
        }
        const double t = (motion ? position : static_cast<double>(i)) * interval;
        const ReadingMg mg = signal.At(t, kRecordingStream);
        PutRecord(bytes, mg.x, mg.y, mg.z);
        if (motion) {
            const std::size_t at = bytes.size() - 6;
            bytes[at + 1] =
                static_cast<std::uint8_t>((bytes[at + 1] & ~7) | ((position >> 24) & 7));
            bytes.push_back(static_cast<std::uint8_t>(position & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((position >> 8) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((position >> 16) & 0xFF));
        }
    }

    // The last sample was taken no later than now.
    const double lastPosition = motion ? position : std::max(0, n - 1);
    const auto duration = static_cast<std::time_t>(std::ceil(lastPosition * interval));
    std::time_t start = now - duration;
    if (const auto setupStart =
            MakeLocalTime(setup.startYear, setup.startMonth, setup.startDay, setup.startHour,
                          setup.startMinute, setup.startSecond);
        setupStart && *setupStart <= start) {
        start = *setupStart;
    }
    recording.header = setup;
    if (const auto fields = LocalFields(start)) {
        recording.header.startYear = static_cast<std::uint16_t>(fields->tm_year + 1900);
        recording.header.startMonth = static_cast<std::uint8_t>(fields->tm_mon + 1);
        recording.header.startDay = static_cast<std::uint8_t>(fields->tm_mday);
        recording.header.startHour = static_cast<std::uint8_t>(fields->tm_hour);
        recording.header.startMinute = static_cast<std::uint8_t>(fields->tm_min);
        recording.header.startSecond = static_cast<std::uint8_t>(fields->tm_sec);
    }
    const int eventCount = std::clamp(events, 0, 1000);
    for (int j = 0; j < eventCount; ++j) {
        const std::time_t at = start + duration * (j + 1) / (eventCount + 1);
        const auto fields = LocalFields(at);
        if (!fields || fields->tm_year + 1900 < 2000) {
            break;
        }
        for (int value : {fields->tm_year + 1900 - 2000, fields->tm_mon + 1, fields->tm_mday,
                          fields->tm_hour, fields->tm_min, fields->tm_sec}) {
            recording.eventBytes.push_back(static_cast<std::uint8_t>(value));
        }
    }
    recording.header.sampleCount = static_cast<std::uint32_t>(bytes.size());
    recording.header.freeFallCount = static_cast<std::uint16_t>(recording.eventBytes.size() / 6);
    recording.header.lastByte = 0;
    return recording;
}

std::vector<std::uint8_t> MakeCapture(const CSimSignal& signal, std::uint32_t capture,
                                      const std::vector<ReadingMg>& script) {
    // Each capture starts at its own moment: two seconds after the one before,
    // give or take a fraction of a second, which gives every tone a new phase.
    const double jitter = (SimMix(signal.seed, capture) % 1000) / 1000.0;
    const double t0 = capture * kCaptureSpacingS + jitter;
    const double drift = CSimSignal::DriftingToneHz(capture);
    const double driftPhase = (SimMix(capture, signal.seed + 17) % 6283) / 1000.0;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kSpectralBytes);
    for (std::uint32_t k = 0; k < kSpectralSamples; ++k) {
        ReadingMg mg;
        if (k < script.size()) {
            mg = script[k];
        } else {
            const double t = t0 + k / kCaptureRateHz;
            mg = signal.At(t, kCaptureStream + capture);
            mg.y += static_cast<int>(
                std::lround(100.0 * std::sin(2.0 * std::numbers::pi * drift * (k / kCaptureRateHz) +
                                             driftPhase)));
        }
        PutRecord(bytes, mg.x, mg.y, mg.z);
    }
    return bytes;
}

} // namespace quiver
