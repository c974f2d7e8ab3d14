#pragma once
// Puts the pages of the printed report on a paged device (a QPrinter, the print
// preview's printer or a QPdfWriter). The page content comes from
// reports/PrintLayout.h; this file only turns it into QPainter calls.
#include "reports/PrintLayout.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QString>

#include <map>
#include <vector>

class QIODevice;
class QPainter;
class QPagedPaintDevice;

namespace quiver {

class IGraphPagePainter;

// The printing system's failures, shown to the user as they stand.
inline constexpr const char* kPrintStartFailed = "Could not start print job.";
inline constexpr const char* kPrintPageFailed = "Could not start a new page of the print job.";
inline constexpr const char* kPrintEndFailed = "Could not finish print job.";

// Font of the report: Arial, weight 200, no italic, underline or strike-out, with
// a cell (ascent plus descent) `cellHeight` pixels tall. Windows fonts are asked
// for by cell height; Qt takes the em size, so the pixel size is
// cellHeight x em / (ascent + descent).
QFont ReportFont(int cellHeight);
int ReportFontPixelSize(int cellHeight);

class ReportPainter {
public:
    // `graph` draws the graph page's picture; it may be null (no picture).
    explicit ReportPainter(IGraphPagePainter* graph) : graph_(graph) {}

    // Draws one page on an active painter whose device is the page.
    void PaintPage(QPainter& painter, const PageDescription& page);

    // Prints pages `from` to `to` (1-based, inclusive) of `source` on `device`,
    // each laid out with the size the device reports for it. On failure the
    // message says which step failed; nothing counts as printed then.
    bool PrintPages(QPagedPaintDevice& device, const ReportSource& source, int from, int to,
                    QString* error = nullptr);
    // The same PDF written into `out` as it is made (standard output); false with
    // the printing step that failed in `error`.
    bool WriteReportPdfTo(QIODevice& out, const ReportSource& source, IGraphPagePainter* graph,
                          int from, int to, QString* error = nullptr);
    // The same for a sequence of page numbers, in the order given (copies repeat
    // pages).
    bool PrintPages(QPagedPaintDevice& device, const ReportSource& source,
                    const std::vector<int>& pages, QString* error = nullptr);

private:
    const QImage& GraphImage();

    IGraphPagePainter* graph_;
    // The drawing does not change between the pages of one job.
    QImage graphImage_;
    bool graphRendered_ = false;
};

// Writes pages `from` to `to` of `source` as a PDF: A4 portrait, the whole sheet
// at 1200 dpi without margins. The file is written under a temporary name and
// renamed to `path` only when complete (CAtomicFile), so a failure leaves no
// file behind (and an older file at `path` untouched); `error` then names the
// file and the system's reason, or the printing step that failed.
inline constexpr int kReportPdfResolution = 1200;
bool WriteReportPdf(const QString& path, const ReportSource& source, IGraphPagePainter* graph,
                    int from, int to, QString* error = nullptr);
// The same PDF written into `out` as it is made (standard output); false with
// the printing step that failed in `error`.
bool WriteReportPdfTo(QIODevice& out, const ReportSource& source, IGraphPagePainter* graph,
                      int from, int to, QString* error = nullptr);
// The same for a sequence of page numbers (copies repeat pages) on the page
// layout and at the resolution of a printer that prints to a PDF file.
bool WriteReportPdf(const QString& path, const ReportSource& source, IGraphPagePainter* graph,
                    const std::vector<int>& pages, const QPageLayout& layout, int resolution,
                    QString* error = nullptr);

} // namespace quiver
