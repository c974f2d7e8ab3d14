#include "reports/Export.h"

#include "base/AtomicFile.h"
#include "base/MachineText.h"
#include "base/NumberFormat.h"
#include "base/Processors.h"
#include "base/TimeFormat.h"
#include "document/CaptureTimes.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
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
constexpr std::int64_t kRunRows = 8192;
constexpr unsigned kMaxThreads = 8;

// Formats the rows `from` to `to` (from <= to) in runs of kRunRows with
// format(first, last, text) and hands the runs to `write` in their order.
// With several processors, up to kMaxThreads threads (the caller's among them)
// each take every threads-th run: a thread formats its run into a buffer of
// its own, waits for the run's turn, writes it itself and passes the turn on.
// So a run is formatted once and written by the thread whose cache holds it,
// no thread spins, and `threads` buffers are held at any time. `write` is
// called by one thread at a time, in the order of the rows.
template <typename Format>
bool WriteRowsInOrder(std::int64_t from, std::int64_t to, const ExportWriter& write,
                      const Format& format) {
    const std::int64_t runs = (to - from) / kRunRows + 1;
    const auto threads = static_cast<unsigned>(
        std::min<std::int64_t>(runs, std::min(UsableProcessors(), kMaxThreads)));
    const auto runFirst = [from](std::int64_t run) { return from + run * kRunRows; };
    const auto runLast = [&](std::int64_t run) {
        return std::min(to, runFirst(run) + kRunRows - 1);
    };
    if (threads <= 1) {
        std::string text;
        for (std::int64_t run = 0; run < runs; ++run) {
            text.clear();
            format(runFirst(run), runLast(run), text);
            if (!write(text)) {
                return false;
            }
        }
        return true;
    }
    std::mutex mutex;
    std::vector<std::condition_variable> turnOf(threads);
    std::int64_t turn = 0; // the run to be written next
    bool stopped = false;  // a write failed or a thread threw
    bool ok = true;
    std::exception_ptr failure;
    // Ends the work of every thread; with the mutex held.
    const auto stop = [&] {
        stopped = true;
        for (std::condition_variable& v : turnOf) {
            v.notify_all();
        }
    };
    const auto worker = [&](unsigned k) {
        std::string text;
        for (std::int64_t run = k; run < runs; run += threads) {
            try {
                text.clear();
                format(runFirst(run), runLast(run), text);
                std::unique_lock lock(mutex);
                turnOf[k].wait(lock, [&] { return stopped || turn == run; });
                if (stopped) {
                    return;
                }
                lock.unlock();
                // Only this thread may write now: the others wait for their turn.
                const bool written = write(text);
                lock.lock();
                if (!written) {
                    ok = false;
                    stop();
                    return;
                }
                turn = run + 1;
                turnOf[static_cast<std::size_t>(turn % threads)].notify_one();
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
                stop();
                return;
            }
        }
    };
    std::vector<std::thread> helpers;
    unsigned started = 1;
    for (; started < threads; ++started) {
        try {
            helpers.emplace_back(worker, started);
        } catch (const std::system_error&) {
            break; // no more threads to be had
        }
    }
    if (started < threads) {
        // Fewer threads than the runs were dealt to: stop those started and
        // write everything here, in order.
        {
            const std::lock_guard lock(mutex);
            stop();
        }
        for (std::thread& helper : helpers) {
            helper.join();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        std::string text;
        for (std::int64_t run = 0; run < runs; ++run) {
            text.clear();
            format(runFirst(run), runLast(run), text);
            if (!write(text)) {
                return false;
            }
        }
        return true;
    }
    worker(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return ok;
}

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
    if (from > to) {
        return true;
    }
    return WriteRowsInOrder(from, to, write,
                            [&c](std::int64_t first, std::int64_t last, std::string& into) {
                                AppendSampleRows(c, first, last, into);
                            });
}

bool WriteSpectrumCsv(const SpectrumColumns& table, const ExportWriter& write) {
    const bool peakHold = !table.peakHold[0].empty();
    const bool reference = !table.reference[0].empty();
    std::string out = "# ";
    out += table.comment;
    out += "\nfrequency_hz,x,y,z";
    if (peakHold) {
        out += ",peak_hold_x,peak_hold_y,peak_hold_z";
    }
    if (reference) {
        out += ",reference_x,reference_y,reference_z";
    }
    out += '\n';
    const auto cells = [&out](const std::array<std::vector<double>, 3>& axes, std::size_t k) {
        for (const std::vector<double>& axis : axes) {
            if (k < axis.size()) {
                AppendNumber(out, axis[k]);
            } else {
                out += ',';
            }
        }
    };
    for (std::size_t k = 0; k < table.frequencyHz.size(); ++k) {
        AppendShortest(out, table.frequencyHz[k]);
        cells(table.axes, k);
        if (peakHold) {
            cells(table.peakHold, k);
        }
        if (reference) {
            cells(table.reference, k);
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
