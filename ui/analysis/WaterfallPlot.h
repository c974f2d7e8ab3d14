#pragma once
// The waterfall of the captures of a spectral reading: one row per capture,
// placed on a time axis by the capture's start (the newest at the top), one
// cell per frequency bin coloured by its level on a logarithmic scale whose
// bar is drawn on the right. A row reaches to the next capture (at most
// kMaxRowSeconds), so a pause in the reading stays blank. The colour range is
// automatic (four decades below the top level) unless set. Like the spectrum,
// a dragged rectangle zooms, the wheel zooms about the pointer, the middle
// button (or Ctrl with the left) pans, a double-click resets; hovering reads
// the time, the frequency and the level. Cells are filled rectangles in
// device-independent coordinates, so the plot stays sharp at any pixel ratio.
#include "ui/analysis/SpectrumAxes.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace quiver {

struct WaterfallRow {
    double seconds = 0.0; // the capture's start, from the first capture kept
    std::vector<double> levels;
};

// The colour range of the waterfall, in levels (not decades).
struct ColourRange {
    double low = 0.0;
    double high = 0.0;
};

// Shown in the plot while it has no captures.
inline const QString kNoCapturesText = QStringLiteral(
    "No captures: the waterfall stacks the spectra of the 256 Hz captures of a repeated "
    "spectral reading or of a document of captures, one row a capture, the newest at the top.");

class CWaterfallPlot : public QWidget {
    Q_OBJECT
public:
    // The longest a row reaches when the next capture is later.
    static constexpr double kMaxRowSeconds = 2.0;

    explicit CWaterfallPlot(QWidget* parent = nullptr);

    // `rows` oldest first, each one level per bin of `frequencyHz`.
    void SetData(std::vector<double> frequencyHz, std::vector<WaterfallRow> rows,
                 const QString& levelLabel);
    void SetLogFrequency(bool on);
    // A fixed colour range; none for the automatic one.
    void SetColourRange(std::optional<ColourRange> range);
    // The range the colours span now (automatic or set).
    ColourRange colourRange() const;
    void ResetZoom();
    bool zoomed() const { return frequencyZoom_.has_value() || timeZoom_.has_value(); }

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<WaterfallRow>& rows() const { return rows_; }
    // The axes as drawn: frequency across, time (seconds) up.
    PlotAxis frequencyAxis() const;
    PlotAxis timeAxis() const;
    QRectF plotArea() const;
    QPointF PointOf(double hz, double seconds) const;
    // The labels of the time axis as drawn.
    std::vector<QString> timeLabels() const;
    // "12 s, 32 Hz: 0.4 g (peak)"; empty when not over a painted cell.
    QString hoverText() const { return hover_; }
    // The row painted at `seconds`, if any.
    std::optional<std::size_t> RowAt(double seconds) const;
    QSize sizeHint() const override { return {640, 240}; }

signals:
    void readoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double RowEnd(std::size_t r) const;
    void UpdateHover(const QPointF& at);

    std::vector<double> frequencyHz_;
    std::vector<WaterfallRow> rows_;
    QString levelLabel_;
    bool logFrequency_ = false;
    std::optional<ColourRange> colours_;
    std::optional<AxisZoom> frequencyZoom_;
    std::optional<AxisZoom> timeZoom_;
    QString hover_;
    bool dragging_ = false;
    bool panning_ = false;
    QPointF dragFrom_;
    QPointF dragTo_;
    PlotAxis dragFrequency_;
    PlotAxis dragTime_;
};

// The colour of a level at `fraction` (0 lowest, 1 highest) of the scale: dark
// blue through cyan, green and yellow to red.
QColor WaterfallColor(double fraction);

} // namespace quiver
