// The paint step of the graph model: everything a paint changes in the state
// and everything it draws, prepared at the paint's size before the painter
// draws it.
#include "base/NumberFormat.h"
#include "base/TimeFormat.h"
#include "document/Summary.h"
#include "graph/GraphModel.h"
#include "graph/GraphPainter.h"
#include "graph/Pixel.h"

#include <algorithm>
#include <cmath>

namespace quiver {

MotionReference CGraphModel::Reference(std::int64_t index) const {
    const int F = plot().left;
    const double step = st_.scale.xStep;
    MotionReference ref{tables_->X(index, Slot()), Position(index)};
    if (!(F >= ref.x)) {
        const int m = Pix((ref.x - F) / step + 1);
        ref.x = ref.x - m * step;
        ref.pos = ref.pos - m;
    }
    return ref;
}

std::string CGraphModel::PositionLabel(std::int64_t position) const {
    const std::time_t start = display_.startTime;
    std::string out;
    if (display_.header.IsSpectralCapture()) {
        out = " " + FormatLocalTime(start + static_cast<std::time_t>(position / 256), "%H:%M:%S");
        if (position % 256 != 0) {
            out += "+" + FormatInt(position % 256) + "/256";
        }
        return out;
    }
    const double t = position * display_.sampleInterval;
    const double sd = std::trunc(t);
    const std::int64_t s = std::isfinite(sd) ? SaturatedInt64(std::clamp(sd, -9.0e15, 9.0e15)) : 0;
    // The milliseconds from the whole seconds before the clamp: at most 999
    // whatever the position and interval (0 where a double has no fraction).
    const double msd = std::trunc(t * 1000 - sd * 1000);
    const std::int64_t ms = std::isfinite(msd) ? SaturatedInt64(msd) : 0;
    const std::time_t when = start + static_cast<std::time_t>(s);
    out = " " + FormatLocalTime(when, "%d/%m/%y") + " " + FormatLocalTime(when, "%H:%M:%S");
    if (ms != 0) {
        out += " " + FormatInt(ms) + "ms";
    }
    return out;
}

PointMapping CGraphModel::Mapping() const {
    PointMapping m;
    const int s = Slot();
    const int fi = display_.firstIndex;
    m.plot = plot();
    m.slot = s;
    m.xStep = st_.scale.xStep;
    m.scrollShift = st_.scroll.shift;
    m.firstX = tables_->X(fi - 1, s);
    m.pointSpacing = tables_->X(fi, s) - m.firstX;
    m.motion = Motion();
    m.positions = &record_.samplePositions;
    if (m.motion) {
        m.reference = Reference(PointIndex(st_.visible.first));
    }
    return m;
}

void CGraphModel::PrepareData(GraphFrame& f) const {
    f.frequency = display_.frequencyView;
    f.tables = tables_.get();
    f.map = Mapping();
    f.firstIndex = display_.firstIndex;
    f.lastIndex = display_.lastIndex;
    f.visible = st_.visible;
    f.savedStep = st_.scale.savedStep;
    f.marks = st_.marks;
    f.peakChannel = -1;
    f.peakIndex = -1;
    f.peakLabel.clear();
    if (display_.frequencyView) {
        f.peakChannel = display_.peakChannel;
        f.peakIndex = display_.peakIndex;
        f.peakLabel = FormatFixed2(display_.peakFrequency) + " HZ";
    }
}

// The tick walk of the horizontal axis: every n-th point from the first
// visible one, n from the tick spacing, up to the right edge of the plot; while
// the "Vertical Axis" option is off it ends at the first tick inside the plot.
void CGraphModel::PrepareTicks(AxisTicks& t, const PointMapping& m) const {
    const auto [F, H, J, K] = plot();
    const int fi = display_.firstIndex;
    const int fv = st_.visible.first;
    const bool freq = display_.frequencyView;
    const bool motion = m.motion;
    const double step = st_.scale.xStep;
    const int n = TickSpacing(step, H - F);
    t.ticks.clear();
    t.spacing = n * step;
    t.singlePoint = !freq && ((!motion && display_.shownCount == 1) ||
                              (motion && Position(display_.lastIndex - 1) == 0));
    t.startTime.clear();
    t.startDate.clear();
    if (t.singlePoint) {
        t.startTime = FormatLocalTime(display_.startTime, "%H:%M:%S");
        t.startDate = FormatLocalTime(display_.startTime, "%d/%m/%y");
    }
    // Without a positive step the ticks would never pass the right edge: one
    // tick is all there is to draw.
    const bool advancing = step > 0.0 && std::isfinite(step);
    MotionReference ref;
    if (motion) {
        ref = Reference(fv < 1 ? fi - 1 : PointIndex(fv));
    }
    // Bounded so that a degenerate step cannot keep the walk going for ever.
    const std::int64_t maxTicks = 100000;
    std::int64_t i = fv;
    for (std::int64_t k = 0; k < (advancing ? maxTicks : 1); ++k, i += n) {
        int x = 0;
        if (motion) {
            x = Pix(static_cast<double>(i - fv) * step + ref.x);
        } else {
            x = Pix((m.scrollShift + i - 1) * step + m.firstX);
        }
        if (x > H) {
            break;
        }
        if (viewOptions().verticalAxis == 0 && x >= F) {
            break;
        }
        if (x < F) {
            continue;
        }
        AxisTick& tick = t.ticks.emplace_back();
        tick.x = x;
        if (freq) {
            tick.upper = FormatInt(fi + i - 2 + 1);
            tick.labelled = true;
            continue;
        }
        const std::string label = motion ? PositionLabel(ref.pos + (i - fv) - m.scrollShift)
                                         : SampleTimeLabel(record_, display_, fi + i - 2);
        // The date before the time: split two characters before the first colon.
        const auto colon = label.find(':');
        if (colon == std::string::npos || colon < 2) {
            continue;
        }
        tick.labelled = true;
        tick.lower = label.substr(0, colon - 2);
        tick.upper = label.substr(colon - 2);
    }
}

ReadoutBand CGraphModel::Readout() const {
    return ReadoutBand{plot(), st_.readout.lines, st_.readout.valueOffset, display_.frequencyView,
                       st_.layout.right};
}

void CGraphModel::PrepareFrame(QSize size, bool forPrinter) {
    GraphFrame& f = frame_;
    // A picture is the graph alone: the summary strip's widget is not in it.
    st_.layout = ComputeGraphLayout(0, 0, size.width(), size.height(),
                                    frame_.picture.on ? 0 : strip_.height);
    if (attachedFrequency_ != display_.frequencyView) {
        OnNewRecord();
    }
    f.size = size;
    f.forPrinter = forPrinter;
    f.buttonFace = buttonFace_;
    f.frequency = display_.frequencyView;
    f.layout = st_.layout;
    if (display_.displayMode == DisplayMode::StartScreen) {
        f.kind = FrameKind::StartScreen;
        return;
    }
    if (display_.shownCount == 0) {
        // The graph area keeps what it shows.
        f.kind = FrameKind::Empty;
        return;
    }
    f.kind = FrameKind::Graph;
    tables_->Grow();
    LayoutPoints();
    ZoomAndScroll();
    // The step the data are drawn with decides the decimation.
    st_.scale.savedStep = st_.scale.xStep;
    VisiblePoints();
    PrepareData(f);
    PrepareTicks(f.ticks, f.map);
    const auto& ticks = st_.scale.Ticks(st_.zoom.zoomed);
    for (int i = 0; i <= 10; ++i) {
        f.yLabels[static_cast<std::size_t>(i)] = FormatFixed(ticks[static_cast<std::size_t>(i)], 3);
    }
    f.readout = Readout();
    // The image replaces the cursor line; the readout follows the pointer
    // again, and the next paint rescales a zoom from this plot.
    st_.readout.cursorShown = false;
    if (plot().right - plot().left > 0) {
        // A plot of no width is skipped: the zoom is rescaled from the last
        // plot that had one.
        st_.previousPlot = plot();
    }
    st_.readout.enabled = true;
}

void CGraphModel::Paint(QImage& img, bool forPrinter) {
    frame_.picture = {};
    PrepareFrame(img.size(), forPrinter);
    Painted(CGraphPainter(frame_, colors(), viewOptions()).Paint(img));
}

void CGraphModel::Paint(QPainter& p, QSize size, bool forPrinter, const PictureStyle& picture) {
    frame_.picture = picture;
    PrepareFrame(size, forPrinter);
    Painted(CGraphPainter(frame_, colors(), viewOptions()).Paint(p));
}

std::optional<VisibleSamples> CGraphModel::VisibleSamplesAt(QSize size) {
    frame_.picture = {};
    PrepareFrame(size, false);
    return VisibleSamplesOf(frame_);
}

void CGraphModel::Painted(const PaintResult& drawn) {
    st_.marks = drawn.marks;
    if (drawn.markPointsOn) {
        ViewOptions options = viewOptions();
        options.markPoints = 1;
        SetViewOptions(options);
    }
}

std::optional<VisibleSamples> VisibleSamplesOf(const GraphFrame& frame) {
    if (frame.kind != FrameKind::Graph || frame.frequency) {
        return std::nullopt;
    }
    const PointMapping& m = frame.map;
    VisibleSamples shown;
    bool any = false;
    // Relative point i is sample firstIndex + i - 2; the visible points hold
    // a point or two past each edge, which the plot's edges leave out.
    const int first = std::max(frame.visible.first, 1);
    const int last = std::min(frame.visible.last, frame.lastIndex - frame.firstIndex + 1);
    for (int i = first; i <= last; ++i) {
        const std::int64_t sample = std::int64_t{frame.firstIndex} + i - 2;
        // Where the point is drawn, as the visible points are found.
        const double x = frame.tables != nullptr
                             ? frame.tables->X(sample, m.slot) + m.scrollShift * m.xStep
                             : static_cast<double>(m.PointX(i, false));
        if (x < m.plot.left || x > m.plot.right) {
            continue;
        }
        if (!any) {
            shown.first = sample;
            any = true;
        }
        shown.last = sample;
    }
    return shown;
}

} // namespace quiver
