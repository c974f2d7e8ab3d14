#pragma once
// The graph view: paints the whole client area (start screen, or the summary
// strip's place, the frame, the plot, labels, readout band and caption) into
// one image per paint, and carries the scroll bars, the graph toolbar and the
// start-screen command bar as child widgets. The state and the zoom, scroll and
// readout arithmetic live in CGraphModel (graph/GraphModel.h), the drawing in
// CGraphPainter (graph/GraphPainter.h), both without widgets.
#include "base/Settings.h"
#include "graph/GraphLayout.h"
#include "graph/GraphModel.h"
#include "reports/Export.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QScrollBar;
class QPainter;

namespace quiver {

class CQMDoc;
class CImageToolBar;
class CStartBar;
class CSummaryDlg;

class CQMView : public QWidget, public IGraphDrawing, private IGraphHost {
    Q_OBJECT
public:
    // Reads and writes the colours, view options and configured vertical range
    // of `settings` (the program's one settings struct), which must outlive the view.
    CQMView(CQMDoc& doc, Settings& settings, QWidget* parent = nullptr);
    ~CQMView() override;

    // "ZoomOut" and the end of every new measurement: back to the whole record.
    void ResetZoom();
    // The reset deferred after a load: as ResetZoom, but where the image on
    // show is current and already shows the whole record it is shown again
    // instead of drawn anew, and the readout enabled as a paint's end does.
    void ResetZoomDeferred();
    // Marks the frame (less the scroll bars) for a repaint.
    void InvalidateGraph();
    // The graph-type commands: switch, refresh the summary, reset the zoom, repaint.
    void ShowTimeDomain();
    void ShowFrequencyDomain();
    // Toolbar commands 32901 and 32902.
    void UseAutomaticRange();
    void UseConfiguredRange();

    const ColorSettings& colors() const { return model_.colors(); }
    const ViewOptions& viewOptions() const { return model_.viewOptions(); }
    // The colours or view options of the settings were changed: paint again.
    void SettingsChanged();
    // The summary toggle: shows the summary strip at its default height or hides it.
    void SetSummaryVisible(bool visible);
    bool summaryVisible() const { return model_.strip().visible; }
    int summaryHeight() const { return model_.strip().height; }

    // Live reading: StartLiveWindow starts the live window table at 100 points
    // and marks the reading as running; SetReadingActive(false) ends it.
    void StartLiveWindow();
    void SetReadingActive(bool active);
    // A spectral reading runs: each new capture keeps the readout of the point
    // under the cursor, recomputed, instead of clearing it.
    void SetSpectralReadingActive(bool active) { spectralReading_ = active; }
    // The newest sample has been stored and shownCount raised (also reached
    // through CQMDoc::liveSampleAppended).
    void AppendLivePoint();

    // The whole client drawing as a paint produces it at `clientSize`. For a
    // printer the band above the frame is white and no child control is drawn;
    // otherwise the scroll bars, toolbar and bars are drawn where they sit. The
    // printed report's graph page is RenderImage(size(), true).
    QImage RenderImage(QSize clientSize, bool forPrinter);
    // The exports' drawing: the graph as a paint for a printer draws it (the
    // band above the frame white, no child control), through any painter.
    void DrawGraph(QPainter& painter, QSize size, const PictureOptions& options) override;
    // The samples the time graph shows in its plot now, whatever made the
    // range (a drag zoom, a scroll, the axis setup); nothing when it shows no
    // time graph or is not on show.
    std::optional<VisibleSamples> ShownSamples();

    // Layout of the last paint (or of the given size).
    const GraphLayout& layout() const { return model_.layout(); }
    static GraphLayout LayoutFor(QSize clientSize, int summaryHeight);

    CGraphModel& model() { return model_; }
    const CGraphModel& model() const { return model_; }
    QScrollBar* horizontalBar() const { return hBar_; }
    QScrollBar* verticalBar() const { return vBar_; }
    CImageToolBar* graphToolBar() const { return toolBar_; }
    CStartBar* startBar() const { return startBar_; }
    // The summary bar, created at the first paint that shows a measurement.
    CSummaryDlg* summaryBar() const { return summaryBar_; }
    // The view's timers; tests drive them through the handlers below.
    QTimer& timer(GraphTimer t) { return timers_[static_cast<std::size_t>(t)]; }
    void OnCursorTimer();
    void OnResizeTimer();
    void OnDragTimer();
    void OnFirstResetTimer();

signals:
    void axisSetupRequested();  // 32868
    void colorSetupRequested(); // 32845
    void viewSetupRequested();  // 32881
    // Double click: the main frame hides or restores the tree pane.
    void maximizeGraphRequested(bool maximized);
    // Start-screen command bar buttons.
    void loggerSetRequested();
    void downloadRequested();
    void runRequested();
    void openRequested();
    void helpRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Init();
    void OnRecordReplaced();
    void OnLiveSample(int index);
    void Render(QImage& target, bool forPrinter);
    void SyncChildren();
    void OnHorizontalAction(int action);
    void OnVerticalAction(int action);
    void PlaceSummaryBar();
    // After a change of graph type: new tables, no readout, the zoom reset, the
    // summary bar placed, a full repaint.
    void FollowGraphType();
    void Invalidate(const QRect& rect, bool rerender) override;
    void StartTimer(GraphTimer t) override;
    void StopTimer(GraphTimer t) override;
    void DrawOverlays(QPainter& p);

    CQMDoc& doc_;
    CGraphModel model_;
    bool needsRender_ = true;
    // What a paint carries over from the paint before it (the point marks,
    // the previous plot, the step): the image on show equals a new paint only
    // while these are as they were when it was drawn.
    struct CarriedPaintState {
        LastMarks marks;
        PlotRect previousPlot;
        double savedStep = 0.0;
        double xStep = 0.0;
        friend bool operator==(const CarriedPaintState& a, const CarriedPaintState& b) {
            return a.marks.circle == b.marks.circle && a.marks.pixel == b.marks.pixel &&
                   a.previousPlot == b.previousPlot && a.savedStep == b.savedStep &&
                   a.xStep == b.xStep;
        }
        static CarriedPaintState Of(const GraphState& st) {
            return {st.marks, st.previousPlot, st.scale.savedStep, st.scale.xStep};
        }
    };
    CarriedPaintState renderedFrom_;
    double renderedLow_ = 0.0; // the vertical range of the last paint
    double renderedHigh_ = 0.0;
    DisplayMode rememberedMode_ = DisplayMode::StartScreen;
    bool maximized_ = false;
    bool spectralReading_ = false;
    QPoint lastPointer_{-1, -1}; // of the last mouse event

    QScrollBar* hBar_ = nullptr;
    QScrollBar* vBar_ = nullptr;
    CImageToolBar* toolBar_ = nullptr;
    CStartBar* startBar_ = nullptr;
    CSummaryDlg* summaryBar_ = nullptr;
    SummaryFields pushedFields_; // what the summary bar shows
    bool summaryPushed_ = false;
    bool childrenShown_ = false;
    std::array<QTimer, kGraphTimerCount> timers_;
};

} // namespace quiver
