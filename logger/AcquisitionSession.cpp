#include "logger/AcquisitionSession.h"

#include "document/QMDoc.h"
#include "logger/DialogRules.h"
#include "logger/LinkThread.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <optional>
#include <thread>

namespace quiver {

namespace {

using S = SessionState;
using E = SessionEvent;
using F = SessionEffect;

} // namespace

const char* SessionFailureText(SessionFailure failure) {
    switch (failure) {
    case SessionFailure::Reading:
        return kFailedReadingText;
    case SessionFailure::Writing:
        return kFailedWritingText;
    case SessionFailure::Empty:
        return kMemoryEmptyText;
    case SessionFailure::Connecting:
        return kConnectingFailedText;
    case SessionFailure::Denied:
        return kAccessDeniedText;
    }
    return "";
}

CAcquisitionSession::CAcquisitionSession(IUsbBackend& usb, IClock& clock, CQMDoc& doc,
                                         IAcquisitionListener& listener)
    : clock_(clock), doc_(doc), listener_(listener), linkThread_(std::make_unique<CLinkThread>()),
      link_(usb), context_(std::make_unique<QObject>()) {
    spectralTimer_.setInterval(kSpectralCycleMs);
    QObject::connect(&liveTimer_, &QTimer::timeout, [this] { OnLiveTimer(); });
    QObject::connect(&spectralTimer_, &QTimer::timeout, [this] { OnSpectralTimer(); });
}

CAcquisitionSession::~CAcquisitionSession() {
    cancel_ = true;
    linkThread_->Wait();
    context_.reset();
    liveTimer_.stop();
    spectralTimer_.stop();
}

bool CAcquisitionSession::IsReading() const {
    switch (state_) {
    case S::Live:
    case S::LiveExchange:
    case S::SpectralFirst:
    case S::SpectralRepeating:
    case S::SpectralExchange:
        return true;
    default:
        return false;
    }
}

bool CAcquisitionSession::LinkBusy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outstanding_ > 0 || !finishes_.empty();
}

bool CAcquisitionSession::Download() {
    if (state_ != S::Idle) {
        return false;
    }
    Fire(E::Download);
    return true;
}

bool CAcquisitionSession::StartLive(int points, std::uint16_t intervalMs) {
    if (state_ != S::Idle) {
        return false;
    }
    livePoints_ = points;
    liveInterval_ = intervalMs;
    Fire(E::StartLive);
    return true;
}

bool CAcquisitionSession::StartSpectral() {
    if (state_ != S::Idle) {
        return false;
    }
    Fire(E::StartSpectral);
    return true;
}

void CAcquisitionSession::Stop() {
    Fire(E::Stop);
}

void CAcquisitionSession::Cancel() {
    Fire(E::Cancel);
}

void CAcquisitionSession::OnLiveTimer() {
    if (state_ == S::Live || state_ == S::LiveExchange) {
        Fire(E::Timer);
    }
}

void CAcquisitionSession::OnSpectralTimer() {
    switch (state_) {
    case S::SpectralFirst:
    case S::SpectralRepeating:
    case S::SpectralExchange:
    case S::SpectralStopping:
    case S::SpectralStoppingExchange:
        Fire(E::Timer);
        break;
    default:
        spectralTimer_.stop();
        break;
    }
}

void CAcquisitionSession::Close() {
    Fire(E::Close);
}

void CAcquisitionSession::Fire(SessionEvent event) {
    const SessionStep step = SessionTransition(state_, event);
    const SessionState from = state_;
    SetState(step.next);
    if (step.effect == F::Drop) {
        link_.CloseLink();
        link_.cancelRequested = nullptr;
        image_ = MemoryImage{};
        if (from == S::Cancelling) {
            listener_.DownloadEnded(false);
        }
        return;
    }
    if (step.effect == F::Release) {
        Release();
        return;
    }
    Apply(step.effect);
}

void CAcquisitionSession::SetState(SessionState state) {
    if (state != state_) {
        state_ = state;
        listener_.StateChanged(state);
    }
}

