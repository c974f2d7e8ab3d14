#pragma once
// The graph view without a widget: its state (graph/GraphState.h), the layout
// computation, zoom and scroll state and arithmetic, the cursor readout and the
// live append. Each paint first prepares a frame at the paint's size (every
// state change of the paint and every text it shows, graph/GraphFrame.h), then
// CGraphPainter draws it (graph/GraphPainter.h). CQMView forwards its events
// here and shows the image; the command-line tool and the tests drive it
// directly.
#include "base/Colors.h"
#include "base/Settings.h"
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"
#include "graph/GraphFrame.h"
#include "graph/GraphLayout.h"
#include "graph/GraphState.h"
#include "graph/PixelTables.h"
#include "graph/ScrollSteps.h"
#include "graph/SummaryStrip.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quiver {

// The view's timers.
enum class GraphTimer {
    CursorWatch,    // removes the cursor line once the pointer has left the plot band
    ResizeRepaint,  // repaints the plot after a resize
    DragWatch,      // cancels a zoom drag that leaves the plot region
    FirstZoomReset, // the zoom reset after the first paint that shows a measurement
};
constexpr int kGraphTimerCount = 4;

// How long each of them runs before it fires.
constexpr int TimerIntervalMs(GraphTimer timer) {
    switch (timer) {
    case GraphTimer::CursorWatch:
        return 100;
    case GraphTimer::ResizeRepaint:
        return 50;
    case GraphTimer::DragWatch:
        return 10;
    case GraphTimer::FirstZoomReset:
        return 100;
    }
    return 0;
}

// What the widget must do after a model operation.
struct PaintResult;

class IGraphHost {
public:
    virtual ~IGraphHost() = default;
    // `rect` needs a repaint; `rerender`: the image must be painted again first
    // (else the image already holds the change).
    virtual void Invalidate(const QRect& rect, bool rerender) = 0;
    // Starts (or restarts) `timer` with its interval.
    virtual void StartTimer(GraphTimer timer) = 0;
    virtual void StopTimer(GraphTimer timer) = 0;
};

// The button-face colour of the standard light palette.
constexpr QRgb kButtonFace = qRgb(239, 239, 239);

class CGraphModel {
public:
    // Reads and writes the colours, view options and configured vertical range
    // of `settings` (the paint turns "Mark Points" on there); `settings` must
    // outlive the model.
    CGraphModel(const MeasurementRecord& record, const DisplayState& display, Settings& settings);
    // With default settings of the model's own.
    CGraphModel(const MeasurementRecord& record, const DisplayState& display);

    // Replaces the pixel tables (the tests install a full-table reference).
    void SetTables(std::unique_ptr<IPixelTables> tables);
    IPixelTables& tables() { return *tables_; }
    void SetHost(IGraphHost* host) { host_ = host; }

    // A new record or a new graph type: re-attaches the tables and the index.
    void OnNewRecord();
    // The record grew in place.
    void OnRecordGrew();

    GraphState& state() { return st_; }
    const GraphState& state() const { return st_; }
    const GraphLayout& layout() const { return st_.layout; }
    // What the last paint drew (its labels and ticks); its tables pointer is
    // valid until SetTables.
    const GraphFrame& lastFrame() const { return frame_; }
    const ColorSettings& colors() const { return colors_; }
    void SetColors(const ColorSettings& c) { colors_ = c; }
    const ViewOptions& viewOptions() const { return options_; }
    void SetViewOptions(const ViewOptions& o) { options_ = o; }
    void SetButtonFace(QRgb c) { buttonFace_ = c; }
    QRgb buttonFace() const { return buttonFace_; }

    // The buffer every paint draws into and the live append and readout draw on.
    QImage& buffer() { return buffer_; }

    // The paint sequence: the whole client area (the image's size) into `img`:
    // PrepareFrame at that size, the painter, then what the drawing changed.
    void Paint(QImage& img, bool forPrinter);
    // The same through any painter over a client area of `size` logical
    // pixels (an SVG generator, an image at a pixel ratio).
    void Paint(QPainter& p, QSize size, bool forPrinter, const PictureStyle& picture = {});
    // The samples the plot draws at a client area of `size`, laid out as a
    // paint of that size lays them out (VisibleSamplesOf its frame).
    std::optional<VisibleSamples> VisibleSamplesAt(QSize size);
    // The layout computation.
    void LayoutPoints();
    void ResetZoom();
    void InvalidateGraph();
    void AppendLivePoint();
    void StartLiveWindow();

