#include "ui/graph/QMView.h"

#include "document/QMDoc.h"
#include "graph/GraphImages.h"
#include "ui/common/ImageToolBar.h"
#include "ui/graph/StartBar.h"
#include "ui/graph/SummaryDlg.h"

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <optional>

namespace quiver {

namespace {

QRgb FusionButtonFace() {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!fusion) {
        return kButtonFace;
    }
    return fusion->standardPalette().color(QPalette::Active, QPalette::Button).rgb();
}

} // namespace

CQMView::CQMView(CQMDoc& doc, Settings& settings, QWidget* parent)
    : QWidget(parent), doc_(doc), model_(doc.record(), doc.display(), settings) {
    Init();
}

CQMView::~CQMView() = default;

void CQMView::Init() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    model_.SetHost(this);
    model_.SetButtonFace(FusionButtonFace());

    for (QTimer& t : timers_) {
        t.setSingleShot(false);
    }
    connect(&timer(GraphTimer::CursorWatch), &QTimer::timeout, this, &CQMView::OnCursorTimer);
    connect(&timer(GraphTimer::ResizeRepaint), &QTimer::timeout, this, &CQMView::OnResizeTimer);
    connect(&timer(GraphTimer::DragWatch), &QTimer::timeout, this, &CQMView::OnDragTimer);
    connect(&timer(GraphTimer::FirstZoomReset), &QTimer::timeout, this,
            &CQMView::OnFirstResetTimer);

    hBar_ = new QScrollBar(Qt::Horizontal, this);
    vBar_ = new QScrollBar(Qt::Vertical, this);
    hBar_->setEnabled(false);
    vBar_->setEnabled(false);
    hBar_->hide();
    vBar_->hide();
    connect(hBar_, &QScrollBar::actionTriggered, this, &CQMView::OnHorizontalAction);
    connect(vBar_, &QScrollBar::actionTriggered, this, &CQMView::OnVerticalAction);

    toolBar_ = new CImageToolBar(this);
    toolBar_->hide();
    auto addButton = [this](const QString& tip, auto slot) {
        auto* a = new QAction(this);
        if (!tip.isEmpty()) {
            a->setToolTip(tip);
        }
        connect(a, &QAction::triggered, this, slot);
        toolBar_->AddImageButton(a);
        return a;
    };
    addButton(QStringLiteral("ZoomOut"), [this] { ResetZoom(); });
    toolBar_->addSeparator();
    addButton(QStringLiteral("Automatic range"), [this] { UseAutomaticRange(); });
    toolBar_->addSeparator();
    addButton(QStringLiteral("Configured range"), [this] { UseConfiguredRange(); });
    toolBar_->addSeparator();
    addButton(QStringLiteral("Axis setup"), [this] { emit axisSetupRequested(); });
    toolBar_->addSeparator();
    addButton(QStringLiteral("Color setup"), [this] { emit colorSetupRequested(); });
    toolBar_->addSeparator();
    addButton(QStringLiteral("View setup"), [this] { emit viewSetupRequested(); });
    toolBar_->SetTrueColorImages(99, GraphToolbarNormalImage(), GraphToolbarHotImage(),
                                 GraphToolbarNormalImage());

    connect(&doc_, &CQMDoc::recordReplaced, this, &CQMView::OnRecordReplaced);
    connect(&doc_, &CQMDoc::displayChanged, this, [this] {
        model_.strip().Follow(doc_.display().frequencyView);
        // The pixel tables stay (a zoom survives); a change of graph type
        // re-attaches them at the next paint.
        model_.OnRecordGrew();
        needsRender_ = true;
        update();
    });
    connect(&doc_, &CQMDoc::liveSampleAppended, this, &CQMView::OnLiveSample);
}

// ---------------------------------------------------------------- host

void CQMView::Invalidate(const QRect& rect, bool rerender) {
    if (rerender) {
        needsRender_ = true;
    }
    update(rect);
}

void CQMView::StartTimer(GraphTimer t) {
    timer(t).start(TimerIntervalMs(t));
}

void CQMView::StopTimer(GraphTimer t) {
    timer(t).stop();
}

// ---------------------------------------------------------------- commands

void CQMView::ResetZoom() {
    model_.ResetZoom();
    SyncChildren();
}

