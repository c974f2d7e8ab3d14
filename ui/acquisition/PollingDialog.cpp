#include "ui/acquisition/PollingDialog.h"

#include "logger/LinkThread.h"
#include "logger/LoggerLink.h"

#include <QMetaObject>

namespace quiver {

namespace {
constexpr int kPollMs = 1000;
} // namespace

CPollingDialog::CPollingDialog(IUsbBackend& backend, IPrompts& prompts, IClock& clock,
                               CLinkThread& linkThread, QWidget* parent)
    : QDialog(parent), linkThread_(linkThread),
      link_(std::make_unique<CLoggerLink>(backend, prompts, clock)) {
    setWindowTitle(QStringLiteral("Connecting..."));
    pollTimer_.setInterval(kPollMs);
    connect(&pollTimer_, &QTimer::timeout, this, &CPollingDialog::OnPollTimer);
}

CPollingDialog::~CPollingDialog() {
    // The look-up uses the link and posts to this dialog: it must be over before
    // either goes. Its queued answer goes with the dialog.
    if (pollPending_) {
        linkThread_.Wait();
    }
}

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
    CLoggerLink* link = link_.get();
    const std::uint64_t opening = opening_;
    linkThread_.Post([this, link, opening] {
        const bool found = link->FindLogger() != -1;
        QMetaObject::invokeMethod(
            this, [this, opening, found] { TakePoll(opening, found); }, Qt::QueuedConnection);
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

void CPollingDialog::SettleLink() {
    linkThread_.Wait();
}

void CPollingDialog::done(int result) {
    pollTimer_.stop();
    ++opening_;
    QDialog::done(result);
}

} // namespace quiver