void CAcquisitionSession::Apply(SessionEffect effect) {
    switch (effect) {
    case F::None:
    case F::Drop:
    case F::Release:
        break;
    case F::PostDownload:
        PostDownload();
        break;
    case F::PostLiveStart:
        PostLiveStart();
        break;
    case F::PostSpectralStart:
        PostSpectralStart();
        break;
    case F::PostTick:
        PostTick();
        break;
    case F::PostCapture:
        PostCapture();
        break;
    case F::TakeDownload:
        TakeDownload();
        break;
    case F::TakeLiveStart:
        TakeLiveStart();
        break;
    case F::TakeSpectralStart:
        TakeSpectralStart();
        break;
    case F::TakeTick:
        TakeTick();
        break;
    case F::TakeCapture:
        TakeCapture();
        break;
    case F::RaiseCancel:
        cancel_ = true;
        if (barShown_) {
            barShown_ = false;
            listener_.DownloadBarClosed();
        }
        break;
    case F::StopReading:
        StopReadingNow();
        break;
    case F::EndSpectral:
        EndSpectral();
        break;
    }
}

void CAcquisitionSession::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++outstanding_;
    }
    linkThread_->Post(std::move(job));
}

void CAcquisitionSession::Return(std::function<void()> finish, bool last) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishes_.push_back(std::move(finish));
        if (last) {
            --outstanding_;
        }
    }
    ready_.notify_all();
    QMetaObject::invokeMethod(
        context_.get(), [this] { Drain(); }, Qt::QueuedConnection);
}

void CAcquisitionSession::Drain() {
    if (draining_) {
        return; // the outer drain takes it once the report in hand returned
    }
    draining_ = true;
    for (;;) {
        std::function<void()> finish;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (finishes_.empty()) {
                break;
            }
            finish = std::move(finishes_.front());
            finishes_.pop_front();
        }
        finish();
    }
    draining_ = false;
}

void CAcquisitionSession::Settle() {
    for (;;) {
        Drain();
        std::unique_lock<std::mutex> lock(mutex_);
        if (draining_) {
            // Called from a report: what came back waits for the outer drain.
            ready_.wait(lock, [this] { return outstanding_ == 0; });
            return;
        }
        if (finishes_.empty() && outstanding_ == 0) {
            return;
        }
        // An instant answer is usually back within microseconds: look again a
        // few times before sleeping on the condition.
        for (int spin = 0; spin < 64 && finishes_.empty() && outstanding_ != 0; ++spin) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        ready_.wait(lock, [this] { return !finishes_.empty() || outstanding_ == 0; });
    }
}

bool CAcquisitionSession::CancelAsked() const {
    return cancel_.load() || (cancelRequested && cancelRequested());
}

bool CAcquisitionSession::WriteSetup(const MeasurementHeader& record) {
    // The write is short: it waits here, after any poll still on its way.
    bool ok = false;
    linkThread_->Post([this, &record, &ok] {
        link_.record() = record;
        ok = link_.WriteSetup();
        link_.CloseLink();
    });
    linkThread_->Wait();
    if (!ok) {
        listener_.Failed(SessionFailure::Writing);
    }
    return ok;
}

void CAcquisitionSession::Poll(std::function<void(bool found)> answer) {
    Post([this, answer = std::move(answer)]() mutable {
        const bool found = link_.FindLogger() != -1;
        Return([this, answer = std::move(answer), found] {
            answer(found);
            // The command states wait for the link thread to have nothing in hand.
            listener_.LinkIdle();
        });
    });
}

// --- Download ---------------------------------------------------------------

void CAcquisitionSession::PostDownload() {
    cancel_ = false;
    barShown_ = false;
    stepPosted_ = false;
    image_ = MemoryImage{};
    link_.cancelRequested = [this] { return CancelAsked(); };
    Post([this] {
        DownloadProgress progress;
        progress.show = [this](int maximum) {
            Return(
                [this, maximum] {
                    if (state_ == S::Downloading) {
                        barShown_ = true;
                        listener_.DownloadBarShown(maximum);
                    }
                },
                false);
        };
        progress.step = [this](int position) {
            if (everyStep) {
                Return(
                    [this, position] {
                        if (state_ == S::Downloading) {
                            listener_.DownloadStepped(position);
                        }
                    },
                    false);
                return;
            }
            // One step in the queue at a time: the bar shows the latest.
            latestStep_ = position;
            if (!stepPosted_.exchange(true)) {
                Return(
                    [this] {
                        stepPosted_ = false;
                        if (state_ == S::Downloading) {
                            listener_.DownloadStepped(latestStep_);
                        }
                    },
                    false);
            }
        };
        const Transfer result = link_.TransferMemory(image_, progress);
        Return([this, result] {
            result_ = result;
            Fire(E::Back);
            listener_.LinkIdle();
        });
    });
}

