#pragma once
// Everything the graph view computes and draws, without a widget: the layout
// computation, the paint sequence into an image, the time- and frequency-domain
// plots with decimation and marks, zoom and scroll state and arithmetic, the
// cursor readout and the live append. CQMView forwards its events here and
// shows the image; the command-line tool and the tests drive it directly.
#include "base/Colors.h"
#include "base/Settings.h"
#include "document/DisplayState.h"
#include "document/MeasurementRecord.h"
#include "graph/GraphLayout.h"
#include "graph/PixelTables.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace quiver {

// Horizontal scroll actions; the vertical bar uses the same names (Left/Right
// for up/down).
enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Thumb };

// The graph-view state, named as the program has always named it.
struct GraphState {
    GraphLayout layout;
    PlotRect plotRect;
    PlotRect prevPlotRect;
    std::array<double, 11> baseTicks{};
    std::array<double, 11> zoomTicks{};
    bool zoomed = false;
    bool fullView = true;
    double pendingStep = 0.0;
    double xStep = 0.0;
    double savedStep = 1.0;
    std::array<std::string, 11> yLabels;

    // Last mark positions per channel: circles, and pixels of decimated drawing.
    std::array<int, 4> lastMark{};
    std::array<int, 4> lastPixelMark{};

    // Live reading.
    bool liveReading = false;
    std::vector<int> liveWindow{100};
    int liveIndex = 0;
    bool windowGrown = false;

    // Zoom and scroll.
    int scrollShift = 0;
    int scrollAnchor = 0;
    std::array<int, 2> vScrollOffset{};
    int vRangeSteps = 0;
    int vMiddle = 0;
    int firstVisible = 0;
    int lastVisible = 0;
    int hScrollMax = 0;
    int hScrollPos = 0;
    bool hScrollEnabled = false;
    bool vScrollEnabled = false;
    double zoomLow = 0.0;
    double zoomTop = 0.0;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    QPoint dragStart;
    QPoint dragLast;
    bool dragging = false;
    bool dragMoved = false;
    bool clickOnly = true;
    bool applyZoom = true;
    bool scrollReady = true;
    int cursorX = 0;
    bool cursorShown = false;
    bool readoutEnabled = false;
    int readoutPoint = 0;
    std::array<std::string, 5> readoutLines;
    int readoutOffset = 100;
    bool vScrollUsed = false;
    bool moreThanOnePoint = false;
};

// What the widget must do after a model operation.
class IGraphHost {
public:
    virtual ~IGraphHost() = default;
    // `rect` needs a repaint; `rerender`: the image must be painted again first
    // (else the image already holds the change).
    virtual void Invalidate(const QRect& rect, bool rerender) = 0;
    virtual void StartTimer(int id, int ms) = 0;
    virtual void StopTimer(int id) = 0;
};

// The button-face colour of the standard light palette.
constexpr QRgb kButtonFace = qRgb(239, 239, 239);

class CGraphModel {
public:
    // Reads and writes the colours, view options and configured vertical range
    // of `settings` (the paint turns "Mark Points" on there); `settings` must
    // outlive the model.
    CGraphModel(const MeasurementRecord& record, DisplayState& display, Settings& settings);
    // With default settings of the model's own.
    CGraphModel(const MeasurementRecord& record, DisplayState& display);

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
    const ColorSettings& colors() const { return colors_; }
    void SetColors(const ColorSettings& c) { colors_ = c; }
    const ViewOptions& viewOptions() const { return options_; }
    void SetViewOptions(const ViewOptions& o) { options_ = o; }
    void SetButtonFace(QRgb c) { buttonFace_ = c; }
    QRgb buttonFace() const { return buttonFace_; }

    // The buffer every paint draws into and the live append and readout draw on.
    QImage& buffer() { return buffer_; }

    // The paint sequence: the whole client area (the image's size) into `img`.
    void Paint(QImage& img, bool forPrinter);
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
    // Timers 1 and 3 read the pointer position.
    void OnCursorTimer(QPoint pointer);
    void OnDragTimer(QPoint pointer, QSize client);

    void HScroll(ScrollAction action, int thumbPos, int pointerX);
    void VScroll(ScrollAction action, int thumbPos);
    int vScrollPos() const {
        const std::int64_t q = std::int64_t{st_.vRangeSteps} - st_.vMiddle - VOffset() + 1;
        return static_cast<int>(std::clamp<std::int64_t>(q, INT32_MIN, INT32_MAX));
    }

    // Toolbar range commands; true when something changed.
    bool UseAutomaticRange();
    bool UseConfiguredRange();

    // Readout point under client x (0-based).
    int ReadoutPoint(int x) const;
    // Fills readoutLines for point p; false outside the record.
    bool FormatReadout(int p);
    // The readout band into the image.
    void DrawReadout(QImage& img);

    // Tick spacing in points for a step and plot width.
    static int TickSpacing(double xStep, int width);
    // Live window growth from `size` over a plot `width` pixels wide.
    static int GrownWindow(int size, int width);
    // The label text of a position value of a Motion Detection record.
    std::string PositionLabel(std::int64_t position) const;

    // The x of relative point i for a piece (bucket: the distance of the
    // first two points as step).
    int PointX(int i, bool bucket) const;

private:
    CGraphModel(const MeasurementRecord& record, DisplayState& display,
                std::unique_ptr<Settings> own);

    struct MdRef {
        double x = 0.0;
        std::int64_t pos = 0;
    };
    int Slot() const { return st_.zoomed ? 1 : 0; }
    int VOffset() const { return st_.vScrollOffset[st_.zoomed ? 1 : 0]; }
    int Channels() const { return display_.frequencyView ? 3 : 4; }
    bool ChannelOn(int ch) const;
    QRgb ChannelColor(int ch) const;
    std::int64_t PointIndex(int relative) const { return display_.firstIndex + relative - 2; }
    std::int64_t Position(std::int64_t i) const;
    double ValueOf(std::int64_t i, int ch) const;
    MdRef Reference(std::int64_t index) const;
    int MotionX(std::int64_t position, const MdRef& ref) const;
    double DisplayedX(std::int64_t i) const;
    void ComputeZoomCorners(double& A, double& D) const;
    void ZoomAndScroll();
    void VisiblePoints();
    void DrawData(QPainter& p);
    void DrawSegment(QPainter& p, int i, int ch, bool bucket, int j);
    void DrawTicks(QPainter& p, bool grid);
    void DrawStartScreen(QPainter& p, int w, int h);
    void InvalidateFrame();

    const MeasurementRecord& record_;
    DisplayState& display_;
    std::unique_ptr<IPixelTables> tables_;
    IGraphHost* host_ = nullptr;
    GraphState st_;
    // The settings read and written here: the caller's, or ownSettings_.
    // colors_ and options_ are the parts of them the paint uses.
    std::unique_ptr<Settings> ownSettings_;
    Settings& settings_;
    ColorSettings& colors_;
    ViewOptions& options_;
    QRgb buttonFace_ = kButtonFace;
    QImage buffer_;
    bool attachedFrequency_ = false;
    QRgb lastFill_ = 0;
    // The pen of the last piece drawn, so that a run of pieces of one channel
    // sets it once; the image the pieces go to (for single-pixel marks).
    QRgb penColor_ = 0;
    bool penValid_ = false;
    QImage* target_ = nullptr;
};

} // namespace quiver