    // Mouse, in client pixels.
    void MousePress(int x, int y);
    void MouseMove(int x, int y);
    void MouseRelease(int x, int y);
    // The cursor and drag watches read the pointer position.
    void OnCursorTimer(QPoint pointer);
    void OnDragTimer(QPoint pointer, QSize client);

    void HScroll(ScrollAction action, int thumbPos, int pointerX);
    void VScroll(ScrollAction action, int thumbPos);
    int vScrollPos() const {
        const std::int64_t q =
            std::int64_t{st_.scroll.verticalRange} - st_.scroll.verticalMiddle - VOffset() + 1;
        return static_cast<int>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
    }

    // The vertical range in use changed (the document's range commands): the
    // whole client area is painted again.
    void RangeChanged();
    // The configured vertical range of the settings.
    double configuredLow() const { return settings_.axisLow; }
    double configuredHigh() const { return settings_.axisHigh; }

    // The summary strip above the graph; the view changes it, the layout reads
    // its height.
    SummaryStrip& strip() { return strip_; }
    const SummaryStrip& strip() const { return strip_; }

    // Readout point under client x (0-based).
    int ReadoutPoint(int x) const;
    // Fills the readout lines for point p; false outside the record.
    bool FormatReadout(int p);
    // The readout band empty: a new record or another graph type.
    void ClearReadout();
    // The readout of the same point from the record now shown (a spectral
    // cycle's new capture); cleared when that point is no longer there.
    void RefreshReadout();

    // Tick spacing in points for a step and plot width.
    static int TickSpacing(double xStep, int width);
    // Live window growth from `size` over a plot `width` pixels wide.
    static int GrownWindow(int size, int width);
    // The label text of a position value of a Motion Detection record.
    std::string PositionLabel(std::int64_t position) const;

    // The x of relative point i for a piece (bucket: the distance of the
    // first two points as step).
    int PointX(int i, bool bucket) const { return Mapping().PointX(i, bucket); }

private:
    CGraphModel(const MeasurementRecord& record, const DisplayState& display,
                std::unique_ptr<Settings> own);

    int Slot() const { return st_.zoom.zoomed ? 1 : 0; }
    int VOffset() const { return st_.scroll.verticalOffset[st_.zoom.zoomed ? 1 : 0]; }
    const PlotRect& plot() const { return st_.layout.plot; }
    bool Motion() const { return display_.header.IsMotionDetection() && !display_.frequencyView; }
    std::int64_t PointIndex(int relative) const { return display_.firstIndex + relative - 2; }
    std::int64_t Position(std::int64_t i) const;
    double ValueOf(std::int64_t i, int ch) const;
    MotionReference Reference(std::int64_t index) const;
    double DisplayedX(std::int64_t i) const;
    void ComputeZoomCorners(double& A, double& D) const;
    void ZoomAndScroll();
    void VisiblePoints();
    // The state changes of a paint and everything it draws, into frame_.
    void PrepareFrame(QSize size, bool forPrinter);
    // Takes in what a paint changed besides the image.
    void Painted(const PaintResult& drawn);
    // What drawing the points needs, from the state as it is now.
    PointMapping Mapping() const;
    void PrepareData(GraphFrame& f) const;
    void PrepareTicks(AxisTicks& t, const PointMapping& m) const;
    ReadoutBand Readout() const;
    void InvalidateFrame();

    const MeasurementRecord& record_;
    const DisplayState& display_;
    SummaryStrip strip_;
    std::unique_ptr<IPixelTables> tables_;
    IGraphHost* host_ = nullptr;
    GraphState st_;
    GraphFrame frame_;
    // The settings read and written here: the caller's, or ownSettings_.
    // colors_ and options_ are the parts of them the paint uses.
    std::unique_ptr<Settings> ownSettings_;
    Settings& settings_;
    ColorSettings& colors_;
    ViewOptions& options_;
    QRgb buttonFace_ = kButtonFace;
    QImage buffer_;
    bool attachedFrequency_ = false;
};

} // namespace quiver
