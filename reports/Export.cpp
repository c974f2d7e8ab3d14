#include "reports/Export.h"

#include "base/AtomicFile.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quiver {

namespace {

// Standard gravity, m/s2 per g.
constexpr double kStandardGravity = 9.80665;

void AppendComment(std::string& out, ExportUnit unit, bool readings) {
    out += "# units=";
    out += ExportUnitName(unit);
    out += readings ? " source=readings\n" : " source=hundredths\n";
}

void AppendNumber(std::string& out, double v) {
    out += ',';
    AppendShortest(out, v);
}

} // namespace

bool ParseExportUnit(std::string_view text, ExportUnit& unit) {
    if (text == "g") {
        unit = ExportUnit::G;
        return true;
    }
    if (text == "m/s2") {
        unit = ExportUnit::MetersPerSecond2;
        return true;
    }
    return false;
}

ExportWriter DeviceWriter(QIODevice& out) {
    return [&out](std::string_view piece) {
        return out.write(piece.data(), static_cast<qint64>(piece.size())) ==
               static_cast<qint64>(piece.size());
    };
}

const char* ExportUnitName(ExportUnit unit) {
    return unit == ExportUnit::G ? "g" : "m/s2";
}

std::int64_t ExportableSampleCount(const MeasurementRecord& record) {
    std::int64_t n = record.header.sampleCount;
    if (record.header.IsSpectralCapture()) {
        n /= 2;
    }
    return std::min<std::int64_t>(n, static_cast<std::int64_t>(record.samples.size()));
}

namespace {

// What every row of a samples table needs.
struct RowContext {
    const MeasurementRecord& record;
    double interval = 0.0;
    double factor = 1.0;
    bool motion = false;
    bool readings = false;
    std::optional<std::time_t> start;
};

// The rows `from` to `to` (inclusive) appended to `out`, with a time cache of
// their own so that runs can be formatted side by side.
void AppendSampleRows(const RowContext& c, std::int64_t from, std::int64_t to, std::string& out) {
    const MeasurementRecord& record = c.record;
    IsoLocalTimes times(c.start.value_or(0));
    for (std::int64_t i = from; i <= to; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::int64_t position = i;
        if (c.motion) {
            position = k < record.samplePositions.size() ? record.samplePositions[k] : 0;
        }
        const double elapsed = static_cast<double>(position) * c.interval;
        AppendInt(out, i);
        out += ',';
        if (c.start) {
            times.Append(out, elapsed);
        }
        AppendNumber(out, elapsed);
        if (c.readings) {
            const Reading& r = record.readings[k];
            const double x = r.x / 1000.0 * c.factor;
            const double y = r.y / 1000.0 * c.factor;
            const double z = r.z / 1000.0 * c.factor;
            AppendNumber(out, x);
            AppendNumber(out, y);
            AppendNumber(out, z);
            AppendNumber(out, std::sqrt(x * x + y * y + z * z));
        } else {
            const Sample& s = record.samples[k];
            AppendNumber(out, s.x * c.factor);
            AppendNumber(out, s.y * c.factor);
            AppendNumber(out, s.z * c.factor);
            AppendNumber(out, s.vectorSum * c.factor);
        }
        if (c.motion) {
            out += ',';
            AppendInt(out, position);
        }
        out += '\n';
    }
}

// Rows one thread formats at a time, and the most threads used.
constexpr std::int64_t kRunRows = 4096;
constexpr unsigned kMaxThreads = 8;

} // namespace

