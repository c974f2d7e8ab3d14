#include "app/ReportPrinter.h"

#include "app/CommandIds.h"
#include "app/FrameContext.h"
#include "base/Clock.h"
#include "base/Prompts.h"
#include "base/TimeFormat.h"
#include "document/QMDoc.h"
#include "reports/GraphPagePainter.h"
#include "reports/ListTableModel.h"
#include "reports/ReportPainter.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace quiver {

namespace {

// The report kind a display mode prints; nothing for the start screen.
std::optional<PrintKind> KindOf(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::Graph:
        return PrintKind::Graph;
    case DisplayMode::List:
        return PrintKind::List;
    case DisplayMode::FreeFallEvents:
        return PrintKind::FreeFall;
    case DisplayMode::StartScreen:
        break;
    }
    return std::nullopt;
}

} // namespace

ReportPrinter::ReportPrinter(FrameContext& frame) : frame_(frame) {
    QWidget* owner = &frame.mainWindow();
    printDialog_ = [owner](QPrinter& printer, int pageCount) {
        QPrintDialog dialog(&printer, owner);
        dialog.setMinMax(1, pageCount);
        return dialog.exec() == QDialog::Accepted;
    };
    pageSetupDialog_ = [owner](QPrinter& printer, int) {
        QPageSetupDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    };
    previewDialog_ = [owner](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, owner);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
        dialog.exec();
    };
}

ReportPrinter::~ReportPrinter() = default;

QPrinter& ReportPrinter::printer() {
    // Made on first use: finding the default printer can take a moment.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *printer_;
}

int ReportPrinter::PrintCommandOf(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::Graph:
        return cmd::kPrintGraph;
    case DisplayMode::List:
        return cmd::kPrintList;
    case DisplayMode::FreeFallEvents:
        return cmd::kPrintFreeFall;
    case DisplayMode::StartScreen:
        break;
    }
    return 0;
}

ReportSource ReportPrinter::CurrentSource() {
    const CQMDoc& doc = frame_.doc();
    const DisplayState& state = doc.display();
    ReportSource source;
    source.kind = KindOf(state.displayMode).value_or(PrintKind::Graph);
    source.state = &state;
    source.summaryHeight = frame_.view().summaryHeight();
    source.freeFallCount = static_cast<std::int64_t>(doc.record().freeFallEvents.size());
    source.dateText = FormatLocalTime(frame_.clock().Now(), "%d/%m/%y");
    // The columns and rows come from the list window of the kind, while it is
    // open, with the item count its list holds.
    const CListTableModel* model = nullptr;
    if (source.kind == PrintKind::List && frame_.dataList() != nullptr) {
        model = frame_.dataList()->model();
    } else if (source.kind == PrintKind::FreeFall && frame_.freeFallList() != nullptr) {
        model = frame_.freeFallList()->model();
    }
    if (model != nullptr) {
        source.list = &model->list();
        source.itemCount = model->rowCount();
    }
    return source;
}

bool ReportPrinter::StartReport(PrintKind kind) {
    switch (kind) {
    case PrintKind::Graph:
        frame_.doc().SetDisplayMode(DisplayMode::Graph);
        break;
    case PrintKind::List:
        frame_.doc().SetDisplayMode(DisplayMode::List);
        break;
    case PrintKind::FreeFall:
        frame_.doc().SetDisplayMode(DisplayMode::FreeFallEvents);
        break;
    default:
        return false;
    }
    frame_.view().setFocus();
    return true;
}

void ReportPrinter::PrintSetup() {
    pageSetupDialog_(printer(), 0);
}

void ReportPrinter::Preview(PrintKind kind) {
    if (!StartReport(kind) || ReportPageCount(CurrentSource()) == 0) {
        return;
    }
    QPrinter& p = printer();
    p.setPrintRange(QPrinter::AllPages);
    previewDialog_(p, [this](QPrinter* target) { PaintReport(*target); });
}

void ReportPrinter::Print(PrintKind kind) {
    if (!StartReport(kind)) {
        return;
    }
    const int pages = ReportPageCount(CurrentSource());
    if (pages == 0) {
        return;
    }
    QPrinter& p = printer();
    p.setPrintRange(QPrinter::AllPages);
    p.setFromTo(0, 0);
    if (!printDialog_(p, pages)) {
        return;
    }
    PaintReport(p);
}

void ReportPrinter::PrintActiveView() {
    const DisplayMode mode = frame_.doc().display().displayMode;
    const int command = PrintCommandOf(mode);
    if (command == 0 || !frame_.CommandEnabled(command)) {
        return;
    }
    Print(*KindOf(mode));
}

bool ReportPrinter::PaintReport(QPrinter& target) {
    const ReportSource source = CurrentSource();
    const int pages = ReportPageCount(source);
    int from = 1;
    int to = pages;
    if (target.printRange() == QPrinter::PageRange && target.fromPage() > 0) {
        from = target.fromPage();
        to = target.toPage() > 0 ? std::min(target.toPage(), pages) : pages;
    }
    if (from > to) {
        return true; // the range holds no page of this report
    }
    // Copies the printer cannot make itself (a PDF file, for one) are printed
    // here, collated or page by page as the dialog asked.
    const int copies = target.supportsMultipleCopies() ? 1 : std::max(1, target.copyCount());
    std::vector<int> sequence;
    for (int copy = 0; copy < (target.collateCopies() ? copies : 1); ++copy) {
        for (int page = from; page <= to; ++page) {
            for (int k = 0; k < (target.collateCopies() ? 1 : copies); ++k) {
                sequence.push_back(page);
            }
        }
    }
    // The graph page's picture: the view's drawing at its client size, as a
    // paint for a printer makes it.
    GraphPageFunction graph(
        [&view = frame_.view()] { return view.RenderImage(view.size(), true); });
    QString error;
    bool ok = false;
    if (target.outputFormat() == QPrinter::PdfFormat && !target.outputFileName().isEmpty()) {
        // A PDF file is written as every other file: aside, every write
        // checked, renamed into place when complete.
        ok = WriteReportPdf(target.outputFileName(), source, &graph, sequence, target.pageLayout(),
                            target.resolution(), &error);
    } else {
        try {
            ok = ReportPainter(&graph).PrintPages(target, source, sequence, &error);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = QStringLiteral("The report cannot be printed: there is not enough memory.");
        }
        if (ok && target.printerState() == QPrinter::Error) {
            ok = false;
            error = QString::fromLatin1(kPrintEndFailed);
        }
    }
    if (!ok) {
        frame_.prompts().ShowMessage(error, PromptIcon::Warning);
    }
    return ok;
}

} // namespace quiver
