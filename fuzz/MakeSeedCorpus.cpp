// Writes the seed corpus of the fuzz targets into OUTDIR: small documents of
// every kind (Normal, Motion Detection with gaps and free-fall events,
// real-time, one spectral capture and two, one sample, events without
// samples) into OUTDIR/document, and the same documents behind a few zoom-drag
// corners into OUTDIR/graph. Everything is computed from the index alone, so
// every run writes the same bytes; scripts/fuzz.sh runs it before each fuzz run.
#include "document/DocumentFormat.h"
#include "document/MeasurementRecord.h"
#include "document/Readings.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

using quiver::MeasurementRecord;
using quiver::Sample;

namespace {

Sample At(std::int64_t i, double rateHz) {
    const double t = static_cast<double>(i) / rateHz;
    const double x = std::trunc(40 * std::sin(6.283185307179586 * 16 * t)) / 100;
    const double y = std::trunc(25 * std::sin(6.283185307179586 * 40 * t + 0.3)) / 100;
    const double z = 1.0 + static_cast<double>(i % 7) / 100;
    return {x, y, z, std::trunc(100 * std::sqrt(x * x + y * y + z * z)) / 100};
}

MeasurementRecord Record(std::uint16_t rateCode, int samples, double rateHz) {
    MeasurementRecord r;
    r.header.rateCode = rateCode;
    r.header.startYear = 2024;
    r.header.startMonth = 2;
    r.header.startDay = 29;
    r.header.startHour = 23;
    r.header.startMinute = 59;
    r.header.startSecond = 30;
    for (int i = 0; i < samples; ++i) {
        r.samples.push_back(At(i, rateHz));
    }
    return r;
}

QByteArray Bytes(MeasurementRecord r) {
    r.header.sampleCount = static_cast<std::uint32_t>(r.samples.size());
    r.header.freeFallCount = static_cast<std::uint16_t>(r.freeFallEvents.size());
    return quiver::WriteDocument(r, 1);
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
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
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("document")) || !out.mkpath(QStringLiteral("graph"))) {
        std::fprintf(stderr, "cannot create the corpus folders in %s\n", argv[1]);
        return 1;
    }

    std::vector<std::pair<const char*, QByteArray>> documents;
    documents.emplace_back("normal", Bytes(Record((50u << 2) | 0u, 300, 20.0)));

    MeasurementRecord motion = Record((2u << 2) | 1u, 200, 0.5);
    motion.header.recordFlags = 1;
    motion.header.thresholdX = 20;
    motion.header.thresholdZ = 30;
    std::int32_t position = 0;
    for (int i = 0; i < 200; ++i) {
        position += i % 37 == 36 ? 25 : 1;
        motion.samplePositions.push_back(position);
    }
    motion.freeFallEvents = {"29/02/24 23:59:41", "01/03/24 00:00:02"};
    documents.emplace_back("motion", Bytes(motion));

    MeasurementRecord live = Record(500, 100, 2.0);
    live.isRealTime = 1;
    documents.emplace_back("live", Bytes(live));
    documents.emplace_back("spectral", Bytes(Record(0, 256, 256.0)));
    documents.emplace_back("spectral-2", Bytes(Record(0, 512, 256.0)));
    // Two captures with their readings and their start times, 2.1 s apart.
    MeasurementRecord timed = Record(0, 0, 256.0);
    for (int i = 0; i < 512; ++i) {
        const quiver::Reading reading{static_cast<std::int16_t>(4 * ((i * 37) % 200 - 100)),
                                      static_cast<std::int16_t>(-4 * (i % 64)), 1000};
        timed.readings.push_back(reading);
        timed.samples.push_back(quiver::SampleOfReading(reading));
    }
    timed.captureStartsMs = {1'709'251'170'000, 1'709'251'172'100};
    documents.emplace_back("spectral-times", Bytes(timed));
    documents.emplace_back("one-sample", Bytes(Record((1u << 2) | 1u, 1, 1.0)));
    MeasurementRecord events = Record((1u << 2) | 0u, 0, 1.0);
    events.freeFallEvents = {"29/02/24 23:59:31"};
    documents.emplace_back("events-only", Bytes(events));

    // Zoom-drag corners: a box inside the plot, the same dragged backwards,
    // a click without a drag, and a drag out of the view.
    const std::uint16_t drags[][4] = {
        {140, 90, 300, 200}, {300, 200, 140, 90}, {200, 150, 200, 150}, {20, 20, 470, 380}};
    bool ok = true;
    for (const auto& [name, bytes] : documents) {
        ok &= Write(out.filePath(QStringLiteral("document/%1.Quiver").arg(name)), bytes);
        for (std::size_t d = 0; d < std::size(drags); ++d) {
            QByteArray input;
            for (const std::uint16_t v : drags[d]) {
                input.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
            }
            ok &=
                Write(out.filePath(QStringLiteral("graph/%1-%2").arg(name).arg(d)), input + bytes);
        }
    }
    return ok ? 0 : 1;
}