bool WriteSamplesCsv(const MeasurementRecord& record, const DisplayState& state, ExportUnit unit,
                     std::int64_t from, std::int64_t to, const ExportWriter& write) {
    const MeasurementHeader& h = record.header;
    const std::size_t count = record.samples.size();
    RowContext c{record, 0.0, 1.0, false, false, std::nullopt};
    c.interval = state.sampleInterval;
    c.factor = unit == ExportUnit::G ? 1.0 : kStandardGravity;
    c.motion = h.IsMotionDetection();
    c.readings = !record.readings.empty() && record.readings.size() >= count;
    c.start = MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour, h.startMinute,
                            h.startSecond);

    std::string out;
    AppendComment(out, unit, c.readings);
    out += c.motion ? "index,time,elapsed_s,x,y,z,vector_sum,position\n"
                    : "index,time,elapsed_s,x,y,z,vector_sum\n";
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(count) - 1);
    if (!write(out)) {
        return false;
    }
    // Runs of rows are formatted by a few threads at once and handed on in
    // their order; while one batch of runs is written, the next is formatted,
    // so that two batches at most are held at any time.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    struct Batch {
        std::vector<std::string> parts;
        std::vector<std::exception_ptr> failures;
        std::vector<std::int64_t> starts, ends;
        std::vector<std::thread> helpers;
        std::size_t used = 0;
    };
    Batch batches[2];
    for (Batch& batch : batches) {
        batch.parts.resize(threads);
        batch.failures.resize(threads);
        batch.starts.resize(threads);
        batch.ends.resize(threads);
    }
    const auto work = [&c](Batch& batch, std::size_t k) {
        try {
            batch.parts[k].clear();
            AppendSampleRows(c, batch.starts[k], batch.ends[k], batch.parts[k]);
        } catch (...) {
            batch.failures[k] = std::current_exception();
        }
    };
    std::int64_t next = from;
    // Starts formatting the next runs on helper threads; false when there are none.
    const auto begin = [&](Batch& batch) {
        batch.used = 0;
        for (; batch.used < threads && next <= to; ++batch.used) {
            batch.starts[batch.used] = next;
            batch.ends[batch.used] = std::min(to, next + kRunRows - 1);
            next = batch.ends[batch.used] + 1;
        }
        batch.helpers.clear();
        for (std::size_t k = 0; k < batch.used; ++k) {
            try {
                batch.helpers.emplace_back(work, std::ref(batch), k);
            } catch (const std::system_error&) {
                work(batch, k); // no thread to be had: formatted here
            }
        }
        return batch.used > 0;
    };
    const auto finish = [](Batch& batch) {
        for (std::thread& helper : batch.helpers) {
            helper.join();
        }
        batch.helpers.clear();
    };
    bool ok = true;
    int current = 0;
    bool pending = begin(batches[current]);
    while (pending) {
        Batch& batch = batches[current];
        finish(batch);
        pending = ok && begin(batches[1 - current]);
        for (std::size_t k = 0; ok && k < batch.used; ++k) {
            if (batch.failures[k]) {
                finish(batches[1 - current]);
                std::rethrow_exception(batch.failures[k]);
            }
            ok = write(batch.parts[k]);
        }
        if (!ok) {
            finish(batches[1 - current]);
            return false;
        }
        current = 1 - current;
    }
    return true;
}

bool WriteSpectrumCsv(const DisplayState& state, ExportUnit unit, const ExportWriter& write) {
    const double factor = unit == ExportUnit::G ? 1.0 : kStandardGravity;
    std::string out;
    AppendComment(out, unit, false);
    out += "frequency_hz,x,y,z\n";
    const double perBin = state.fftLength > 0 ? 256.0 / state.fftLength : 1.0;
    for (std::size_t k = 0; k < state.spectrum.size(); ++k) {
        AppendShortest(out, static_cast<double>(k) * perBin);
        for (int ch = 0; ch < 3; ++ch) {
            AppendNumber(out, state.spectrum[k][static_cast<std::size_t>(ch)] * factor);
        }
        out += '\n';
    }
    return write(out);
}

QImage RenderGraphImage(IGraphDrawing& drawing, QSize size, int scale) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter p(&image);
    drawing.DrawGraph(p, size);
    p.end();
    return image;
}

QByteArray RenderGraphSvg(IGraphDrawing& drawing, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setResolution(96);
    svg.setTitle(QStringLiteral("Quiverscope Recorder graph"));
    QPainter p(&svg);
    p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    drawing.DrawGraph(p, size);
    p.end();
    return bytes;
}

bool ExportGraphSvg(IGraphDrawing& drawing, QSize size, const QString& path, QString* error) {
    return WriteFileAtomically(path, RenderGraphSvg(drawing, size), error);
}

bool ExportGraphPng(IGraphDrawing& drawing, QSize size, int scale, const QString& path,
                    QString* error) {
    const QImage image = RenderGraphImage(drawing, size, scale);
    // Encoded straight into the temporary file, which replaces `path` when complete.
    return WriteFileAtomically(
        path, [&image](QIODevice& out) { return QImageWriter(&out, "PNG").write(image); }, error);
}

} // namespace quiver
