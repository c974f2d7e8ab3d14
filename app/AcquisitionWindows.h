#pragma once
// The acquisition side of the main window: the logger setup, download and run
// dialogs, the repeated spectral reading with its loading window, and main-frame
// timers 1 (one spectral cycle) and 4 (loading progress). The main frame runs
// the save prompts before it calls in here.
namespace quiver {

class CMainFrame;

class AcquisitionWindows {
public:
    explicit AcquisitionWindows(CMainFrame& frame);
    ~AcquisitionWindows();
    AcquisitionWindows(const AcquisitionWindows&) = delete;
    AcquisitionWindows& operator=(const AcquisitionWindows&) = delete;

    void LoggerSetup();   // 32869 "Datalogger Setup..."
    void Download();      // 32847, after save prompt D
    void Run();           // 32771, after save prompt A
    void StartSpectral(); // 32909, after save prompt A
    // 32772: called after the frame cleared readingActive; stops the live
    // sampling timer and closes the live link if a real-time reading ran. The
    // frame then repaints the view and stores the previous measurement.
    void StopReading();

    void OnSpectralTimer(); // main-frame timer 1
    void OnProgressTimer(); // main-frame timer 4

    // The loading window is open ("loading" in the command rules).
    bool IsLoading() const;

    // The main window is closing (after the frame stored a running reading):
    // stop timers and close links.
    void OnFrameClosing();

private:
    CMainFrame& frame_;
};

} // namespace quiver
