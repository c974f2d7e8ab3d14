#include "ui/analysis/AnalysisRunner.h"

#include <QMetaObject>

namespace quiver {

CAnalysisRunner::CAnalysisRunner(QObject* parent) : QObject(parent) {}

CAnalysisRunner::~CAnalysisRunner() {
    if (worker_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
}

std::uint64_t CAnalysisRunner::Request(AnalysisRequest request) {
    const std::uint64_t generation = ++latest_;
    if (running_) {
        waiting_ = std::move(request);
        waitingGeneration_ = generation;
    } else {
        Start(std::move(request), generation);
    }
    return generation;
}

void CAnalysisRunner::Start(AnalysisRequest request, std::uint64_t generation) {
    // One thread for the runner's life: the user-interface thread only hands
    // it work, never waits for a thread to end.
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { WorkerLoop(); });
    }
    running_ = true;
    emit progressChanged(0);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(request);
        jobGeneration_ = generation;
    }
    wake_.notify_one();
}

void CAnalysisRunner::WorkerLoop() {
    for (;;) {
        AnalysisRequest request;
        std::uint64_t generation = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
            if (stop_) {
                return;
            }
            request = std::move(*job_);
            job_.reset();
            generation = jobGeneration_;
        }
        AnalysisOptions options = request.options;
        options.progress = [this, generation](std::size_t done, std::size_t total) {
            const int percent = static_cast<int>(100 * done / (total == 0 ? 1 : total));
            QMetaObject::invokeMethod(
                this,
                [this, generation, percent] {
                    if (generation == latest_) {
                        emit progressChanged(percent);
                    }
                },
                Qt::QueuedConnection);
        };
        auto outcome = std::make_shared<AnalysisOutcome>();
        outcome->generation = generation;
        outcome->status =
            AnalyzeRecord(*request.record, request.sampleIntervalSeconds, options, outcome->result);
        // The copy is freed here, off the user-interface thread.
        request.record.reset();
        QMetaObject::invokeMethod(
            this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
    }
}

void CAnalysisRunner::Finished(std::shared_ptr<AnalysisOutcome> outcome) {
    running_ = false;
    Deliver(std::move(outcome));
    if (waiting_) {
        AnalysisRequest next = std::move(*waiting_);
        waiting_.reset();
        Start(std::move(next), waitingGeneration_);
    }
}

bool CAnalysisRunner::Deliver(std::shared_ptr<AnalysisOutcome> outcome) {
    if (!outcome || outcome->generation != latest_) {
        return false;
    }
    delivered_ = outcome->generation;
    outcome_ = std::move(outcome);
    emit resultReady();
    return true;
}

} // namespace quiver
