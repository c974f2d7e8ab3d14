#include "app/ReportPrinter.h"

#include "app/MainFrame.h"

namespace quiver {

ReportPrinter::ReportPrinter(CMainFrame& frame) : frame_(frame) {}
ReportPrinter::~ReportPrinter() = default;

void ReportPrinter::PrintSetup() {}
void ReportPrinter::Preview(int displayMode) {
    (void)displayMode;
}
void ReportPrinter::Print(int displayMode) {
    (void)displayMode;
}
void ReportPrinter::PrintActiveView() {
    (void)frame_;
}

} // namespace quiver
