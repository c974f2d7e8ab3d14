#pragma once
// CAcquisitionSession: the one owner of the logger side. It holds the link
// thread, the one CLoggerLink, the timers of the live and the spectral readings
// and the state of the acquisition in hand, and runs every acquisition in two
// steps: the transfer on the link thread (bytes only), the finish on the
// caller's thread (decoding, the document's operations, the reports).
//
// It shows nothing and stores nothing itself: failures, progress, samples,
// captures and endings go to an IAcquisitionListener, which turns them into
// messages, a loading bar, a stored previous measurement. The window and the
// command-line tool drive the same session; the window's timers call
// OnLiveTimer and OnSpectralTimer, the command-line tool calls them after its
// own waits and uses Settle to take in what came back.
//
// What an event does in each state is one table (logger/SessionTransition.h).
#include "base/Clock.h"
#include "logger/LoggerLink.h"
#include "logger/SessionTransition.h"

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace quiver {

class CLinkThread;
class CQMDoc;
class IUsbBackend;

// What the user is told of a failed acquisition (the texts are the link's).
enum class SessionFailure {
    Reading,    // "Failed reading data from the datalogger."
    Writing,    // "Failed writing data to the datalogger."
    Empty,      // "Datalogger internal memory is currently empty." (information)
    Connecting, // "Connecting failed. Ensure logger inserted and try again."
    Denied      // the access notice, with where the udev rule is
};
const char* SessionFailureText(SessionFailure failure);

// The reports of a session, on the caller's thread. Reports are never nested:
// one that comes back while the listener handles another waits until it has
// returned (a loading window that lets events in while it is shown sees the
// end of the download only afterwards).
class IAcquisitionListener {
public:
    virtual ~IAcquisitionListener() = default;
    virtual void Failed(SessionFailure failure) { (void)failure; }
    // The reading ended with the document's record to keep as the previous
    // measurement.
    virtual void StoreRequested(const CQMDoc& doc) { (void)doc; }

    virtual void DownloadBarShown(int maximum) { (void)maximum; }
    virtual void DownloadStepped(int position) { (void)position; }
    // After the last block, after a failure's message, at once on a cancel.
    virtual void DownloadBarClosed() {}
    // The download is over; `replaced` when the record was replaced.
    virtual void DownloadEnded(bool replaced) { (void)replaced; }

    // The live start's reply came back, before the record is replaced.
    virtual void LiveStartArrived() {}
    // The first sample is in the document; `running` unless it was the whole
    // reading (one point).
    virtual void LiveStarted(bool running) { (void)running; }
    virtual void LiveSampleTaken() {}
    // The live reading ended by itself (its points taken or a failure).
    virtual void LiveEnded() {}

    // The spectral reading runs: its first cycle begins.
    virtual void SpectralStarted() {}
    // A spectral cycle fell due: the loading window of the first cycle goes.
    virtual void SpectralCycleDue() {}
    // A capture replaced the record; `first` for the reading's first.
    virtual void CaptureTaken(bool first) { (void)first; }
    // The spectral reading ended (stopped at its next cycle, or a failure).
    virtual void SpectralEnded() {}

    // Stop Reading took effect on a reading (live or spectral).
    virtual void ReadingStopped() {}
    // An exchange came back and was taken in or dropped.
    virtual void LinkIdle() {}
    // The state changed (the command states follow).
    virtual void StateChanged(SessionState state) { (void)state; }
};

class CAcquisitionSession {
public:
    static constexpr int kSpectralCycleMs = 2000;

    CAcquisitionSession(IUsbBackend& usb, IClock& clock, CQMDoc& doc,
                        IAcquisitionListener& listener);
    // Waits for the exchange in hand, drops what has not been taken in.
    ~CAcquisitionSession();
    CAcquisitionSession(const CAcquisitionSession&) = delete;
    CAcquisitionSession& operator=(const CAcquisitionSession&) = delete;

    SessionState state() const { return state_; }

    // The acquisitions. Each is refused (false) unless the session is idle.
    bool Download();
    // `intervalMs` is the live interval; the first live start of a session
    // probes the logger before it, as the run dialog's link window did.
    bool StartLive(int points, std::uint16_t intervalMs);
    bool StartSpectral();
    void Stop();
    void Cancel();
    void OnLiveTimer();
    void OnSpectralTimer();
    // The owner is going: the exchange in hand is waited for and dropped,
    // nothing more is reported (the owner stores a reading in progress).
    void Close();

    // Writes `record` as the setup record on the link thread and waits for it;
    // false after the failure was reported.
    bool WriteSetup(const MeasurementHeader& record);
    // Looks for the logger on the link thread; `answer` is called on the
    // caller's thread with whether it was found (by Drain or Settle).
    void Poll(std::function<void(bool found)> answer);

    // Runs what came back from the link thread (the window's event loop calls
    // it through a queued call; the command-line tool through Settle).
    void Drain();
    // Blocks until nothing is on the link thread and every result was taken
    // in (reports run here, as they arrive).
    void Settle();

    // Asked with the session's own cancel between two blocks of a download (the
    // command-line tool's Ctrl+C); may be called on the link thread. A download
    // whose cancel was asked is dropped whatever its transfer gave.
    std::function<bool()> cancelRequested;
    // What comes back is announced to the caller's event loop (a queued call
    // to Drain); a caller without one (the command-line tool) turns it off and
    // takes everything in by Settle.
    bool queuedDrain = true;
    // Every step of a download is reported; by default steps that arrive faster
    // than they are taken in are reported once, at the latest position.
    bool everyStep = false;

    // Something is on the link thread or waits to be taken in.
    bool LinkBusy() const;
    bool IsDownloading() const {
        return state_ == SessionState::Downloading || state_ == SessionState::Cancelling;
    }
    bool IsStarting() const {
        return state_ == SessionState::ConnectingLive || state_ == SessionState::ConnectingSpectral;
    }
    // A live or spectral reading takes samples (not yet stopped).
    bool IsReading() const;
    // A live reading ran in this session (the run dialog's link window exists).
    bool liveLinkCreated() const { return liveLinkCreated_; }
    // When the next capture is asked for (its start), in seconds.
    std::time_t spectralTime() const { return spectralTime_; }

    QTimer& liveTimer() { return liveTimer_; }
    QTimer& spectralTimer() { return spectralTimer_; }
    const CLoggerLink& link() const { return link_; }
    CLoggerLink& link() { return link_; }
    CQMDoc& doc() { return doc_; }

private:
    void Fire(SessionEvent event);
    void Apply(SessionEffect effect);
    void SetState(SessionState state);
    // Posts `job` to the link thread; it hands its result back with Return.
    void Post(std::function<void()> job);
    // On the link thread: queues `finish` for the caller's thread; `last` ends
    // the job that Post counted.
    void Return(std::function<void()> finish, bool last = true);
    bool CancelAsked() const;

    void PostDownload();
    void PostLiveStart();
    void PostSpectralStart();
    void PostTick();
    void PostCapture();
    void TakeDownload();
    void TakeLiveStart();
    void TakeSpectralStart();
    void TakeTick();
    void TakeCapture();
    void StopReadingNow();
    void EndSpectral();
    void Release();

    IClock& clock_;
    CQMDoc& doc_;
    IAcquisitionListener& listener_;
    std::unique_ptr<CLinkThread> linkThread_;
    CLoggerLink link_;
    QTimer liveTimer_;
    QTimer spectralTimer_;
    SessionState state_ = SessionState::Idle;

    // The results of the link thread, waiting for the caller's thread.
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> finishes_;
    int outstanding_ = 0; // jobs posted whose last result is not queued yet
    bool draining_ = false;
    std::unique_ptr<QObject> context_;

    // What the exchange in hand brought back.
    Transfer result_ = Transfer::Done;
    MemoryImage image_;
    CLoggerLink::LiveReply reply_{};
    std::vector<std::uint8_t> capture_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> latestStep_{0};
    std::atomic<bool> stepPosted_{false};
    bool barShown_ = false;

    int livePoints_ = 0;
    std::uint16_t liveInterval_ = 0;
    bool liveLinkCreated_ = false;
    // When the capture in hand was asked for (its start).
    std::time_t spectralTime_ = 0;
    std::int64_t spectralTimeMs_ = 0;
    bool firstCapture_ = false;
};

} // namespace quiver