void CAcquisitionSession::TakeDownload() {
    link_.cancelRequested = nullptr;
    auto closeBar = [this] {
        if (barShown_) {
            barShown_ = false;
            listener_.DownloadBarClosed();
        }
    };
    const MemoryImage image = std::move(image_);
    image_ = MemoryImage{};
    if (CancelAsked()) {
        // Also when the block in hand failed meanwhile: the user asked to stop.
        link_.CloseLink();
        closeBar();
        listener_.DownloadEnded(false);
        return;
    }
    switch (result_) {
    case Transfer::NotConnected:
        listener_.DownloadEnded(false);
        return;
    case Transfer::Refused:
        listener_.Failed(SessionFailure::Connecting);
        listener_.DownloadEnded(false);
        return;
    case Transfer::Denied:
        listener_.Failed(SessionFailure::Denied);
        listener_.DownloadEnded(false);
        return;
    case Transfer::Empty:
        listener_.Failed(SessionFailure::Empty);
        listener_.DownloadEnded(false);
        return;
    case Transfer::Failed:
        link_.CloseLink();
        listener_.Failed(SessionFailure::Reading);
        closeBar();
        listener_.DownloadEnded(false);
        return;
    case Transfer::Cancelled:
        closeBar();
        listener_.DownloadEnded(false);
        return;
    case Transfer::Done:
        break;
    }
    closeBar();
    MeasurementRecord record = DecodeMemoryImage(image);
    const bool hasSamples = !record.samples.empty();
    // A download of events only does not switch the graph on, and the refreshed
    // display state (shownCount 0) shows nothing; it is not stored either.
    doc_.ReplaceWithDownload(std::move(record));
    if (hasSamples) {
        listener_.StoreRequested(doc_);
    }
    listener_.DownloadEnded(true);
}

// --- Live reading -----------------------------------------------------------

void CAcquisitionSession::PostLiveStart() {
    // The first RUN of a session probes the logger before the start.
    const bool probe = !liveLinkCreated_;
    liveLinkCreated_ = true;
    const std::uint16_t interval = liveInterval_;
    Post([this, probe, interval] {
        if (probe) {
            link_.ProbeLogger();
        }
        CLoggerLink::LiveReply reply{};
        const Transfer result = link_.TransferLiveStart(interval, reply);
        Return([this, result, reply] {
            result_ = result;
            reply_ = reply;
            Fire(E::Back);
            listener_.LinkIdle();
        });
    });
}

void CAcquisitionSession::TakeLiveStart() {
    listener_.LiveStartArrived();
    auto fail = [this](std::optional<SessionFailure> failure) {
        link_.CloseLink();
        if (failure) {
            listener_.Failed(*failure);
        }
        listener_.LiveEnded();
        Fire(E::Ended);
    };
    switch (result_) {
    case Transfer::Done:
        break;
    case Transfer::Failed:
        return fail(SessionFailure::Reading);
    case Transfer::Refused:
        return fail(SessionFailure::Connecting);
    case Transfer::Denied:
        return fail(SessionFailure::Denied);
    case Transfer::NotConnected:
    case Transfer::Empty:
    case Transfer::Cancelled:
        return fail(std::nullopt);
    }

    // The record is replaced only now that the first reply arrived.
    MeasurementHeader header;
    header.rateCode = liveInterval_;
    const std::time_t now = clock_.Now();
    SetHeaderStartTime(header, now);
    header.sampleCount = 1;
    const ReadingMg first = DecodeLiveRecord(reply_.data());
    doc_.BeginLiveReading(header, now, ToSample(first),
                          static_cast<std::size_t>(std::clamp(livePoints_, kMinPoints, kMaxPoints)),
                          ToReading(first));
    if (doc_.display().shownCount < livePoints_) {
        liveTimer_.start(liveInterval_);
        listener_.LiveStarted(true);
        return;
    }
    // One point was all that was asked for: the reading is complete.
    doc_.EndLiveReading();
    listener_.StoreRequested(doc_);
    link_.CloseLink();
    listener_.LiveStarted(false);
    listener_.LiveEnded();
    Fire(E::Ended);
}

void CAcquisitionSession::PostTick() {
    Post([this] {
        CLoggerLink::LiveReply reply{};
        const Transfer result = link_.TransferLiveTick(reply);
        Return([this, result, reply] {
            result_ = result;
            reply_ = reply;
            Fire(E::Back);
            listener_.LinkIdle();
        });
    });
}

