#pragma once
// What the logger setup, run and download dialogs share: each owns its own link
// to the logger, polls for it once a second while it is open, shows the result
// in its title ("Connecting..." until the first poll, then "Connected" or "Not
// Connected"), and acts on its OK button only while the last poll found it.
//
// The poll's look-up runs on the link thread, which carries every other use of
// the USB backend in the window; its answer comes back by a queued call. Until
// then the title and the connected flag keep the previous answer, and a poll
// that falls due meanwhile is skipped.
#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace quiver {

class CLinkThread;
class CLoggerLink;
class IClock;
class IPrompts;
class IUsbBackend;

class CPollingDialog : public QDialog {
    Q_OBJECT
public:
    CPollingDialog(IUsbBackend& backend, IPrompts& prompts, IClock& clock, CLinkThread& linkThread,
                   QWidget* parent);
    // Waits for a poll still on the link thread.
    ~CPollingDialog() override;

    // The one-second poll (the timer's handler): posts the look-up.
    void OnPollTimer();
    // A poll's look-up is on the link thread; its answer has not been taken in.
    bool pollPending() const { return pollPending_; }

    bool connected() const { return connected_; }
    QTimer& pollTimer() { return pollTimer_; }
    CLoggerLink& link() { return *link_; }
    CLinkThread& linkThread() { return linkThread_; }

protected:
    // At every opening: "Connecting...", not connected, the timer started.
    void BeginPolling();
    // After each poll, with the title and the connected flag already set.
    virtual void Polled(bool found) { (void)found; }
    // Closing stops the polling; an answer still on its way is dropped.
    void done(int result) override;
    // Before the dialog uses its link on this thread: waits until the link
    // thread has nothing in hand (at most a poll's look-up, which opens nothing).
    void SettleLink();

private:
    void TakePoll(std::uint64_t opening, bool found);

    CLinkThread& linkThread_;
    std::unique_ptr<CLoggerLink> link_;
    QTimer pollTimer_;
    bool connected_ = false;
    bool pollPending_ = false;
    // Counts the openings and closings, so that an answer posted during one is
    // never taken in by the next.
    std::uint64_t opening_ = 0;
};

} // namespace quiver
