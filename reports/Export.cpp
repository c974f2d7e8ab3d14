#include "reports/Export.h"

#include "base/AtomicFile.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/CaptureTimes.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quiver {

namespace {

// Standard gravity, m/s2 per g.
constexpr double kStandardGravity = 9.80665;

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
    return std::min<std::int64_t>(record.header.sampleCount,
                                  static_cast<std::int64_t>(record.samples.size()));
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
    // 256-per-second records: each capture's start in ms after `start`, which
    // is the first capture's whole second.
    bool captures = false;
    std::vector<std::int64_t> captureMs;
};

// The time and elapsed_s fields of sample `i` of a record of captures: its
// capture's start plus i / 256 s within the capture, elapsed from the first
// capture's start.
void AppendCaptureTime(const RowContext& c, IsoLocalTimes& times, std::int64_t i,
                       std::string& out) {
    const std::int64_t capture = i / kSamplesPerCapture;
    const std::int64_t within = i % kSamplesPerCapture;
    AppendInt(out, capture);
    out += ',';
    const auto k = static_cast<std::size_t>(capture);
    if (k >= c.captureMs.size()) {
        out += ',';
        return;
    }
    // Milliseconds cut toward zero, as the sample time labels cut them.
    times.AppendAfterMs(out, c.captureMs[k] + within * 1000 / kSamplesPerCapture);
    // In 1/256000 s, exact, then one rounding.
    const std::int64_t units =
        (c.captureMs[k] - c.captureMs[0]) * kSamplesPerCapture + within * 1000;
    AppendNumber(out, static_cast<double>(units) / (1000.0 * kSamplesPerCapture));
}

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
        AppendInt(out, i);
        out += ',';
        if (c.captures) {
            AppendCaptureTime(c, times, i, out);
        } else {
            const double elapsed = static_cast<double>(position) * c.interval;
            if (c.start) {
                times.Append(out, elapsed);
            }
            AppendNumber(out, elapsed);
        }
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
    RowContext c{record, 0.0, 1.0, false, false, std::nullopt, false, {}};
    c.interval = state.sampleInterval;
    c.factor = unit == ExportUnit::G ? 1.0 : kStandardGravity;
    c.motion = h.IsMotionDetection();
    c.readings = !record.readings.empty() && record.readings.size() >= count;
    c.start = MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour, h.startMinute,
                            h.startSecond);
    const CaptureTimes captureTimes = CaptureStartsOf(record);
    c.captures = h.IsSpectralCapture() && !c.motion;
    if (c.captures && !captureTimes.startsMs.empty()) {
        const std::int64_t first = captureTimes.startsMs.front();
        const std::int64_t second = first >= 0 ? first / 1000 : -((999 - first) / 1000);
        c.start = static_cast<std::time_t>(second);
        for (const std::int64_t ms : captureTimes.startsMs) {
            c.captureMs.push_back(ms - second * 1000);
        }
    }

    std::string out = "# units=";
    out += ExportUnitName(unit);
    out += c.readings ? " source=readings" : " source=hundredths";
    if (c.captures) {
        out += captureTimes.recorded ? " capture_times=recorded" : " capture_times=assumed_2s";
    }
    out += '\n';
    out += c.captures ? "index,capture,time,elapsed_s,x,y,z,vector_sum\n"
           : c.motion ? "index,time,elapsed_s,x,y,z,vector_sum,position\n"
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

bool WriteSpectrumCsv(const SpectrumColumns& table, const ExportWriter& write) {
    const bool reference = !table.reference[0].empty();
    std::string out = "# ";
    out += table.comment;
    out += reference ? "\nfrequency_hz,x,y,z,reference_x,reference_y,reference_z\n"
                     : "\nfrequency_hz,x,y,z\n";
    for (std::size_t k = 0; k < table.frequencyHz.size(); ++k) {
        AppendShortest(out, table.frequencyHz[k]);
        for (const std::vector<double>& axis : table.axes) {
            if (k < axis.size()) {
                AppendNumber(out, axis[k]);
            } else {
                out += ',';
            }
        }
        if (reference) {
            for (const std::vector<double>& axis : table.reference) {
                if (k < axis.size()) {
                    AppendNumber(out, axis[k]);
                } else {
                    out += ',';
                }
            }
        }
        out += '\n';
    }
    return write(out);
}

bool PictureSizeAllowed(QSize pixels, QString* error) {
    const std::int64_t w = pixels.width();
    const std::int64_t h = pixels.height();
    if (w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
        w * h <= kMaxPicturePixels) {
        return true;
    }
    if (error != nullptr) {
        *error = QStringLiteral("a %1x%2 picture is too large: at most %3 pixels a side and %4 "
                                "million pixels in all (the size times the scale)")
                     .arg(w)
                     .arg(h)
                     .arg(kMaxPictureSide)
                     .arg(kMaxPicturePixels / 1'000'000);
    }
    return false;
}

QString NotEnoughMemoryForPicture(QSize pixels) {
    return QStringLiteral("Not enough memory for a %1x%2 picture.")
        .arg(pixels.width())
        .arg(pixels.height());
}

QImage RenderGraphImage(IGraphDrawing& drawing, QSize size, int scale,
                        const PictureOptions& options) {
    QImage image;
    try {
        image = QImage(size * scale, QImage::Format_RGB32);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (image.isNull()) {
        return image; // not painted: a painter on a null image only warns
    }
    image.setDevicePixelRatio(scale);
    image.fill(Qt::black);
    QPainter p(&image);
    drawing.DrawGraph(p, size, options);
    p.end();
    return image;
}

QByteArray RenderGraphSvg(IGraphDrawing& drawing, QSize size, const PictureOptions& options) {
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
    drawing.DrawGraph(p, size, options);
    p.end();
    return bytes;
}

PictureResult ExportGraphSvg(IGraphDrawing& drawing, QSize size, const PictureOptions& options,
                             const QString& path, QString* error) {
    if (!PictureSizeAllowed(size, error)) {
        return PictureResult::TooLarge;
    }
    return WriteFileAtomically(path, RenderGraphSvg(drawing, size, options), error)
               ? PictureResult::Ok
               : PictureResult::Failed;
}

PictureResult ExportGraphPng(IGraphDrawing& drawing, QSize size, int scale,
                             const PictureOptions& options, const QString& path, QString* error) {
    if (!PictureSizeAllowed(size * scale, error)) {
        return PictureResult::TooLarge;
    }
    const QImage image = RenderGraphImage(drawing, size, scale, options);
    if (image.isNull()) {
        if (error != nullptr) {
            *error = NotEnoughMemoryForPicture(size * scale);
        }
        return PictureResult::Failed;
    }
    // Encoded straight into the temporary file, which replaces `path` when complete.
    return WriteFileAtomically(
               path, [&image](QIODevice& out) { return QImageWriter(&out, "PNG").write(image); },
               error)
               ? PictureResult::Ok
               : PictureResult::Failed;
}

} // namespace quiver
