#pragma once
// The spectrum plot of the Analysis window: level over frequency for a few
// curves, linear or logarithmic on either axis, with its grid, tick labels and
// a legend in the emptiest corner. What it draws comes from the pure builders
// of SpectrumAxes.h; the widget adds the user's hands on it:
//   - hover: the frequency of the nearest bin (and the bin width) and each
//     axis's level there;
//   - click places cursor A, Shift+click cursor B; Left/Right move A bin by bin
//     (with Shift, B); the readout gives both and their difference (Δf and the
//     level ratio in dB); harmonic marks at 2×, 3×, ... A up to Nyquist;
//   - P puts a marker on each axis's largest peak near the pointer;
//   - a dragged rectangle zooms, the wheel zooms about the pointer, the middle
//     button (or Ctrl with the left) pans, a double-click resets.
// Painted with QPainter in device-independent coordinates and cosmetic pens,
// so it stays sharp at any device pixel ratio.
#include "ui/analysis/SpectrumAxes.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace quiver {

class CSpectrumPlot : public QWidget {
    Q_OBJECT
public:
    explicit CSpectrumPlot(QWidget* parent = nullptr);

    // The first three curves are X, Y and Z (the readout reads them); others
    // (peak hold, a reference) are drawn too. `kind` decides the dB ratio.
    void SetData(std::vector<double> frequencyHz, std::vector<PlotCurve> curves,
                 const QString& levelLabel, SpectrumKind kind = SpectrumKind::Amplitude);
    void Clear();
    void SetLogFrequency(bool on);
    void SetLogLevel(bool on);
    void SetHarmonics(bool on);
    // Difference mode: levels are dB and may be negative; the level axis is linear.
    void SetDifference(bool on);

    void ResetZoom();
    bool zoomed() const { return frequencyZoom_.has_value() || levelZoom_.has_value(); }
    // The axes as drawn now (with the zoom).
    SpectrumAxes axes() const;
    // The plot area in widget coordinates.
    QRectF plotArea() const;
    // The widget point of `hz` and `level` (for tests that drive the mouse).
    QPointF PointOf(double hz, double level) const;

    const std::vector<PlotCurve>& curves() const { return curves_; }
    const std::vector<double>& frequencyHz() const { return frequencyHz_; }
    const SpectrumCursors& cursors() const { return cursors_; }
    void SetCursorA(std::optional<std::size_t> bin);
    void SetCursorB(std::optional<std::size_t> bin);
    std::optional<SpectrumCursorReadout> cursorReadout() const;
    std::vector<double> harmonics() const;
    bool harmonicsShown() const { return harmonics_; }
    std::optional<std::size_t> hoverBin() const { return hoverBin_; }
    const std::array<std::optional<std::size_t>, 3>& peakMarkers() const { return peakMarkers_; }
    // The hover readout ("16 Hz (bin 1 Hz): X 0.5 g, ..."), empty when not hovering.
    QString hoverText() const;
    // The cursor readout, empty when no cursor is placed.
    QString cursorText() const;
    // The corner the legend takes: 0 top right, 1 top left, 2 bottom right, 3 bottom left.
    int legendCorner() const;

    QSize sizeHint() const override { return {640, 300}; }

signals:
    void readoutChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Drag { None, Zoom, Pan };
    QRectF LegendRect(const QRectF& area, int corner) const;
    std::optional<std::size_t> BinAt(double x) const;
    QString Level(double v) const;

    std::vector<double> frequencyHz_;
    std::vector<PlotCurve> curves_;
    QString levelLabel_;
    SpectrumKind kind_ = SpectrumKind::Amplitude;
    bool logFrequency_ = false;
    bool logLevel_ = true;
    bool harmonics_ = false;
    bool difference_ = false;
    std::optional<AxisZoom> frequencyZoom_;
    std::optional<AxisZoom> levelZoom_;
    SpectrumCursors cursors_;
    std::optional<std::size_t> hoverBin_;
    QPointF pointer_;
    std::array<std::optional<std::size_t>, 3> peakMarkers_;
    Drag drag_ = Drag::None;
    QPointF dragFrom_;
    QPointF dragTo_;
    SpectrumAxes dragAxes_;
};

// The ticks of an axis from `low` to `high`: for a linear axis steps of 1, 2 or
// 5 times a power of ten (about `count` of them), for a logarithmic one the
// powers of ten inside the range (both ends when none is).
std::vector<double> PlotTicks(double low, double high, bool logarithmic, int count = 6);
// A tick value as short text ("0.5", "20", "1e-06").
QString PlotTickText(double value);

} // namespace quiver
