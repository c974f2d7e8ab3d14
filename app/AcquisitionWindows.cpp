#include "app/AcquisitionWindows.h"

#include "app/FrameContext.h"
#include "base/Settings.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "logger/LoggerLink.h"
#include "ui/acquisition/DownloadDlg.h"
#include "ui/acquisition/LoggerSetupDlg.h"
#include "ui/acquisition/RunDlg.h"
#include "ui/graph/QMView.h"
#include "ui/lists/DataListDlg.h"
#include "ui/lists/FreeFallDlg.h"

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
    : frame_(frame), setupDlg_(std::make_unique<CLoggerSetupDlg>(
                         usb, frame.prompts(), frame.clock(), &frame.mainWindow())),
      downloadDlg_(
          std::make_unique<CDownloadDlg>(usb, frame.prompts(), frame.clock(), &frame.mainWindow())),
      runDlg_(std::make_unique<CRunDlg>(usb, frame.prompts(), frame.clock(), &frame.mainWindow())),
      spectralLink_(std::make_unique<CLoggerLink>(usb, frame.prompts(), frame.clock())),
      loading_(&frame.mainWindow()), runModal_([](QDialog& dialog) { dialog.exec(); }) {
    downloadDlg_->SetDownload([this](CLoggerLink& link) { return DownloadInto(link); });
    runDlg_->SetStartReading(
        [this](CLoggerLink& link, int points) { return StartLive(link, points); });
    QObject::connect(&runDlg_->linkTimer(), &QTimer::timeout, &frame.mainWindow(),
                     [this] { OnLiveTimer(); });
    spectralTimer_.setInterval(kSpectralCycleMs);
    progressTimer_.setInterval(kProgressStepMs);
    QObject::connect(&spectralTimer_, &QTimer::timeout, [this] { OnSpectralTimer(); });
    QObject::connect(&progressTimer_, &QTimer::timeout, [this] { OnProgressTimer(); });
}

AcquisitionWindows::~AcquisitionWindows() {
    runDlg_->linkTimer().stop();
    loading_.Destroy();
}

void AcquisitionWindows::LoggerSetup() {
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
    if (downloadDlg_->downloaded()) {
        frame_.flags().unsavedAcquisition = true;
    }
}

bool AcquisitionWindows::DownloadInto(CLoggerLink& link) {
    DownloadProgress progress;
    progress.show = [this](int maximum) {
        CLoadingWindow* window = loading_.Ensure();
        window->PlaceOnView(&frame_.view());
        window->SetRange(0, maximum);
        window->SetPosition(0);
        window->ShowNow();
        if (onLoadingProgress) {
            onLoadingProgress(*window);
        }
    };
    progress.step = [this](int position) {
        if (CLoadingWindow* window = loading_.Get()) {
            window->SetPosition(position);
            if (onLoadingProgress) {
                onLoadingProgress(*window);
            }
        }
    };
    progress.close = [this] { loading_.Destroy(); };
    const bool ok = link.DownloadMemory(frame_.doc(), progress);
    loading_.Destroy();
    if (ok) {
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
    return ok;
}

void AcquisitionWindows::Run() {
    Settings& settings = frame_.settings();
    runDlg_->Prepare(settings.rtSampIndex, settings.rtSampPoints);
    runModal_(*runDlg_);
    if (runDlg_->readingStarted()) {
        frame_.flags().openPromptArmed = true;
        frame_.flags().downloadPromptArmed = true;
    }
}

bool AcquisitionWindows::StartLive(CLoggerLink& link, int points) {
    CQMView& view = frame_.view();
    view.StartLiveWindow();
    const LiveStatus status = link.StartLiveReading(frame_.doc(), points);
    if (status != LiveStatus::Running) {
        // A reading of one point ends at its first sample; a failed start keeps
        // the previous record.
        view.SetReadingActive(false);
        view.InvalidateGraph();
        return false;
    }
    frame_.flags().readingActive = true;
    runDlg_->linkTimer().start(link.record().rateCode);
    return true;
}

void AcquisitionWindows::OnLiveTimer() {
    const bool active = frame_.flags().readingActive;
    const LiveStatus status = runDlg_->link().LiveTick(frame_.doc(), active);
    if (status != LiveStatus::Failed && active) {
        frame_.flags().unsavedAcquisition = true;
    }
    if (status != LiveStatus::Running) {
        EndLive();
    }
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::EndLive() {
    runDlg_->linkTimer().stop();
    frame_.flags().readingActive = false;
    frame_.view().SetReadingActive(false);
    frame_.view().InvalidateGraph();
}

void AcquisitionWindows::StopReading() {
    frame_.flags().readingActive = false;
    if (runDlg_->linkWindowExists()) {
        runDlg_->linkTimer().stop();
        frame_.view().SetReadingActive(false);
        runDlg_->link().CloseLink();
    }
    frame_.doc().EndLiveReading();
    frame_.view().InvalidateGraph();
    StorePreviousMeasurementOrWarn(frame_.doc(), frame_.prompts());
}

void AcquisitionWindows::StartSpectral() {
    if (!spectralLink_->BeginSpectralReading()) {
        return;
    }
    CLoadingWindow* window = loading_.Ensure();
    window->CenterOnOwner();
    window->SetRange(0, kSpectralProgressSteps);
    window->SetPosition(0);
    window->ShowNow();
    spectralTimer_.start(kSpectralCycleMs);
    progressTimer_.start(kProgressStepMs);
    frame_.flags().readingActive = true;
}

void AcquisitionWindows::OnProgressTimer() {
    if (CLoadingWindow* window = loading_.Get()) {
        window->SetPosition(progressCounter_);
    }
    ++progressCounter_;
    frame_.RefreshCommandStates();
}

void AcquisitionWindows::OnSpectralTimer() {
    if (loading_.Exists()) {
        progressTimer_.stop();
        loading_.Destroy();
        progressCounter_ = 0;
    }
    if (frame_.flags().readingActive) {
        spectralTimer_.stop();
        if (spectralLink_->ContinueSpectral(frame_.doc())) {
            Restore(frame_.dataList());
            frame_.flags().unsavedAcquisition = true;
            spectralTimer_.start(kSpectralCycleMs);
            // The first capture replaced another record; the later ones keep
            // the readout of the same point.
            frame_.view().SetSpectralReadingActive(true);
        } else {
            frame_.flags().readingActive = false;
            frame_.view().SetSpectralReadingActive(false);
        }
    } else {
        spectralLink_->CloseLink();
        spectralTimer_.stop();
        frame_.view().SetSpectralReadingActive(false);
    }
    frame_.RefreshCommandStates();
}

bool AcquisitionWindows::IsLoading() const {
    return loading_.Exists();
}

void AcquisitionWindows::OnFrameClosing() {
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
