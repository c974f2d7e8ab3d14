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
#include <string>

namespace quiver {

namespace {

// Standard gravity, m/s2 per g.
constexpr double kStandardGravity = 9.80665;
// The text is handed on in pieces of about this size.
constexpr std::size_t kPiece = 64 * 1024;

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

bool WriteSamplesCsv(const MeasurementRecord& record, const DisplayState& state, ExportUnit unit,
                     std::int64_t from, std::int64_t to, const ExportWriter& write) {
    const MeasurementHeader& h = record.header;
    const bool motion = h.IsMotionDetection();
    const std::size_t count = record.samples.size();
    const bool readings = !record.readings.empty() && record.readings.size() >= count;
    const double factor = unit == ExportUnit::G ? 1.0 : kStandardGravity;
    const auto start = MakeLocalTime(h.startYear, h.startMonth, h.startDay, h.startHour,
                                     h.startMinute, h.startSecond);
    IsoLocalTimes times(start.value_or(0));

    std::string out;
    out.reserve(kPiece + 256);
    AppendComment(out, unit, readings);
    out += motion ? "index,time,elapsed_s,x,y,z,vector_sum,position\n"
                  : "index,time,elapsed_s,x,y,z,vector_sum\n";
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(count) - 1);
    for (std::int64_t i = from; i <= to; ++i) {
        const auto k = static_cast<std::size_t>(i);
        std::int64_t position = i;
        if (motion) {
            position = k < record.samplePositions.size() ? record.samplePositions[k] : 0;
        }
        const double elapsed = static_cast<double>(position) * state.sampleInterval;
        AppendInt(out, i);
        out += ',';
        if (start) {
            times.Append(out, elapsed);
        }
        AppendNumber(out, elapsed);
        if (readings) {
            const Reading& r = record.readings[k];
            const double x = r.x / 1000.0 * factor;
            const double y = r.y / 1000.0 * factor;
            const double z = r.z / 1000.0 * factor;
            AppendNumber(out, x);
            AppendNumber(out, y);
            AppendNumber(out, z);
            AppendNumber(out, std::sqrt(x * x + y * y + z * z));
        } else {
            const Sample& s = record.samples[k];
            AppendNumber(out, s.x * factor);
            AppendNumber(out, s.y * factor);
            AppendNumber(out, s.z * factor);
            AppendNumber(out, s.vectorSum * factor);
        }
        if (motion) {
            out += ',';
            AppendInt(out, position);
        }
        out += '\n';
        if (out.size() >= kPiece) {
            if (!write(out)) {
                return false;
            }
            out.clear();
        }
    }
    return write(out);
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
