#pragma once
// Printing and print preview of the graph, the data list and the free-fall
// events, and the printer setup.
namespace quiver {

class CMainFrame;

class ReportPrinter {
public:
    explicit ReportPrinter(CMainFrame& frame);
    ~ReportPrinter();
    ReportPrinter(const ReportPrinter&) = delete;
    ReportPrinter& operator=(const ReportPrinter&) = delete;

    void PrintSetup(); // 57606
    // 32889 / 32890 / 32904: sets displayMode (1 graph, 2 list, 3 free-fall
    // events) and previews that report.
    void Preview(int displayMode);
    // 32891 / 32892 / 32905: the same, printed.
    void Print(int displayMode);
    // Ctrl+P: prints the kind given by the current displayMode.
    void PrintActiveView();

private:
    CMainFrame& frame_;
};

} // namespace quiver
