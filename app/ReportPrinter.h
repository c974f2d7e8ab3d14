#pragma once
// Printing and print preview of the graph, the data list and the free-fall
// events, and the printer setup. The pages come from reports/PrintLayout.h and
// are painted by reports/ReportPainter.h; this class adds the printer, the
// dialogs and the graph view's picture.
#include "reports/PrintLayout.h"

#include <QString>

#include <functional>
#include <memory>

class QPrinter;

namespace quiver {

class FrameContext;

class ReportPrinter {
public:
    explicit ReportPrinter(FrameContext& frame);
    ~ReportPrinter();
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    void PrintSetup(); // 57606
    // 32889 / 32890 / 32904: sets the display mode to `kind` and previews that
    // report. The display mode keeps the kind afterwards.
    void Preview(PrintKind kind);
    // 32891 / 32892 / 32905: the same, printed.
    void Print(PrintKind kind);
    // Ctrl+P: prints the kind given by the current display mode through the
    // graph view, under the enable rule of that kind's print command; nothing
    // from the start screen.
    void PrintActiveView();

    // The print command of a display mode (32891, 32892, 32905); 0 for none.
    static int PrintCommandOf(DisplayMode mode);

    // The report of the current displayMode as it would print now.
    // Its list is the open list window's; valid while that window is open.
    ReportSource CurrentSource();

    // Paints the current report on `printer`: the pages of its range (all of
    // them, or from..to as the print dialog set it), each laid out with the page
    // size the printer reports. A failure of the printing system is shown
    // through the prompts; false then.
    bool PaintReport(QPrinter& printer);

    // The printer shared by the setup, the previews and the prints.
    QPrinter& printer();

    // The dialogs, replaceable so that tests run without blocking. The print and
    // page setup dialogs return true when accepted; the preview dialog is given
    // the function that paints the report on the printer it previews.
    using PrinterDialog = std::function<bool(QPrinter&, int pageCount)>;
    using PreviewDialog = std::function<void(QPrinter&, const std::function<void(QPrinter*)>&)>;
    void SetPrintDialog(PrinterDialog dialog) { printDialog_ = std::move(dialog); }
    void SetPageSetupDialog(PrinterDialog dialog) { pageSetupDialog_ = std::move(dialog); }
    void SetPreviewDialog(PreviewDialog dialog) { previewDialog_ = std::move(dialog); }

private:
    bool StartReport(PrintKind kind);

    FrameContext& frame_;
    std::unique_ptr<QPrinter> printer_;
    PrinterDialog printDialog_;
    PrinterDialog pageSetupDialog_;
    PreviewDialog previewDialog_;
};

} // namespace quiver
