#pragma once
// The acquisition side of the main window: the logger setup, download and run
// dialogs, the live reading paced by the run dialog's link timer, the repeated
// spectral reading with its loading window, and main-frame timers 1 (one spectral
// cycle) and 4 (loading progress). The main frame runs the save prompts before
// it calls in here; the logger traffic itself is the link's (CLoggerLink).
#include "ui/acquisition/LoadingWindow.h"

#include <functional>
#include <memory>

class QDialog;

namespace quiver {

class CDownloadDlg;
class CLoggerLink;
class CLoggerSetupDlg;
class CMainFrame;
class CRunDlg;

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
    // One live sample: the run dialog's link timer.
    void OnLiveTimer();

    // The loading window is open ("loading" in the command rules).
    bool IsLoading() const;

    // The main window is closing (after the frame stored a running reading):
    // stop timers and close links.
    void OnFrameClosing();

    // How the three dialogs are run modally; exec() unless a test drives them.
    using ModalRunner = std::function<void(QDialog& dialog)>;
    void SetModalRunner(ModalRunner runner) { runModal_ = std::move(runner); }

    // Called after the download moved the loading window's bar (and painted it).
    std::function<void(const CLoadingWindow&)> onLoadingProgress;

    CLoggerSetupDlg& setupDialog() { return *setupDlg_; }
    CDownloadDlg& downloadDialog() { return *downloadDlg_; }
    CRunDlg& runDialog() { return *runDlg_; }
    // The frame's own link, used by the spectral reading.
    CLoggerLink& spectralLink() { return *spectralLink_; }
    CLoadingWindow* loadingWindow() const { return loading_.Get(); }
    int progressCounter() const { return progressCounter_; }

private:
    bool StartLive(CLoggerLink& link, int points);
    bool DownloadInto(CLoggerLink& link);
    void EndLive();

    CMainFrame& frame_;
    std::unique_ptr<CLoggerSetupDlg> setupDlg_;
    std::unique_ptr<CDownloadDlg> downloadDlg_;
    std::unique_ptr<CRunDlg> runDlg_;
    std::unique_ptr<CLoggerLink> spectralLink_;
    LoadingWindowSlot loading_;
    // Advanced by timer 4 during the first spectral cycle; reset when it ends.
    int progressCounter_ = 0;
    ModalRunner runModal_;
};

} // namespace quiver