void CAcquisitionSession::TakeTick() {
    // An ending stops the timer first, so that no tick falls due while a
    // message or the store is in hand.
    auto end = [this] {
        listener_.LiveEnded();
        Fire(E::Ended);
    };
    switch (result_) {
    case Transfer::Done:
        break;
    case Transfer::Failed:
        // The samples received so far stay; nothing is stored.
        liveTimer_.stop();
        doc_.EndLiveReading();
        link_.CloseLink();
        listener_.Failed(SessionFailure::Reading);
        return end();
    default:
        liveTimer_.stop();
        link_.CloseLink();
        return end();
    }
    const ReadingMg mg = DecodeLiveRecord(reply_.data());
    doc_.AppendLiveSample(ToSample(mg), true, ToReading(mg));
    listener_.LiveSampleTaken();
    if (livePoints_ <= doc_.display().shownCount) {
        liveTimer_.stop();
        doc_.EndLiveReading();
        listener_.StoreRequested(doc_);
        link_.CloseLink();
        end();
    }
}

void CAcquisitionSession::StopReadingNow() {
    liveTimer_.stop();
    listener_.ReadingStopped();
    doc_.EndLiveReading();
    // A live reading without an exchange on its way lets the link go now; one
    // with a tick on its way when it comes back; a spectral reading at its
    // next cycle.
    if (state_ == S::Idle) {
        link_.CloseLink();
    }
    listener_.StoreRequested(doc_);
}

// --- Spectral reading -------------------------------------------------------

void CAcquisitionSession::PostSpectralStart() {
    Post([this] {
        const Transfer result = link_.TransferSpectralStart();
        Return([this, result] {
            result_ = result;
            Fire(E::Back);
            listener_.LinkIdle();
        });
    });
}

void CAcquisitionSession::TakeSpectralStart() {
    switch (result_) {
    case Transfer::Done:
        break;
    case Transfer::NotConnected:
    case Transfer::Refused:
    case Transfer::Denied:
        listener_.Failed(SessionFailure::Connecting);
        Fire(E::Ended);
        return;
    default:
        // The capture command could not be sent: the transfer closed the link
        // and nothing is shown.
        Fire(E::Ended);
        return;
    }
    spectralTime_ = clock_.Now();
    spectralTimeMs_ = clock_.NowMs();
    firstCapture_ = true;
    listener_.SpectralStarted();
    spectralTimer_.start(kSpectralCycleMs);
}

void CAcquisitionSession::PostCapture() {
    listener_.SpectralCycleDue();
    // The next cycle is timed from the end of this one.
    spectralTimer_.stop();
    Post([this] {
        auto capture = std::make_shared<std::vector<std::uint8_t>>();
        const Transfer result = link_.TransferSpectralCycle(*capture);
        Return([this, result, capture] {
            result_ = result;
            capture_ = std::move(*capture);
            Fire(E::Back);
            listener_.LinkIdle();
        });
    });
}

void CAcquisitionSession::TakeCapture() {
    const bool ok = result_ == Transfer::Done && capture_.size() == kSpectralBytes;
    if (ok) {
        MeasurementRecord record = DecodeSpectralCapture(capture_.data(), spectralTime_);
        record.captureStartsMs = {spectralTimeMs_};
        Capture capture;
        capture.header = record.header;
        capture.startMs = spectralTimeMs_;
        capture.samples = record.samples;
        capture.readings = record.readings;
        const bool first = firstCapture_;
        firstCapture_ = false;
        if (first) {
            doc_.ClearCaptureHistory();
        }
        doc_.AppendCapture(std::move(capture));
        doc_.ReplaceRecord(std::move(record));
        listener_.StoreRequested(doc_);
        spectralTimer_.start(kSpectralCycleMs);
        listener_.CaptureTaken(first);
    } else {
        link_.CloseLink();
        if (result_ == Transfer::Failed) {
            listener_.Failed(SessionFailure::Reading);
        }
    }
    capture_.clear();
    spectralTime_ = clock_.Now();
    spectralTimeMs_ = clock_.NowMs();
    if (!ok) {
        listener_.SpectralEnded();
        Fire(E::Ended);
    }
}

void CAcquisitionSession::EndSpectral() {
    listener_.SpectralCycleDue();
    link_.CloseLink();
    spectralTimer_.stop();
    listener_.SpectralEnded();
}

void CAcquisitionSession::Release() {
    cancel_ = true;
    linkThread_->Wait();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishes_.clear();
        outstanding_ = 0;
    }
    link_.cancelRequested = nullptr;
    image_ = MemoryImage{};
    liveTimer_.stop();
    spectralTimer_.stop();
    link_.CloseLink();
}

} // namespace quiver
