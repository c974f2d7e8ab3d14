#pragma once
// What the logger setup, run and download dialogs share: each asks the
// acquisition session for the logger once a second while it is open, shows the
// result in its title ("Connecting..." until the first poll, then "Connected"
// or "Not Connected"), and acts on its OK button only while the last poll found
// it. The dialogs own no link: what they start, the session runs.
//
// The poll's look-up runs on the session's link thread, which carries every
// other use of the USB backend in the window; its answer comes back through the
// session. Until then the title and the connected flag keep the previous
// answer, and a poll that falls due meanwhile is skipped.
#include <QDialog>
#include <QTimer>

#include <cstdint>

namespace quiver {

class CAcquisitionSession;

class CPollingDialog : public QDialog {
    Q_OBJECT
public:
    CPollingDialog(CAcquisitionSession& session, QWidget* parent);
    ~CPollingDialog() override;

    // The one-second poll (the timer's handler): posts the look-up.
    void OnPollTimer();
    // A poll's look-up is on the link thread; its answer has not been taken in.
    bool pollPending() const { return pollPending_; }

    bool connected() const { return connected_; }
    QTimer& pollTimer() { return pollTimer_; }
    CAcquisitionSession& session() { return session_; }

protected:
    // At every opening: "Connecting...", not connected, the timer started.
    void BeginPolling();
    // After each poll, with the title and the connected flag already set.
    virtual void Polled(bool found) { (void)found; }
    // Closing stops the polling; an answer still on its way is dropped.
    void done(int result) override;

private:
    void TakePoll(std::uint64_t opening, bool found);

    CAcquisitionSession& session_;
    QTimer pollTimer_;
    bool connected_ = false;
    bool pollPending_ = false;
    // Counts the openings and closings, so that an answer posted during one is
    // never taken in by the next.
    std::uint64_t opening_ = 0;
};

} // namespace quiver
