#pragma once
// What the logger setup, run and download dialogs share: each owns its own link
// to the logger, polls for it once a second while it is open, shows the result
// in its title ("Connecting..." until the first poll, then "Connected" or "Not
// Connected"), and acts on its OK button only while the last poll found it.
#include <QDialog>
#include <QTimer>

#include <memory>

namespace quiver {

class CLoggerLink;
class IClock;
class IPrompts;
class IUsbBackend;

class CPollingDialog : public QDialog {
    Q_OBJECT
public:
    CPollingDialog(IUsbBackend& backend, IPrompts& prompts, IClock& clock, QWidget* parent);
    ~CPollingDialog() override;

    // The one-second poll (the timer's handler).
    void OnPollTimer();

    bool connected() const { return connected_; }
    QTimer& pollTimer() { return pollTimer_; }
    CLoggerLink& link() { return *link_; }

protected:
    // At every opening: "Connecting...", not connected, the timer started.
    void BeginPolling();
    // After each poll, with the title and the connected flag already set.
    virtual void Polled(bool found) { (void)found; }
    // Closing stops the polling.
    void done(int result) override;

private:
    std::unique_ptr<CLoggerLink> link_;
    QTimer pollTimer_;
    bool connected_ = false;
};

} // namespace quiver