void CQMView::ResetZoomDeferred() {
    GraphState& st = model_.state();
    const bool alreadyReset = !st.zoom.zoomed && st.zoom.fullView && st.scroll.shift == 0 &&
                              st.scroll.anchor == 0 && st.scroll.verticalOffset[0] == 0 &&
                              st.scroll.verticalMiddle == 0 && !st.scroll.horizontalEnabled &&
                              !st.scroll.verticalEnabled && !st.drag.active &&
                              !st.readout.cursorShown;
    if (!alreadyReset || needsRender_ || model_.buffer().size() != size() ||
        !(CarriedPaintState::Of(st) == renderedFrom_)) {
        ResetZoom();
        return;
    }
    st.readout.enabled = true;
    update();
}

void CQMView::InvalidateGraph() {
    needsRender_ = true;
    QRegion region(model_.layout().frame);
    if (hBar_->isVisible()) {
        region -= hBar_->geometry();
    }
    if (vBar_->isVisible()) {
        region -= vBar_->geometry();
    }
    update(region);
}

void CQMView::ShowTimeDomain() {
    doc_.SetFrequencyView(false);
    model_.strip().ShowTimeDomain();
    FollowGraphType();
}

void CQMView::ShowFrequencyDomain() {
    doc_.SetFrequencyView(true);
    // Without a spectrum the refresh kept the time domain.
    if (doc_.display().frequencyView) {
        model_.strip().ShowFrequencyDomain();
    } else {
        model_.strip().ShowTimeDomain();
    }
    FollowGraphType();
}

void CQMView::FollowGraphType() {
    model_.OnNewRecord();
    model_.ClearReadout();
    ResetZoom();
    PlaceSummaryBar();
    needsRender_ = true;
    update();
}

void CQMView::UseAutomaticRange() {
    if (doc_.UseAutomaticRange()) {
        model_.RangeChanged();
    }
}

void CQMView::UseConfiguredRange() {
    if (doc_.UseConfiguredRange(model_.configuredLow(), model_.configuredHigh())) {
        model_.RangeChanged();
    }
}

void CQMView::SettingsChanged() {
    needsRender_ = true;
    update();
}

void CQMView::SetSummaryVisible(bool visible) {
    model_.strip().SetVisible(visible);
    PlaceSummaryBar();
    needsRender_ = true;
    update();
}

void CQMView::StartLiveWindow() {
    model_.StartLiveWindow();
}

void CQMView::SetReadingActive(bool active) {
    if (active) {
        if (!model_.state().live.reading) {
            model_.StartLiveWindow();
        }
    } else {
        model_.state().live.reading = false;
    }
    InvalidateGraph();
}

void CQMView::AppendLivePoint() {
    if (!model_.state().live.reading) {
        model_.StartLiveWindow();
    }
    QImage& buffer = model_.buffer();
    // The live reading widens the vertical range as values arrive; the image
    // is then drawn again on the new range (unless a zoom drag is going on).
    const DisplayState& d = doc_.display();
    if ((d.yLow != renderedLow_ || d.yHigh != renderedHigh_) && !model_.state().drag.moved) {
        needsRender_ = true;
    }
    if (buffer.size() != size() || needsRender_) {
        // Nothing on the screen to add to: the next paint draws everything.
        model_.AppendLivePoint();
        needsRender_ = true;
        update();
        return;
    }
    model_.AppendLivePoint();
    SyncChildren();
}

void CQMView::OnLiveSample(int) {
    model_.OnRecordGrew();
    AppendLivePoint();
}

void CQMView::OnRecordReplaced() {
    // A live reading starts on the time domain's strip; a record without a
    // spectrum ends the frequency view.
    if (doc_.liveReadingOpen()) {
        model_.strip().ShowTimeDomain();
    } else {
        model_.strip().Follow(doc_.display().frequencyView);
    }
    if (!doc_.record().isRealTime) {
        model_.state().live.reading = false;
    }
    model_.OnNewRecord();
    // The readout of the previous record would describe data no longer shown.
    if (spectralReading_) {
        model_.RefreshReadout();
    } else {
        model_.ClearReadout();
    }
    needsRender_ = true;
    update();
}

// ---------------------------------------------------------------- paint

GraphLayout CQMView::LayoutFor(QSize clientSize, int summaryHeight) {
    return ComputeGraphLayout(0, 0, clientSize.width(), clientSize.height(), summaryHeight);
}

void CQMView::Render(QImage& target, bool forPrinter) {
    const DisplayState& d = doc_.display();
    if (d.displayMode == DisplayMode::Graph && rememberedMode_ != DisplayMode::Graph) {
        StartTimer(GraphTimer::FirstZoomReset);
        rememberedMode_ = DisplayMode::Graph;
    }
    renderedFrom_ = CarriedPaintState::Of(model_.state());
    model_.Paint(target, forPrinter);
    renderedLow_ = d.yLow;
    renderedHigh_ = d.yHigh;
}

