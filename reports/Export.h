#pragma once
// Exports of a measurement for other programs: the samples and the spectrum as
// CSV, the graph as SVG and PNG. The CSV texts do not depend on the locale:
// comma separated, '.' as the decimal point, LF line ends, UTF-8 without a
// byte order mark, quoted as RFC 4180 quotes. The first line is a comment
// ("# units=g source=hundredths") that CSV readers skip as a comment line.
// The tables are written in pieces, never built whole.
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class QIODevice;
class QPainter;

namespace quiver {

enum class ExportUnit { G, MetersPerSecond2 };

// "g" or "m/s2"; false for any other text.
bool ParseExportUnit(std::string_view text, ExportUnit& unit);
const char* ExportUnitName(ExportUnit unit);

// The samples a table has: those the time graph shows (the first half of a
// spectral capture, whose second half only feeds the spectrum).
std::int64_t ExportableSampleCount(const MeasurementRecord& record);

// Receives the text piece by piece; false when a piece could not be written,
// which ends the export.
using ExportWriter = std::function<bool(std::string_view)>;

// The pieces into an open device (the atomic file's temporary file); false
// once a write falls short.
ExportWriter DeviceWriter(QIODevice& out);

// The samples from index `from` to `to` (0-based, inclusive, within
// ExportableSampleCount) as CSV:
//   index,time,elapsed_s,x,y,z,vector_sum[,position]
// with the position column for Motion Detection records. elapsed_s is the
// position (Motion Detection) or the index times the interval, time that
// instant after the start in ISO 8601. With the logger's full-resolution
// readings the axes are those readings in the unit and the vector sum is
// computed from them; else the values of the samples.
bool WriteSamplesCsv(const MeasurementRecord& record, const DisplayState& state, ExportUnit unit,
                     std::int64_t from, std::int64_t to, const ExportWriter& write);

// The spectrum the frequency graph shows: frequency_hz,x,y,z, one row per bin
// (bin k of the 256-point transform of 256 samples per second is k Hz).
bool WriteSpectrumCsv(const DisplayState& state, ExportUnit unit, const ExportWriter& write);

// Whoever can draw the graph (the view) draws it through any painter over a
// client area of `size` logical pixels.
class IGraphDrawing {
public:
    virtual ~IGraphDrawing() = default;
    virtual void DrawGraph(QPainter& painter, QSize size) = 0;
};

// The graph as SVG vectors, `size` the picture's size in pixels; written
// atomically. False with a sentence in `error`.
bool ExportGraphSvg(IGraphDrawing& drawing, QSize size, const QString& path, QString* error);

// The graph as PNG, `size` logical pixels at a device pixel ratio of `scale`
// (the picture is size x scale pixels); written atomically.
bool ExportGraphPng(IGraphDrawing& drawing, QSize size, int scale, const QString& path,
                    QString* error);

// The same graph as an image in memory (the PNG's pixels).
QImage RenderGraphImage(IGraphDrawing& drawing, QSize size, int scale);

// The SVG document's bytes.
QByteArray RenderGraphSvg(IGraphDrawing& drawing, QSize size);

} // namespace quiver
