// libFuzzer target for the whole path from a document to the screen and the
// paper. The input is 8 bytes of zoom-drag corners followed by a document. A
// document that reads is shown by the graph view as the Open command leaves
// it: painted, zoomed by a drag between the two corners, painted again (for
// the screen and for the printer), and the same in the frequency domain for a
// spectral capture; then listed (the cells of the first, middle and last rows
// of the data and free-fall lists), reported (the text report) and laid out as
// printed pages (the first, second and last page of each kind). Nothing may
// crash, and every undefined behaviour the sanitizers see stops the run.
#include "base/Settings.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "reports/ListModel.h"
#include "reports/PrintLayout.h"
#include "reports/TextReport.h"
#include "ui/graph/QMView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleFactory>

#include <cstdint>
#include <optional>

using namespace quiver;

namespace {

constexpr QSize kViewSize(360, 270);
// An A4 page at 600 dpi, as a printer reports it.
constexpr PageMetrics kPage{4961, 7016};

void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

// A corner anywhere in the view and a little beyond it.
QPoint Corner(const std::uint8_t* p) {
    const int x = (p[0] | (p[1] << 8)) % (kViewSize.width() + 80) - 40;
    const int y = (p[2] | (p[3] << 8)) % (kViewSize.height() + 80) - 40;
    return {x, y};
}

void PaintZoomAndPaint(CQMView& view, QPoint from, QPoint to) {
    // The deferred zoom resets of the window, then the drag.
    (void)view.RenderImage(kViewSize, false);
    view.ResetZoom();
    view.OnFirstResetTimer();
    (void)view.RenderImage(kViewSize, false);
    SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    view.timer(GraphTimer::DragWatch).stop();
    (void)view.RenderImage(kViewSize, false);
    (void)view.RenderImage(kViewSize, true);
}

void ListRows(const ListModel& list) {
    const std::int64_t rows = list.RowCount();
    for (const std::int64_t row : {std::int64_t{0}, rows / 2, rows - 1, rows}) {
        (void)list.RowText(row);
    }
    (void)list.Columns();
    (void)list.FreeFallCountText();
}

void LayOutPages(CQMDoc& doc, const CQMView& view) {
    const DisplayState& state = doc.display();
    const DisplayMode shown = state.displayMode;
    for (const PrintKind kind : {PrintKind::Graph, PrintKind::List, PrintKind::FreeFall}) {
        doc.SetDisplayMode(static_cast<DisplayMode>(kind));
        std::optional<ListModel> list;
        if (kind == PrintKind::List) {
            list.emplace(ListModel::Kind::Data, doc.record(), state);
        } else if (kind == PrintKind::FreeFall) {
            list.emplace(ListModel::Kind::FreeFall, doc.record(), state);
        }
        const ReportSource source{
            .kind = kind,
            .state = &state,
            .summaryHeight = view.summaryHeight(),
            .list = list ? &*list : nullptr,
            .freeFallCount = static_cast<std::int64_t>(doc.record().freeFallEvents.size()),
            .dateText = "01/02/24",
        };
        const int pages = ReportPageCount(source);
        for (const int page : {1, 2, pages}) {
            if (page >= 1 && page <= pages) {
                (void)LayoutReportPage(source, page, kPage);
            }
        }
    }
    doc.SetDisplayMode(shown);
}

// One document, settings and view for the whole run, as in the program, where each
// record opened replaces the last one. They and the application are never
// destroyed: Qt's own globals may be gone when static objects are.
CQMDoc* doc = nullptr;
Settings* settings = nullptr;
CQMView* view = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    doc = new CQMDoc;
    settings = new Settings;
    view = new CQMView(*doc, *settings);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(kViewSize);
    view->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return 0;
    }
    const QPoint from = Corner(data);
    const QPoint to = Corner(data + 4);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 8),
                           static_cast<qsizetype>(size - 8));
    MeasurementRecord record;
    if (ReadDocument(bytes, record) != DocumentReadStatus::Ok) {
        return 0;
    }
    view->ShowTimeDomain();
    doc->ReplaceRecord(std::move(record));
    PaintZoomAndPaint(*view, from, to);
    if (doc->display().header.IsSpectralCapture()) {
        view->ShowFrequencyDomain();
        PaintZoomAndPaint(*view, from, to);
    }
    ListRows(ListModel(ListModel::Kind::Data, doc->record(), doc->display()));
    ListRows(ListModel(ListModel::Kind::FreeFall, doc->record(), doc->display()));
    if (doc->display().shownCount <= 2000) {
        (void)TextReportBytes(doc->record(), doc->display());
    }
    LayOutPages(*doc, *view);
    return 0;
}
