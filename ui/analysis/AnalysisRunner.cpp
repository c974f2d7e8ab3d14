#include "ui/analysis/AnalysisRunner.h"

#include <QMetaObject>

namespace quiver {

CAnalysisRunner::CAnalysisRunner(QObject* parent) : QObject(parent) {}

CAnalysisRunner::~CAnalysisRunner() {
    if (worker_.joinable()) {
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
    if (worker_.joinable()) {
        worker_.join();
    }
    running_ = true;
    emit progressChanged(0);
    worker_ = std::thread([this, request = std::move(request), generation]() mutable {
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
        QMetaObject::invokeMethod(
            this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
    });
}

void CAnalysisRunner::Finished(std::shared_ptr<AnalysisOutcome> outcome) {
    running_ = false;
    if (worker_.joinable()) {
        worker_.join(); // it has nothing left to do but return
    }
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
