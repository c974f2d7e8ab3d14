#pragma once
// The acquisition side of the main window: the logger setup, download and run
// dialogs, the live reading paced by the run dialog's link timer, the repeated
// spectral reading with its loading window and its two timers (one spectral
// cycle, loading progress). The main frame runs the save prompts before it
// calls in here; the logger traffic itself is the link's (CLoggerLink).
#include "ui/acquisition/LoadingWindow.h"

#include <QTimer>

#include <functional>
#include <memory>

class QDialog;

namespace quiver {

class CDownloadDlg;
class CLoggerLink;
class CLoggerSetupDlg;
class CRunDlg;
class FrameContext;
class IUsbBackend;

class AcquisitionWindows {
public:
    // `usb` is the one USB backend of the run (libusb or the simulated logger).
    AcquisitionWindows(FrameContext& frame, IUsbBackend& usb);
    ~AcquisitionWindows();
    AcquisitionWindows(const AcquisitionWindows&) = delete;
    AcquisitionWindows& operator=(const AcquisitionWindows&) = delete;

    void LoggerSetup();   // 32869 "Datalogger Setup..."
    void Download();      // 32847, after save prompt D
    void Run();           // 32771, after save prompt A
    void StartSpectral(); // 32909, after save prompt A
    // 32772: clears readingActive, stops the live sampling timer and closes the
    // live link if a real-time reading ran, repaints the graph and stores the
    // record as the previous measurement. A spectral reading ends at its next
    // cycle.
    void StopReading();

    // The spectral cycle (2 s) and the loading window's progress (100 ms).
    QTimer& spectralTimer() { return spectralTimer_; }
    QTimer& progressTimer() { return progressTimer_; }
    void OnSpectralTimer();
    void OnProgressTimer();
    // One live sample: the run dialog's link timer.
    void OnLiveTimer();

    // The loading window is open ("loading" in the command rules).
    bool IsLoading() const;

    // The main window is closing: a running reading is stored as the previous
    // measurement, then timers stop and links close.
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

    FrameContext& frame_;
    std::unique_ptr<CLoggerSetupDlg> setupDlg_;
    std::unique_ptr<CDownloadDlg> downloadDlg_;
    std::unique_ptr<CRunDlg> runDlg_;
    std::unique_ptr<CLoggerLink> spectralLink_;
    LoadingWindowSlot loading_;
    QTimer spectralTimer_;
    QTimer progressTimer_;
    // Advanced by the progress timer during the first spectral cycle; reset
    // when it ends.
    int progressCounter_ = 0;
    ModalRunner runModal_;
};

} // namespace quiver
