#pragma once
// The acquisition side of the main window: the logger setup, download and run
// dialogs, the live reading paced by the run dialog's link timer, the repeated
// spectral reading with its loading window and its two timers (one spectral
// cycle, loading progress). The main frame runs the save prompts before it
// calls in here; the logger traffic itself is the link's (CLoggerLink).
#include "ui/acquisition/LoadingWindow.h"

#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QDialog;

namespace quiver {

class CDownloadDlg;
class CLinkThread;
class CLoggerLink;
struct MemoryImage;
enum class Transfer;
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
    // One live sample: the run dialog's link timer. Its exchange runs on the
    // link thread; the sample is taken in when it comes back.
    void OnLiveTimer();
    // A live or spectral start, a live tick, a spectral cycle or a download is on
    // the link thread.
    bool LinkBusy() const {
        return tickInFlight_ || cycleInFlight_ || downloading_ || starting_ != Start::None;
    }
    // A live or spectral reading's start is on the link thread: the record and
    // the view are as they were until it comes back; Stop Reading meanwhile ends
    // it with nothing changed, stored or shown.
    bool IsStarting() const { return starting_ != Start::None; }
    // Called when a start, a live tick or a spectral cycle came back (for tests).
    std::function<void()> onLinkIdle;
    // Called once a spectral reading runs (the loading window is up).
    std::function<void()> onSpectralStarted;

    // The loading window is open or a download runs ("loading" in the command
    // rules).
    bool IsLoading() const;
    // A download's transfer runs on the link thread; the window stays
    // responsive meanwhile.
    bool IsDownloading() const { return downloading_; }
    // The loading window's Cancel: a download stops after the block in hand and
    // leaves the record and the store as they were; during the first spectral
    // cycle it is Stop Reading.
    void CancelAcquisition();
    // Called on the user-interface thread when a download ended, with whether
    // it replaced the record (for tests).
    std::function<void(bool replaced)> onDownloadFinished;

    // The main window is closing: a running reading is stored as the previous
    // measurement, then timers stop and links close.
    // A download in progress is cancelled and waited for first.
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
    void FinishLiveStart(CLoggerLink& link, int points, Transfer result,
                         const std::array<std::uint8_t, 6>& reply);
    void FinishSpectralStart(Transfer result);
    // A start came back: true when it is to be taken in (neither stopped nor
    // overtaken by the closing frame); otherwise the link is let go.
    bool TakeStart(CLoggerLink& link);
    void LinkIdle();
    bool DownloadInto(CLoggerLink& link);
    void ShowDownloadBar(int maximum);
    void StepDownloadBar(int position);
    void FinishDownload(CLoggerLink& link, Transfer result,
                        const std::shared_ptr<MemoryImage>& image);
    void FinishLiveTick(CLoggerLink& link, Transfer result,
                        const std::array<std::uint8_t, 6>& reply);
    void FinishSpectralCycle(Transfer result, const std::vector<std::uint8_t>& capture);
    void EndLive();

    FrameContext& frame_;
    // The one thread that uses the USB backend: the dialogs' polls, the
    // download, the starts, ticks and cycles. It outlives every user.
    std::unique_ptr<CLinkThread> linkThread_;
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

    // What the link thread shares with the user-interface thread. `context_`
    // receives the queued calls back; it goes before the thread's users do, so
    // no call arrives after them.
    std::unique_ptr<QObject> context_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> latestStep_{0};
    std::atomic<bool> stepPosted_{false};
    bool downloading_ = false;
    bool closing_ = false;
    bool showingBar_ = false;    // the loading window is being shown (ShowNow)
    bool liveRunning_ = false;   // a live reading takes ticks
    bool tickInFlight_ = false;  // a live tick's exchange is on the link thread
    bool cycleInFlight_ = false; // a spectral capture's exchanges are
    enum class Start { None, Live, Spectral };
    Start starting_ = Start::None; // a reading's start is on the link thread
    bool startStopped_ = false;    // Stop Reading came while it was
};

} // namespace quiver
