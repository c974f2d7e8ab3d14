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

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QPainter;

namespace quiver {

enum class ExportUnit { G, MetersPerSecond2 };

// "g" or "m/s2"; false for any other text.
bool ParseExportUnit(std::string_view text, ExportUnit& unit);
const char* ExportUnitName(ExportUnit unit);

// The samples a table has: every sample of the record.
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
// instant after the start in ISO 8601. Records of 256-sample captures at
// 256 Hz have a capture column instead:
//   index,capture,time,elapsed_s,x,y,z,vector_sum
// where a row's time is its capture's start plus i / 256 s (i counted within
// the capture) and elapsed_s counts from the first capture's start; the first
// line then says whether the capture times are the record's own
// ("capture_times=recorded") or 2 s steps from the header's start
// ("capture_times=assumed_2s"). With the logger's full-resolution readings the
// axes are those readings in the unit and the vector sum is computed from
// them; else the values of the samples.
bool WriteSamplesCsv(const MeasurementRecord& record, const DisplayState& state, ExportUnit unit,
                     std::int64_t from, std::int64_t to, const ExportWriter& write);

// A spectrum as a table: the first line's comment (without "# "), then
// frequency_hz,x,y,z, one row per frequency.
struct SpectrumColumns {
    std::string comment;
    std::vector<double> frequencyHz;
    std::array<std::vector<double>, 3> axes;
    // The per-bin maxima over captures (the Analysis window's peak hold),
    // written as peak_hold_x, peak_hold_y, peak_hold_z after the axes; empty
    // for none.
    std::array<std::vector<double>, 3> peakHold;
    // A second document's spectrum on the same bins (the Analysis window's
    // reference), written as reference_x, reference_y, reference_z after the
    // axes (and the peak hold); empty for none.
    std::array<std::vector<double>, 3> reference;
};
bool WriteSpectrumCsv(const SpectrumColumns& table, const ExportWriter& write);

// How a picture of the graph is drawn: always without the pointer's readout,
// with a legend of the channels' colours; the white band above the plot (the
// printed page's) only when asked.
struct PictureOptions {
    bool whiteBand = false;
};

// The largest picture, in pixels after the scale: a side, and in all.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// Whether a picture of `pixels` is within the limits; else false with a
// sentence in `error`.
bool PictureSizeAllowed(QSize pixels, QString* error);

enum class PictureResult {
    Ok,
    TooLarge, // beyond the limits (a usage error)
    Failed,   // not enough memory, or the file could not be written
};

// Whoever can draw the graph (the view) draws it through any painter over a
// client area of `size` logical pixels.
class IGraphDrawing {
public:
    virtual ~IGraphDrawing() = default;
    virtual void DrawGraph(QPainter& painter, QSize size, const PictureOptions& options) = 0;
};

// The graph as SVG vectors, `size` the picture's size in pixels; written
// atomically. Else a sentence in `error`.
PictureResult ExportGraphSvg(IGraphDrawing& drawing, QSize size, const PictureOptions& options,
                             const QString& path, QString* error);

// The graph as PNG, `size` logical pixels at a device pixel ratio of `scale`
// (the picture is size x scale pixels); written atomically. A picture the
// memory cannot hold is "Not enough memory for a WxH picture.".
PictureResult ExportGraphPng(IGraphDrawing& drawing, QSize size, int scale,
                             const PictureOptions& options, const QString& path, QString* error);

// The same graph as an image in memory (the PNG's pixels); a null image when
// the memory cannot hold it.
QImage RenderGraphImage(IGraphDrawing& drawing, QSize size, int scale,
                        const PictureOptions& options = {});

// The SVG document's bytes.
QByteArray RenderGraphSvg(IGraphDrawing& drawing, QSize size, const PictureOptions& options = {});

// The sentence for a picture the memory cannot hold.
QString NotEnoughMemoryForPicture(QSize pixels);

} // namespace quiver
