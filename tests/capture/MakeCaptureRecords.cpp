// Writes the generated records that capture-outputs.sh runs every output
// command over: a noisy record, a Motion Detection record with gaps, a spectral
// capture, a record of two captures, a live-style record and a full logger
// memory of 2,750,000 samples. Everything is computed from the index alone, so
// two runs write the same bytes.
#include "document/DocumentFormat.h"
#include "document/MeasurementRecord.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>

using quiver::MeasurementRecord;
using quiver::Sample;

namespace {

double Hundredths(double v) {
    return std::trunc(v * 100) / 100;
}

Sample WithSum(double x, double y, double z) {
    x = Hundredths(x);
    y = Hundredths(y);
    z = Hundredths(z);
    return {x, y, z, Hundredths(std::sqrt(x * x + y * y + z * z))};
}

Sample Noisy(std::int64_t i) {
    std::uint64_t s = static_cast<std::uint64_t>(i + 1) * 0x9E3779B97F4A7C15ull;
    auto next = [&s] {
        s ^= s >> 29;
        s *= 0xBF58476D1CE4E5B9ull;
        s ^= s >> 32;
        return static_cast<int>(s % 801) - 400;
    };
    const double x = next() / 100.0, y = next() / 100.0, z = next() / 100.0;
    return WithSum(x, y, z + 1.0);
}

Sample Tones(std::int64_t i, double rateHz) {
    const double t = static_cast<double>(i) / rateHz;
    const double pi2 = 6.283185307179586;
    return WithSum(0.4 * std::sin(pi2 * 16 * t), 0.25 * std::sin(pi2 * 40 * t + 0.3),
                   1.0 + 0.1 * std::sin(pi2 * 100 * t));
}

MeasurementRecord Base(std::uint16_t rateCode, std::uint8_t hour) {
    MeasurementRecord r;
    r.header.rateCode = rateCode;
    r.header.startYear = 2026;
    r.header.startMonth = 1;
    r.header.startDay = 15;
    r.header.startHour = hour;
    r.header.startMinute = 30;
    r.header.startSecond = 0;
    r.freeFallEvents = {"15/01/26 09:31:02", "15/01/26 09:45:10"};
    return r;
}

bool Write(const QString& dir, const char* name, MeasurementRecord r) {
    r.header.sampleCount = static_cast<std::uint32_t>(r.samples.size());
    r.header.freeFallCount = static_cast<std::uint16_t>(r.freeFallEvents.size());
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    const QByteArray bytes = quiver::WriteDocument(r, static_cast<std::int32_t>(r.samples.size()));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", name);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 1;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make the folder %s\n", argv[1]);
        return 1;
    }
    bool ok = true;

    MeasurementRecord noisy = Base((50u << 2) | 0u, 9); // 50 ms
    for (std::int64_t i = 0; i < 20000; ++i) {
        noisy.samples.push_back(Noisy(i));
    }
    ok &= Write(dir, "noisy.Quiver", noisy);

    MeasurementRecord motion = Base((2u << 2) | 1u, 10); // 2 s, Motion Detection
    motion.header.recordFlags = 1;
    motion.header.thresholdX = 20;
    motion.header.thresholdY = 20;
    motion.header.thresholdZ = 30;
    std::int32_t position = 0;
    for (std::int64_t i = 0; i < 900; ++i) {
        position += (i % 97 == 96) ? 40 : (i % 31 == 30 ? 7 : 1);
        motion.samples.push_back(Tones(i, 3.3));
        motion.samplePositions.push_back(position);
    }
    ok &= Write(dir, "motion-gaps.Quiver", motion);

    MeasurementRecord spectral = Base(0, 11);
    for (std::int64_t i = 0; i < 256; ++i) {
        spectral.samples.push_back(Tones(i, 256.0));
    }
    ok &= Write(dir, "spectral.Quiver", spectral);

    MeasurementRecord bursts = Base(0, 11);
    for (std::int64_t i = 0; i < 512; ++i) {
        bursts.samples.push_back(i < 256 ? Tones(i, 256.0) : Noisy(i));
    }
    ok &= Write(dir, "spectral-2.Quiver", bursts);

    MeasurementRecord live = Base(500, 12); // a live reading at 500 ms
    live.isRealTime = 1;
    live.freeFallEvents.clear();
    for (std::int64_t i = 0; i < 300; ++i) {
        live.samples.push_back(Tones(i, 2.0));
    }
    ok &= Write(dir, "live.Quiver", live);

    MeasurementRecord one = Base((1u << 2) | 1u, 13);
    one.samples.push_back(WithSum(0.12, -0.5, 0.98));
    ok &= Write(dir, "one-sample.Quiver", one);

    MeasurementRecord full = Base((1u << 2) | 0u, 8); // 1 ms
    full.samples.reserve(2750000);
    for (std::int64_t i = 0; i < 2750000; ++i) {
        full.samples.push_back((i / 100000) % 2 ? Noisy(i) : Tones(i, 1000.0));
    }
    ok &= Write(dir, "full-2750000.Quiver", full);
    return ok ? 0 : 1;
}
