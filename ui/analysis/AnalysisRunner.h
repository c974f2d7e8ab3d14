#pragma once
// Runs the vibration analysis of a record off the user-interface thread. Each
// request gets the next generation number; a result reaches `resultReady` only
// when no later request was made, so a refresh that a newer record overtook is
// dropped. One analysis runs at a time: a request made meanwhile waits, and a
// later one replaces it, so a fast live reading never queues up work. The
// analysis runs on one thread the runner keeps for its life.
#include "analysis/Analysis.h"
#include "document/MeasurementRecord.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quiver {

struct AnalysisRequest {
    std::shared_ptr<const MeasurementRecord> record;
    double sampleIntervalSeconds = 0.0;
    AnalysisOptions options; // its progress hook is the runner's own
};

struct AnalysisOutcome {
    std::uint64_t generation = 0;
    AnalysisStatus status = AnalysisStatus::NoSamples;
    AnalysisResult result; // meaningful when the status is Ok
};

class CAnalysisRunner : public QObject {
    Q_OBJECT
public:
    explicit CAnalysisRunner(QObject* parent = nullptr);
    // Waits for a running analysis; its result is dropped.
    ~CAnalysisRunner() override;

    // Starts (or queues) the analysis of `request`; returns its generation.
    std::uint64_t Request(AnalysisRequest request);
    // The generation of the latest request (0 before the first).
    std::uint64_t latestGeneration() const { return latest_; }
    // Whether the latest request's result is still to come.
    bool busy() const { return delivered_ != latest_; }
    // The latest result delivered; empty before the first.
    const std::shared_ptr<const AnalysisOutcome>& outcome() const { return outcome_; }

    // Takes a finished analysis: kept and announced when it belongs to the
    // latest request, else dropped (false).
    bool Deliver(std::shared_ptr<AnalysisOutcome> outcome);

signals:
    void resultReady();
    // Progress of the running analysis, 0 to 100.
    void progressChanged(int percent);

private:
    void Start(AnalysisRequest request, std::uint64_t generation);
    void Finished(std::shared_ptr<AnalysisOutcome> outcome);
    void WorkerLoop();

    // Shared with the worker thread under mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<AnalysisRequest> job_;
    std::uint64_t jobGeneration_ = 0;
    bool stop_ = false;
    std::thread worker_;

    // The user-interface thread's own.
    bool running_ = false;
    std::optional<AnalysisRequest> waiting_;
    std::uint64_t waitingGeneration_ = 0;
    std::uint64_t latest_ = 0;
    std::uint64_t delivered_ = 0;
    std::shared_ptr<const AnalysisOutcome> outcome_;
};

} // namespace quiver
