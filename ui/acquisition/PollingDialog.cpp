#include "ui/acquisition/PollingDialog.h"

#include "logger/AcquisitionSession.h"

#include <QPointer>

namespace quiver {

namespace {
constexpr int kPollMs = 1000;
} // namespace

CPollingDialog::CPollingDialog(CAcquisitionSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &CPollingDialog::OnPollTimer);
}

// An answer that comes back after the dialog went is dropped (the session
// outlives its dialogs).
CPollingDialog::~CPollingDialog() = default;

void CPollingDialog::BeginPolling() {
    ++opening_;
    connected_ = false;
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.start();
}

void CPollingDialog::OnPollTimer() {
    if (pollPending_) {
        return; // the previous poll is still on its way
    }
    pollPending_ = true;
    const std::uint64_t opening = opening_;
    QPointer<CPollingDialog> self(this);
    session_.Poll([self, opening](bool found) {
        if (self) {
            self->TakePoll(opening, found);
        }
    });
}

void CPollingDialog::TakePoll(std::uint64_t opening, bool found) {
    pollPending_ = false;
    if (opening != opening_) {
        return; // closed or opened again since it was posted
    }
    connected_ = found;
    setWindowTitle(connected_ ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
    Polled(connected_);
}

void CPollingDialog::done(int result) {
    pollTimer_.stop();
    ++opening_;
    QDialog::done(result);
}

} // namespace quiver
