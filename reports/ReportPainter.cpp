#include "reports/ReportPainter.h"

#include "base/AtomicFile.h"
#include "reports/GraphPagePainter.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace quiver {

namespace {

QFont BaseReportFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Weight(200));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// em / (ascent + descent) of the report font, measured once at a large size so
// that rounding of the metrics does not matter.
double EmPerCell() {
    static const double ratio = [] {
        constexpr int kReference = 1000;
        QFont font = BaseReportFont();
        font.setPixelSize(kReference);
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        return cell > 0.0 ? kReference / cell : 1.0;
    }();
    return ratio;
}

bool Covers(const PageRect& outer, const PageRect& inner) {
    return outer.x <= inner.x && outer.y <= inner.y &&
           outer.x + outer.width >= inner.x + inner.width &&
           outer.y + outer.height >= inner.y + inner.height;
}

QRect ToQRect(const PageRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

} // namespace

int ReportFontPixelSize(int cellHeight) {
    if (cellHeight <= 0) {
        return 1;
    }
    return std::max(1, static_cast<int>(cellHeight * EmPerCell()));
}

QFont ReportFont(int cellHeight) {
    QFont font = BaseReportFont();
    font.setPixelSize(ReportFontPixelSize(cellHeight));
    return font;
}

const QImage& ReportPainter::GraphImage() {
    if (!graphRendered_) {
        graphRendered_ = true;
        if (graph_ != nullptr) {
            graphImage_ = graph_->RenderGraphImage();
        }
    }
    return graphImage_;
}

void ReportPainter::PaintPage(QPainter& painter, const PageDescription& page) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBackgroundMode(Qt::TransparentMode);

    const QRect whole(0, 0, page.metrics.width, page.metrics.height);
    if (page.graph == GraphPlacement::Stretched) {
        const QImage& image = GraphImage();
        if (!image.isNull()) {
            painter.drawImage(whole, image);
        }
    } else if (page.graph == GraphPlacement::CornerClipped &&
               !(page.hasWhiteBand && Covers(page.whiteBand, page.graphClip))) {
        // Only worth drawing where the white band does not cover it again.
        const QImage& image = GraphImage();
        if (!image.isNull()) {
            painter.save();
            painter.setClipRect(ToQRect(page.graphClip));
            painter.drawImage(QPoint(0, 0), image);
            painter.restore();
        }
    }
    if (page.hasWhiteBand) {
        painter.fillRect(ToQRect(page.whiteBand), Qt::white);
    }

    painter.setPen(QPen(Qt::black, 1));
    for (const PageLine& line : page.lines) {
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }

    // The fonts live for this page only; each with its ascent on this device.
    std::map<int, std::pair<QFont, int>> fonts;
    for (const PageText& text : page.texts) {
        auto it = fonts.find(text.cellHeight);
        if (it == fonts.end()) {
            QFont font = ReportFont(text.cellHeight);
            const int ascent = QFontMetrics(font, painter.device()).ascent();
            it = fonts.emplace(text.cellHeight, std::pair{font, ascent}).first;
        }
        painter.setFont(it->second.first);
        painter.setPen(text.white ? Qt::white : Qt::black);
        // Placed by the top-left corner of the cell; Qt draws at the baseline.
        painter.drawText(text.x, text.y + it->second.second, QString::fromStdString(text.text));
    }
    painter.restore();
}

bool ReportPainter::PrintPages(QPagedPaintDevice& device, const ReportSource& source, int from,
                               int to, QString* error) {
    std::vector<int> pages;
    for (int page = from; page <= to; ++page) {
        pages.push_back(page);
    }
    return PrintPages(device, source, pages, error);
}

bool ReportPainter::PrintPages(QPagedPaintDevice& device, const ReportSource& source,
                               const std::vector<int>& pages, QString* error) {
    auto fail = [error](const char* message) {
        if (error != nullptr) {
            *error = QString::fromLatin1(message);
        }
        return false;
    };
    QPainter painter;
    if (!painter.begin(&device)) {
        return fail(kPrintStartFailed);
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return fail(kPrintPageFailed);
        }
        const PageMetrics metrics{device.width(), device.height()};
        PaintPage(painter, LayoutReportPage(source, pages[i], metrics));
    }
    if (!painter.end()) {
        return fail(kPrintEndFailed);
    }
    return true;
}

namespace {

std::vector<int> PageRange(int from, int to) {
    std::vector<int> pages;
    for (int page = from; page <= to; ++page) {
        pages.push_back(page);
    }
    return pages;
}

QPageLayout ReportPdfLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool PrintPdf(QIODevice& out, const ReportSource& source, IGraphPagePainter* graph,
              const std::vector<int>& pages, const QPageLayout& layout, int resolution,
              QString* printError) {
    QPdfWriter writer(&out);
    writer.setResolution(resolution);
    writer.setPageLayout(layout);
    writer.setTitle(QStringLiteral("Test Report"));
    writer.setCreator(QStringLiteral("Quiverscope Recorder"));
    return ReportPainter(graph).PrintPages(writer, source, pages, printError);
}

} // namespace

bool WriteReportPdf(const QString& path, const ReportSource& source, IGraphPagePainter* graph,
                    int from, int to, QString* error) {
    return WriteReportPdf(path, source, graph, PageRange(from, to), ReportPdfLayout(),
                          kReportPdfResolution, error);
}

bool WriteReportPdfTo(QIODevice& out, const ReportSource& source, IGraphPagePainter* graph,
                      int from, int to, QString* error) {
    return PrintPdf(out, source, graph, PageRange(from, to), ReportPdfLayout(),
                    kReportPdfResolution, error);
}

bool WriteReportPdf(const QString& path, const ReportSource& source, IGraphPagePainter* graph,
                    const std::vector<int>& pages, const QPageLayout& layout, int resolution,
                    QString* error) {
    CAtomicFile file(path);
    QString printError;
    const bool written = file.Write([&](QIODevice& out) {
        return PrintPdf(out, source, graph, pages, layout, resolution, &printError);
    });
    if (!written || !file.Commit()) {
        if (error != nullptr) {
            // A failed write says more than the printing step it made fail.
            *error =
                file.systemError() == 0 && !printError.isEmpty() ? printError : file.errorText();
        }
        return false;
    }
    return true;
}

} // namespace quiver