void CQMView::SyncChildren() {
    const DisplayState& d = doc_.display();
    const GraphLayout& g = model_.layout();
    if (d.displayMode == DisplayMode::StartScreen) {
        if (startBar_ == nullptr) {
            startBar_ = new CStartBar(this);
            connect(startBar_, &CStartBar::loggerSetClicked, this, &CQMView::loggerSetRequested);
            connect(startBar_, &CStartBar::downloadClicked, this, &CQMView::downloadRequested);
            connect(startBar_, &CStartBar::runClicked, this, &CQMView::runRequested);
            connect(startBar_, &CStartBar::openClicked, this, &CQMView::openRequested);
            connect(startBar_, &CStartBar::helpClicked, this, &CQMView::helpRequested);
            startBar_->show();
        }
        const StartScreenLayout s = ComputeStartScreen(0, 0, width(), height());
        if (s.moveBar) {
            startBar_->setGeometry(s.bar);
        }
        return;
    }
    if (startBar_ != nullptr) {
        startBar_->hide();
        startBar_->deleteLater();
        startBar_ = nullptr;
    }
    if (summaryBar_ == nullptr) {
        summaryBar_ = new CSummaryDlg(this);
    }
    if (!summaryPushed_ || !(pushedFields_ == d.summary)) {
        summaryBar_->SetFields(d.summary);
        pushedFields_ = d.summary;
        summaryPushed_ = true;
    }
    PlaceSummaryBar();
    if (d.shownCount == 0) {
        return;
    }
    const GraphState& st = model_.state();
    hBar_->setGeometry(g.hScroll);
    vBar_->setGeometry(g.vScroll);
    toolBar_->setGeometry(g.toolBar);
    hBar_->setVisible(g.hScrollVisible);
    vBar_->show();
    toolBar_->show();
    {
        const QSignalBlocker bh(hBar_);
        const QSignalBlocker bv(vBar_);
        // A disabled bar shows no thumb: range 0-0 at position 0, as before
        // the first zoom.
        const bool h = st.scroll.horizontalEnabled;
        hBar_->setRange(0, h ? std::max(0, st.scroll.horizontalMax) : 0);
        hBar_->setPageStep(1);
        hBar_->setValue(h ? st.scroll.horizontalPos : 0);
        hBar_->setEnabled(h);
        const bool v = st.scroll.verticalEnabled;
        vBar_->setRange(0, v ? std::max(0, st.scroll.verticalRange) : 0);
        vBar_->setPageStep(1);
        vBar_->setValue(v ? model_.vScrollPos() : 0);
        vBar_->setEnabled(v);
    }
}

void CQMView::PlaceSummaryBar() {
    if (summaryBar_ == nullptr) {
        return;
    }
    const int h = model_.strip().height;
    summaryBar_->setGeometry(0, 0, width(), h);
    summaryBar_->setVisible(h > 0);
}

