#include "ui/acquisition/PollingDialog.h"

#include "logger/LoggerLink.h"

namespace quiver {

namespace {
constexpr int kPollMs = 1000;
} // namespace

CPollingDialog::CPollingDialog(IUsbBackend& backend, IPrompts& prompts, IClock& clock,
                               QWidget* parent)
    : QDialog(parent), link_(std::make_unique<CLoggerLink>(backend, prompts, clock)) {
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &CPollingDialog::OnPollTimer);
}

CPollingDialog::~CPollingDialog() = default;

void CPollingDialog::BeginPolling() {
    connected_ = false;
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.start();
}

void CPollingDialog::OnPollTimer() {
    connected_ = link_->FindLogger() != -1;
    setWindowTitle(connected_ ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    Polled(connected_);
}

void CPollingDialog::done(int result) {
    pollTimer_.stop();
    QDialog::done(result);
}

} // namespace quiver
