#pragma once
// The acquisition side of the main window: a thin adapter between the
// acquisition session (logger/AcquisitionSession.h, which owns the link, its
// thread, the live and spectral timers and the acquisition's state) and the
// window: the logger setup, download and run dialogs, the loading window and
// its progress timer, the prompts, the store of the previous measurement, the
// view and the list windows. The main frame runs the save prompts before it
// calls in here.
#include "logger/AcquisitionSession.h"
#include "ui/acquisition/LoadingWindow.h"

#include <QTimer>

#include <functional>
#include <memory>

class QDialog;

namespace quiver {

class CDownloadDlg;
class CLoggerSetupDlg;
class CRunDlg;
class FrameContext;
class IUsbBackend;

class AcquisitionWindows : private IAcquisitionListener {
public:
    // `usb` is the one USB backend of the run (libusb or the simulated logger).
    AcquisitionWindows(FrameContext& frame, IUsbBackend& usb);
    ~AcquisitionWindows() override;
    AcquisitionWindows(const AcquisitionWindows&) = delete;
    AcquisitionWindows& operator=(const AcquisitionWindows&) = delete;

    void LoggerSetup();   // 32869 "Datalogger Setup..."
    void Download();      // 32847, after save prompt D
    void Run();           // 32771, after save prompt A
    void StartSpectral(); // 32909, after save prompt A
    // 32772: ends a live reading at once (a tick on its way is dropped when it
    // comes back) and stores the record as the previous measurement; a
    // spectral reading ends at its next cycle.
    void StopReading();

    // The session's timers: one live sample per interval, the spectral cycle
    // (2 s); and the loading window's progress during the first cycle (100 ms).
    QTimer& liveTimer() { return session_.liveTimer(); }
    QTimer& spectralTimer() { return session_.spectralTimer(); }
    QTimer& progressTimer() { return progressTimer_; }
    void OnLiveTimer() { session_.OnLiveTimer(); }
    void OnSpectralTimer() { session_.OnSpectralTimer(); }
    void OnProgressTimer();
    // A live or spectral start, a live tick, a spectral cycle or a download is on
    // the link thread (or waits to be taken in).
    bool LinkBusy() const { return session_.LinkBusy(); }
    // A live or spectral reading's start is on the link thread: the record and
    // the view are as they were until it comes back; Stop Reading meanwhile ends
    // it with nothing changed, stored or shown.
    bool IsStarting() const { return session_.IsStarting(); }
    // Called when a start, a live tick or a spectral cycle came back (for tests).
    std::function<void()> onLinkIdle;
    // Called once a spectral reading runs (the loading window is up).
    std::function<void()> onSpectralStarted;

    // The loading window is open or a download runs ("loading" in the command
    // rules).
    bool IsLoading() const;
    // A download's transfer runs on the link thread (also after its Cancel,
    // until the exchange in hand is back); the window stays responsive.
    bool IsDownloading() const { return session_.IsDownloading(); }
    // The loading window's Cancel: a download's bar closes at once, the
    // download stops after the block in hand and what comes back is dropped,
    // leaving the record and the store as they were; during the first spectral
    // cycle it is Stop Reading.
    void CancelAcquisition();
    // Called on the user-interface thread when a download ended, with whether
    // it replaced the record (for tests).
    std::function<void(bool replaced)> onDownloadFinished;

    // The main window is closing: a running reading is stored as the previous
    // measurement, then timers stop and the link closes. A download in progress
    // is cancelled and waited for first.
    void OnFrameClosing();

    // How the three dialogs are run modally; exec() unless a test drives them.
    using ModalRunner = std::function<void(QDialog& dialog)>;
    void SetModalRunner(ModalRunner runner) { runModal_ = std::move(runner); }

    // Called after the download moved the loading window's bar (and painted it).
    std::function<void(const CLoadingWindow&)> onLoadingProgress;

    CAcquisitionSession& session() { return session_; }
    CLoggerSetupDlg& setupDialog() { return *setupDlg_; }
    CDownloadDlg& downloadDialog() { return *downloadDlg_; }
    CRunDlg& runDialog() { return *runDlg_; }
    CLoadingWindow* loadingWindow() const { return loading_.Get(); }
    int progressCounter() const { return progressCounter_; }

private:
    // The session's reports.
    void Failed(SessionFailure failure) override;
    void StoreRequested(const CQMDoc& doc) override;
    void DownloadBarShown(int maximum) override;
    void DownloadStepped(int position) override;
    void DownloadBarClosed() override;
    void DownloadEnded(bool replaced) override;
    void LiveStartArrived() override;
    void LiveStarted(bool running) override;
    void LiveSampleTaken() override;
    void LiveEnded() override;
    void SpectralStarted() override;
    void SpectralCycleDue() override;
    void CaptureTaken(bool first) override;
    void SpectralEnded() override;
    void ReadingStopped() override;
    void LinkIdle() override;
    void StateChanged(SessionState state) override;

    FrameContext& frame_;
    // Goes after the dialogs, which ask it.
    CAcquisitionSession session_;
    std::unique_ptr<CLoggerSetupDlg> setupDlg_;
    std::unique_ptr<CDownloadDlg> downloadDlg_;
    std::unique_ptr<CRunDlg> runDlg_;
    LoadingWindowSlot loading_;
    QTimer progressTimer_;
    // Advanced by the progress timer during the first spectral cycle; reset
    // when it ends.
    int progressCounter_ = 0;
    ModalRunner runModal_;
};

} // namespace quiver