// The cursor line (dotted) and the rubber band (solid) invert the pixels under
// them, so they show on every background and vanish when drawn again.
void CQMView::DrawOverlays(QPainter& p) {
    const GraphState& st = model_.state();
    const PlotRect& pr = st.plot();
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (st.readout.cursorShown) {
        for (int y = pr.top; y <= pr.bottom; y += 2) {
            p.fillRect(QRect(st.readout.cursorX, y, 1, 1), Qt::white);
        }
    }
    if (st.drag.active && !st.drag.clickOnly) {
        const QRect band = QRect(st.drag.start, st.drag.last).normalized();
        p.fillRect(QRect(band.left(), band.top(), band.width(), 1), Qt::white);
        if (band.height() > 1) {
            p.fillRect(QRect(band.left(), band.bottom(), band.width(), 1), Qt::white);
        }
        if (band.height() > 2) {
            p.fillRect(QRect(band.left(), band.top() + 1, 1, band.height() - 2), Qt::white);
            if (band.width() > 1) {
                p.fillRect(QRect(band.right(), band.top() + 1, 1, band.height() - 2), Qt::white);
            }
        }
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CQMView::paintEvent(QPaintEvent*) {
    QImage& buffer = model_.buffer();
    if (buffer.size() != size()) {
        buffer = QImage(size(), QImage::Format_RGB32);
        buffer.fill(Qt::black);
        needsRender_ = true;
    }
    if (needsRender_) {
        needsRender_ = false;
        Render(buffer, false);
        SyncChildren();
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer);
    DrawOverlays(p);
}

QImage CQMView::RenderImage(QSize clientSize, bool forPrinter) {
    QImage img(clientSize, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QImage saved = model_.buffer();
    model_.buffer() = img;
    Render(model_.buffer(), forPrinter);
    img = model_.buffer();
    model_.buffer() = saved;
    if (!forPrinter) {
        if (clientSize == size()) {
            SyncChildren();
        }
        QPainter p(&img);
        for (QWidget* child : {static_cast<QWidget*>(summaryBar_), static_cast<QWidget*>(hBar_),
                               static_cast<QWidget*>(vBar_), static_cast<QWidget*>(toolBar_),
                               static_cast<QWidget*>(startBar_)}) {
            if (child != nullptr && !child->isHidden()) {
                child->render(&p, child->pos());
            }
        }
    }
    needsRender_ = true;
    update();
    return img;
}

void CQMView::DrawGraph(QPainter& painter, QSize size, const PictureOptions& options) {
    PictureStyle picture;
    picture.on = true;
    picture.whiteBand = options.whiteBand;
    model_.Paint(painter, size, true, picture);
    // The model now holds the layout of `size`: the next paint lays out again.
    needsRender_ = true;
    update();
}

std::optional<VisibleSamples> CQMView::ShownSamples() {
    if (!isVisible()) {
        return std::nullopt; // nothing on show to lay out
    }
    const std::optional<VisibleSamples> shown = model_.VisibleSamplesAt(size());
    // The model now holds the layout of this look: the next paint lays out again.
    needsRender_ = true;
    update();
    return shown;
}

// ---------------------------------------------------------------- events

void CQMView::resizeEvent(QResizeEvent*) {
    const ResizeLayout z = ComputeResizeLayout(width(), height(), model_.strip().height);
    if (summaryBar_ != nullptr) {
        summaryBar_->setGeometry(z.summary);
    }
    hBar_->setGeometry(z.hScroll);
    vBar_->setGeometry(z.vScroll);
    if (startBar_ != nullptr && z.moveBar) {
        startBar_->setGeometry(z.bar);
    }
    needsRender_ = true;
    StartTimer(GraphTimer::ResizeRepaint);
}

void CQMView::OnResizeTimer() {
    const PlotRect& p = model_.state().plot();
    needsRender_ = true;
    update(QRect(QPoint(p.left, p.top), QPoint(p.right, p.bottom)));
    StopTimer(GraphTimer::ResizeRepaint);
}

// The watches use the pointer position of the last mouse event: during a drag
// the view has the mouse grab, so that includes positions outside the view.
void CQMView::OnCursorTimer() {
    model_.OnCursorTimer(lastPointer_);
}

void CQMView::OnDragTimer() {
    model_.OnDragTimer(lastPointer_, size());
}

void CQMView::leaveEvent(QEvent*) {
    lastPointer_ = QPoint(-1, -1);
}

void CQMView::OnFirstResetTimer() {
    StopTimer(GraphTimer::FirstZoomReset);
    ResetZoomDeferred();
}

void CQMView::focusInEvent(QFocusEvent*) {
    needsRender_ = true;
    update();
}

void CQMView::mousePressEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        model_.MousePress(lastPointer_.x(), lastPointer_.y());
    }
}

void CQMView::mouseMoveEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    model_.MouseMove(lastPointer_.x(), lastPointer_.y());
}

void CQMView::mouseReleaseEvent(QMouseEvent* event) {
    lastPointer_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        model_.MouseRelease(lastPointer_.x(), lastPointer_.y());
    }
}

void CQMView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    maximized_ = !maximized_;
    model_.strip().SetMaximized(maximized_);
    PlaceSummaryBar();
    emit maximizeGraphRequested(maximized_);
    needsRender_ = true;
    update();
}

namespace {

// A scroll bar's action as the graph's scroll action; nothing for the others.
std::optional<ScrollAction> ToScrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollAction::LineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollAction::LineRight;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollAction::PageLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollAction::PageRight;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        return ScrollAction::Thumb;
    default:
        return std::nullopt;
    }
}

} // namespace

void CQMView::OnHorizontalAction(int action) {
    const std::optional<ScrollAction> a = ToScrollAction(action);
    if (!a) {
        return;
    }
    model_.HScroll(*a, hBar_->sliderPosition(), mapFromGlobal(QCursor::pos()).x());
    // The view decides the position; the bar shows it.
    hBar_->setSliderPosition(model_.state().scroll.horizontalPos);
}

void CQMView::OnVerticalAction(int action) {
    const std::optional<ScrollAction> a = ToScrollAction(action);
    if (!a) {
        return;
    }
    model_.VScroll(*a, vBar_->sliderPosition());
    vBar_->setSliderPosition(model_.vScrollPos());
}

} // namespace quiver
