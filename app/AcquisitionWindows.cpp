#include "app/AcquisitionWindows.h"

#include "app/FrameContext.h"
#include "base/Prompts.h"
#include "base/Settings.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/UdevRule.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/LoggerSetupDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"

#include <QDir>

namespace quiver {

namespace {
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
    : frame_(frame), session_(usb, frame.clock(), frame.doc(), *this),
      setupDlg_(std::make_unique<CLoggerSetupDlg>(session_, frame.prompts(), frame.clock(),
                                                  &frame.mainWindow())),
      downloadDlg_(std::make_unique<CDownloadDlg>(session_, &frame.mainWindow())),
      runDlg_(std::make_unique<CRunDlg>(session_, frame.prompts(), &frame.mainWindow())),
      loading_(&frame.mainWindow()), runModal_([](QDialog& dialog) { dialog.exec(); }) {
    downloadDlg_->SetDownload([this] { return session_.Download(); });
    runDlg_->SetStartReading([this](int points, std::uint16_t intervalMs) {
        return session_.StartLive(points, intervalMs);
    });
    progressTimer_.setInterval(kProgressStepMs);
    QObject::connect(&progressTimer_, &QTimer::timeout, [this] { OnProgressTimer(); });
}

AcquisitionWindows::~AcquisitionWindows() {
    progressTimer_.stop();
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
    // The download itself ends later (DownloadEnded).
}

void AcquisitionWindows::Run() {
    Settings& settings = frame_.settings();
    runDlg_->Prepare(settings.rtSampIndex, settings.rtSampPoints);
    runModal_(*runDlg_);
    // The reading itself starts later (LiveStarted).
}

void AcquisitionWindows::StartSpectral() {
    // The probe and the capture command run on the link thread; the message,
    // the loading window and the timers follow when they are back.
    session_.StartSpectral();
}

void AcquisitionWindows::StopReading() {
    session_.Stop();
}

void AcquisitionWindows::CancelAcquisition() {
    session_.Cancel();
}

bool AcquisitionWindows::IsLoading() const {
    return loading_.Exists() || session_.IsDownloading();
}

void AcquisitionWindows::OnProgressTimer() {
    if (CLoadingWindow* window = loading_.Get()) {
        window->SetPosition(progressCounter_);
    }
    ++progressCounter_;
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::OnFrameClosing() {
    // A download stops after the block in hand (what it read is dropped); a
    // tick or a capture on its way is waited for and dropped too; a reading in
    // progress is stored.
    session_.Close();
    if (frame_.flags().readingActive && frame_.doc().display().shownCount > 0) {
        StorePreviousMeasurementOrWarn(frame_.doc(), frame_.prompts());
    }
    progressTimer_.stop();
    progressCounter_ = 0;
    frame_.view().SetSpectralReadingActive(false);
    loading_.Destroy();
}

// --- The session's reports --------------------------------------------------

void AcquisitionWindows::Failed(SessionFailure failure) {
    QString text = QString::fromLatin1(SessionFailureText(failure));
    if (failure == SessionFailure::Denied) {
        text += QStringLiteral("\nThe udev rule: ") + QDir::toNativeSeparators(UdevRulePath());
    }
    frame_.prompts().ShowMessage(text, failure == SessionFailure::Empty ? PromptIcon::Information
                                                                        : PromptIcon::None);
}

void AcquisitionWindows::StoreRequested(const CQMDoc& doc) {
    StorePreviousMeasurementOrWarn(doc, frame_.prompts());
}

void AcquisitionWindows::DownloadBarShown(int maximum) {
    CLoadingWindow* window = loading_.Ensure();
    window->SetCancel([this] { CancelAcquisition(); });
    window->PlaceOnView(&frame_.view());
    window->SetRange(0, maximum);
    window->SetPosition(0);
    // Showing lets the window's expose in, and with it what the link thread
    // sent meanwhile: the session holds it back until this report returns.
    window->ShowNow();
    if (onLoadingProgress) {
        onLoadingProgress(*window);
    }
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::DownloadStepped(int position) {
    if (CLoadingWindow* window = loading_.Get()) {
        window->SetPosition(position);
        if (onLoadingProgress) {
            onLoadingProgress(*window);
        }
    }
}

void AcquisitionWindows::DownloadBarClosed() {
    loading_.Destroy();
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::DownloadEnded(bool replaced) {
    loading_.Destroy();
    if (replaced) {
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
        onDownloadFinished(replaced);
    }
}

void AcquisitionWindows::LiveStartArrived() {
    frame_.view().StartLiveWindow();
}

void AcquisitionWindows::LiveStarted(bool running) {
    // A reading of one point ends at its first sample (LiveEnded follows).
    if (running) {
        frame_.flags().readingActive = true;
        frame_.flags().openPromptArmed = true;
        frame_.flags().downloadPromptArmed = true;
    }
}

void AcquisitionWindows::LiveSampleTaken() {
    frame_.flags().unsavedAcquisition = true;
}

void AcquisitionWindows::LiveEnded() {
    frame_.flags().readingActive = false;
    frame_.view().SetReadingActive(false);
    frame_.view().InvalidateGraph();
}

void AcquisitionWindows::SpectralStarted() {
    CLoadingWindow* window = loading_.Ensure();
    window->SetCancel([this] { CancelAcquisition(); });
    window->CenterOnOwner();
    window->SetRange(0, kSpectralProgressSteps);
    window->SetPosition(0);
    window->ShowNow();
    progressTimer_.start(kProgressStepMs);
    frame_.flags().readingActive = true;
    // The Analysis window's burst view follows from here; the captures
    // themselves go to the document's capture history.
    if (onSpectralStarted) {
        onSpectralStarted();
    }
}

void AcquisitionWindows::SpectralCycleDue() {
    if (loading_.Exists()) {
        progressTimer_.stop();
        loading_.Destroy();
        progressCounter_ = 0;
    }
}

void AcquisitionWindows::CaptureTaken(bool first) {
    (void)first;
    Restore(frame_.dataList());
    frame_.flags().unsavedAcquisition = true;
    // The first capture replaced another record; the later ones keep the
    // readout of the same point.
    frame_.view().SetSpectralReadingActive(true);
}

void AcquisitionWindows::SpectralEnded() {
    frame_.flags().readingActive = false;
    frame_.view().SetSpectralReadingActive(false);
}

void AcquisitionWindows::ReadingStopped() {
    frame_.flags().readingActive = false;
    if (session_.liveLinkCreated()) {
        frame_.view().SetReadingActive(false);
    }
    frame_.view().InvalidateGraph();
}

void AcquisitionWindows::LinkIdle() {
    frame_.RefreshCommandStates();
    if (onLinkIdle) {
        onLinkIdle();
    }
}

void AcquisitionWindows::StateChanged(SessionState state) {
    (void)state;
    frame_.RefreshCommandStates();
}

} // namespace quiver
