#include "app/AcquisitionWindows.h"

#include "app/FrameContext.h"
#include "base/Settings.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/LinkThread.h"
#include "logger/LoggerLink.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/LoggerSetupDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"

#include <QMetaObject>
#include <QTimer>

namespace quiver {

namespace {
constexpr int kSpectralCycleMs = 2000;
constexpr int kProgressStepMs = 100;
constexpr int kSpectralProgressSteps = 20;

// A list window that a new measurement refreshes is brought back from the task
// bar, so the user sees the new rows.
void Restore(QWidget* window) {
    if (window != nullptr && window->isMinimized()) {
        window->showNormal();
    }
}
} // namespace

AcquisitionWindows::AcquisitionWindows(FrameContext& frame, IUsbBackend& usb)
    : frame_(frame), linkThread_(std::make_unique<CLinkThread>()),
      setupDlg_(std::make_unique<CLoggerSetupDlg>(usb, frame.prompts(), frame.clock(), *linkThread_,
                                                  &frame.mainWindow())),
      downloadDlg_(std::make_unique<CDownloadDlg>(usb, frame.prompts(), frame.clock(), *linkThread_,
                                                  &frame.mainWindow())),
      runDlg_(std::make_unique<CRunDlg>(usb, frame.prompts(), frame.clock(), *linkThread_,
                                        &frame.mainWindow())),
      spectralLink_(std::make_unique<CLoggerLink>(usb, frame.prompts(), frame.clock())),
      loading_(&frame.mainWindow()), runModal_([](QDialog& dialog) { dialog.exec(); }),
      context_(std::make_unique<QObject>()) {
    downloadDlg_->SetDownload([this](CLoggerLink& link) { return DownloadInto(link); });
    runDlg_->SetStartReading(
        [this](CLoggerLink& link, int points) { return StartLive(link, points); });
    // The probe of the first RUN goes before the start, on the link thread.
    runDlg_->SetProbe(
        [this](CLoggerLink& link) { linkThread_->Post([&link] { link.ProbeLogger(); }); });
    QObject::connect(&runDlg_->linkTimer(), &QTimer::timeout, &frame.mainWindow(),
                     [this] { OnLiveTimer(); });
    spectralTimer_.setInterval(kSpectralCycleMs);
    progressTimer_.setInterval(kProgressStepMs);
    QObject::connect(&spectralTimer_, &QTimer::timeout, [this] { OnSpectralTimer(); });
    QObject::connect(&progressTimer_, &QTimer::timeout, [this] { OnProgressTimer(); });
}

AcquisitionWindows::~AcquisitionWindows() {
    cancel_ = true;
    linkThread_->Wait();
    context_.reset();
    runDlg_->linkTimer().stop();
    loading_.Destroy();
}

void AcquisitionWindows::LoggerSetup() {
    // The Instrument menu's Free-Fall Detection, once chosen, is the stored
    // setup's free-fall bit (flags, stored byte 3), which the write carries.
    if (const auto freeFall = frame_.settings().freeFallDetection) {
        std::uint8_t& flags = frame_.settings().setupBytes[2];
        flags = static_cast<std::uint8_t>(*freeFall ? flags | 0x02 : flags & ~0x02);
    }
    setupDlg_->Prepare(frame_.settings().setupBytes);
    runModal_(*setupDlg_);
    if (setupDlg_->setupWritten()) {
        frame_.flags().openPromptArmed = true;
        frame_.flags().downloadPromptArmed = true;
    }
}

void AcquisitionWindows::Download() {
    downloadDlg_->Prepare();
    runModal_(*downloadDlg_);
    // The download itself ends later (FinishDownload).
}

bool AcquisitionWindows::DownloadInto(CLoggerLink& link) {
    if (downloading_ || closing_) {
        return false;
    }
    downloading_ = true;
    cancel_ = false;
    link.cancelRequested = [this] { return cancel_.load(); };
    frame_.RefreshCommandStates();
    // Only the transfer runs on the link thread; the bar, the decoding, the
    // record, the store and the messages come back here, in the order they
    // were posted.
    auto image = std::make_shared<MemoryImage>();
    QObject* context = context_.get();
    linkThread_->Post([this, &link, image, context] {
        DownloadProgress progress;
        progress.show = [this, context](int maximum) {
            QMetaObject::invokeMethod(
                context, [this, maximum] { ShowDownloadBar(maximum); }, Qt::QueuedConnection);
        };
        progress.step = [this, context](int position) {
            // One step in the queue at a time: the bar shows the latest.
            latestStep_ = position;
            if (!stepPosted_.exchange(true)) {
                QMetaObject::invokeMethod(
                    context,
                    [this] {
                        stepPosted_ = false;
                        StepDownloadBar(latestStep_);
                    },
                    Qt::QueuedConnection);
            }
        };
        const Transfer result = link.TransferMemory(*image, progress);
        QMetaObject::invokeMethod(
            context, [this, &link, image, result] { FinishDownload(link, result, image); },
            Qt::QueuedConnection);
    });
    return true;
}

void AcquisitionWindows::ShowDownloadBar(int maximum) {
    if (!downloading_) {
        return;
    }
    CLoadingWindow* window = loading_.Ensure();
    window->SetCancel([this] { CancelAcquisition(); });
    window->PlaceOnView(&frame_.view());
    window->SetRange(0, maximum);
    window->SetPosition(0);
    // Showing lets the window's expose in, and with it the calls the link
    // thread queued meanwhile: the end of the download waits until it is shown.
    showingBar_ = true;
    window->ShowNow();
    showingBar_ = false;
    if (onLoadingProgress) {
        onLoadingProgress(*window);
    }
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::StepDownloadBar(int position) {
    if (CLoadingWindow* window = loading_.Get(); window != nullptr && downloading_) {
        window->SetPosition(position);
        if (onLoadingProgress) {
            onLoadingProgress(*window);
        }
    }
}

void AcquisitionWindows::FinishDownload(CLoggerLink& link, Transfer result,
                                        const std::shared_ptr<MemoryImage>& image) {
    if (showingBar_) {
        QMetaObject::invokeMethod(
            context_.get(), [this, &link, result, image] { FinishDownload(link, result, image); },
            Qt::QueuedConnection);
        return;
    }
    link.cancelRequested = nullptr;
    if (!downloading_) {
        return; // the frame closed and already let go of it
    }
    const bool ok =
        link.FinishDownload(frame_.doc(), result, *image, [this] { loading_.Destroy(); });
    loading_.Destroy();
    downloading_ = false;
    if (ok) {
        frame_.flags().unsavedAcquisition = true;
        const MeasurementRecord& record = frame_.doc().record();
        if (!record.freeFallEvents.empty()) {
            Restore(frame_.freeFallList());
        }
        if (CDataListDlg* list = frame_.dataList()) {
            // Events without samples leave nothing to list.
            if (record.samples.empty()) {
                list->reject();
            } else {
                Restore(list);
            }
        }
    }
    frame_.RefreshCommandStates();
    if (onDownloadFinished) {
        onDownloadFinished(ok);
    }
}

void AcquisitionWindows::CancelAcquisition() {
    if (downloading_) {
        cancel_ = true;
    } else if (frame_.flags().readingActive) {
        StopReading();
        frame_.RefreshCommandStates();
    }
}

void AcquisitionWindows::Run() {
    Settings& settings = frame_.settings();
    runDlg_->Prepare(settings.rtSampIndex, settings.rtSampPoints);
    runModal_(*runDlg_);
    // The reading itself starts later (FinishLiveStart).
}

bool AcquisitionWindows::StartLive(CLoggerLink& link, int points) {
    if (closing_ || starting_ != Start::None) {
        return false;
    }
    // Only the opening exchange runs on the link thread; the view, the record,
    // the store, the message and the timer follow here when it is back, in the
    // order they always had.
    starting_ = Start::Live;
    startStopped_ = false;
    frame_.RefreshCommandStates();
    const std::uint16_t interval = link.record().rateCode;
    QObject* context = context_.get();
    linkThread_->Post([this, &link, points, interval, context] {
        auto reply = std::make_shared<CLoggerLink::LiveReply>();
        const Transfer result = link.TransferLiveStart(interval, *reply);
        QMetaObject::invokeMethod(
            context,
            [this, &link, points, result, reply] { FinishLiveStart(link, points, result, *reply); },
            Qt::QueuedConnection);
    });
    return true;
}

bool AcquisitionWindows::TakeStart(CLoggerLink& link) {
    starting_ = Start::None;
    if (closing_ || startStopped_) {
        // Stopped (or the frame closed) while the start was on its way: the
        // record, the view and the store stay as they were, nothing is shown.
        startStopped_ = false;
        link.CloseLink();
        return false;
    }
    return true;
}

void AcquisitionWindows::LinkIdle() {
    frame_.RefreshCommandStates();
    if (onLinkIdle) {
        onLinkIdle();
    }
}

void AcquisitionWindows::FinishLiveStart(CLoggerLink& link, int points, Transfer result,
                                         const CLoggerLink::LiveReply& reply) {
    if (!TakeStart(link)) {
        LinkIdle();
        return;
    }
    CQMView& view = frame_.view();
    view.StartLiveWindow();
    const LiveStatus status = link.FinishLiveStart(frame_.doc(), result, reply, points);
    if (status != LiveStatus::Running) {
        // A reading of one point ends at its first sample; a failed start keeps
        // the previous record.
        view.SetReadingActive(false);
        view.InvalidateGraph();
        link.CloseLink();
        LinkIdle();
        return;
    }
    frame_.flags().readingActive = true;
    liveRunning_ = true;
    runDlg_->linkTimer().start(link.record().rateCode);
    frame_.flags().openPromptArmed = true;
    frame_.flags().downloadPromptArmed = true;
    LinkIdle();
}

void AcquisitionWindows::OnLiveTimer() {
    if (tickInFlight_ || closing_) {
        return; // a tick that falls due while one is on its way is skipped
    }
    tickInFlight_ = true;
    CLoggerLink& link = runDlg_->link();
    QObject* context = context_.get();
    linkThread_->Post([this, &link, context] {
        auto reply = std::make_shared<CLoggerLink::LiveReply>();
        const Transfer result = link.TransferLiveTick(*reply);
        QMetaObject::invokeMethod(
            context, [this, &link, result, reply] { FinishLiveTick(link, result, *reply); },
            Qt::QueuedConnection);
    });
}

void AcquisitionWindows::FinishLiveTick(CLoggerLink& link, Transfer result,
                                        const CLoggerLink::LiveReply& reply) {
    tickInFlight_ = false;
    if (!liveRunning_) {
        // Stopped while the tick was on its way: the reading already ended and
        // was stored; the late sample is dropped and the link let go.
        link.CloseLink();
        return;
    }
    const bool active = frame_.flags().readingActive;
    const LiveStatus status = link.FinishLiveTick(frame_.doc(), result, reply, active);
    if (status != LiveStatus::Failed && active) {
        frame_.flags().unsavedAcquisition = true;
    }
    if (status != LiveStatus::Running) {
        EndLive();
    }
    frame_.RefreshCommandStates();
    if (onLinkIdle) {
        onLinkIdle();
    }
}

void AcquisitionWindows::EndLive() {
    liveRunning_ = false;
    runDlg_->linkTimer().stop();
    frame_.flags().readingActive = false;
    frame_.view().SetReadingActive(false);
    frame_.view().InvalidateGraph();
}

void AcquisitionWindows::StopReading() {
    if (starting_ != Start::None) {
        // Nothing runs yet: the start is dropped when it comes back.
        startStopped_ = true;
        frame_.RefreshCommandStates();
        return;
    }
    frame_.flags().readingActive = false;
    if (runDlg_->linkWindowExists()) {
        runDlg_->linkTimer().stop();
        frame_.view().SetReadingActive(false);
        liveRunning_ = false;
        // A tick on its way closes the link when it comes back.
        if (!tickInFlight_) {
            runDlg_->link().CloseLink();
        }
    }
    frame_.doc().EndLiveReading();
    frame_.view().InvalidateGraph();
    StorePreviousMeasurementOrWarn(frame_.doc(), frame_.prompts());
}

void AcquisitionWindows::StartSpectral() {
    if (closing_ || starting_ != Start::None) {
        return;
    }
    // The probe and the capture command run on the link thread; the message,
    // the loading window and the timers follow here.
    starting_ = Start::Spectral;
    startStopped_ = false;
    frame_.RefreshCommandStates();
    CLoggerLink& link = *spectralLink_;
    QObject* context = context_.get();
    linkThread_->Post([this, &link, context] {
        const Transfer result = link.TransferSpectralStart();
        QMetaObject::invokeMethod(
            context, [this, result] { FinishSpectralStart(result); }, Qt::QueuedConnection);
    });
}

void AcquisitionWindows::FinishSpectralStart(Transfer result) {
    if (!TakeStart(*spectralLink_)) {
        LinkIdle();
        return;
    }
    if (!spectralLink_->FinishSpectralStart(result)) {
        LinkIdle();
        return;
    }
    CLoadingWindow* window = loading_.Ensure();
    window->SetCancel([this] { CancelAcquisition(); });
    window->CenterOnOwner();
    window->SetRange(0, kSpectralProgressSteps);
    window->SetPosition(0);
    window->ShowNow();
    spectralTimer_.start(kSpectralCycleMs);
    progressTimer_.start(kProgressStepMs);
    frame_.flags().readingActive = true;
    if (onSpectralStarted) {
        onSpectralStarted();
    }
    LinkIdle();
}

void AcquisitionWindows::OnProgressTimer() {
    if (CLoadingWindow* window = loading_.Get()) {
        window->SetPosition(progressCounter_);
    }
    ++progressCounter_;
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::OnSpectralTimer() {
    if (cycleInFlight_ || closing_) {
        return;
    }
    if (loading_.Exists()) {
        progressTimer_.stop();
        loading_.Destroy();
        progressCounter_ = 0;
    }
    if (frame_.flags().readingActive) {
        spectralTimer_.stop();
        // The capture's exchanges run on the link thread; the next cycle is
        // timed from its end, as before.
        cycleInFlight_ = true;
        CLoggerLink& link = *spectralLink_;
        QObject* context = context_.get();
        linkThread_->Post([this, &link, context] {
            auto capture = std::make_shared<std::vector<std::uint8_t>>();
            const Transfer result = link.TransferSpectralCycle(*capture);
            QMetaObject::invokeMethod(
                context, [this, result, capture] { FinishSpectralCycle(result, *capture); },
                Qt::QueuedConnection);
        });
        frame_.RefreshCommandStates();
        return;
    }
    spectralLink_->CloseLink();
    spectralTimer_.stop();
    frame_.view().SetSpectralReadingActive(false);
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::FinishSpectralCycle(Transfer result,
                                             const std::vector<std::uint8_t>& capture) {
    cycleInFlight_ = false;
    if (spectralLink_->FinishSpectralCycle(frame_.doc(), result, capture)) {
        Restore(frame_.dataList());
        frame_.flags().unsavedAcquisition = true;
        spectralTimer_.start(kSpectralCycleMs);
        // The first capture replaced another record; the later ones keep the
        // readout of the same point.
        frame_.view().SetSpectralReadingActive(true);
    } else {
        frame_.flags().readingActive = false;
        frame_.view().SetSpectralReadingActive(false);
    }
    frame_.RefreshCommandStates();
    if (onLinkIdle) {
        onLinkIdle();
    }
}

bool AcquisitionWindows::IsLoading() const {
    return loading_.Exists() || downloading_;
}

void AcquisitionWindows::OnFrameClosing() {
    closing_ = true;
    // A download stops after the block in hand (what it read is dropped); a
    // tick or a capture on its way is waited for and dropped too.
    cancel_ = true;
    linkThread_->Wait();
    downloading_ = false;
    tickInFlight_ = false;
    cycleInFlight_ = false;
    starting_ = Start::None;
    loading_.Destroy();
    if (frame_.flags().readingActive && frame_.doc().display().shownCount > 0) {
        StorePreviousMeasurementOrWarn(frame_.doc(), frame_.prompts());
    }
    runDlg_->linkTimer().stop();
    runDlg_->link().CloseLink();
    spectralTimer_.stop();
    progressTimer_.stop();
    spectralLink_->CloseLink();
    frame_.view().SetSpectralReadingActive(false);
    loading_.Destroy();
}

} // namespace quiver
