#include "app/AcquisitionWindows.h"

#include "app/MainFrame.h"

namespace quiver {

AcquisitionWindows::AcquisitionWindows(CMainFrame& frame) : frame_(frame) {}
AcquisitionWindows::~AcquisitionWindows() = default;

void AcquisitionWindows::LoggerSetup() {}
void AcquisitionWindows::Download() {}
void AcquisitionWindows::Run() {}
void AcquisitionWindows::StartSpectral() {}
void AcquisitionWindows::StopReading() {}
void AcquisitionWindows::OnSpectralTimer() {
    frame_.timer(1).stop();
}
void AcquisitionWindows::OnProgressTimer() {
    frame_.timer(4).stop();
}
bool AcquisitionWindows::IsLoading() const {
    return false;
}
void AcquisitionWindows::OnFrameClosing() {}

} // namespace quiver
