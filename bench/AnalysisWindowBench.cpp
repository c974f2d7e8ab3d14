// The Analysis window refreshing a full logger memory (2,750,000 samples with
// their readings) while a second thread posts an event to the user-interface
// thread every 2 ms. Each event carries the time it was posted; the longest
// wait until it is handled is how long input would have been blocked.
// `max_block_ms` is the longest wait over the refreshes of the run,
// `refresh_ms` the time from the request to the shown result. The second
// benchmark refreshes with a reference document of the same size and
// "Visible range only" over half the record: both analyses at once.
#include "BenchRecords.h"
#include "base/ScriptedPrompts.h"
#include "base/Settings.h"
#include "document/DocumentFormat.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "ui/analysis/AnalysisWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace quiver {
namespace {

using Clock = std::chrono::steady_clock;

class StampedEvent : public QEvent {
public:
    static QEvent::Type Kind() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    StampedEvent() : QEvent(Kind()), posted(Clock::now()) {}
    Clock::time_point posted;
};

// Takes the stamped events on the user-interface thread and keeps the longest wait.
class Receiver : public QObject {
public:
    double maxWaitMs = 0.0;
    bool event(QEvent* e) override {
        if (e->type() != StampedEvent::Kind()) {
            return QObject::event(e);
        }
        const auto waited = Clock::now() - static_cast<StampedEvent*>(e)->posted;
        maxWaitMs = std::max(maxWaitMs, std::chrono::duration<double, std::milli>(waited).count());
        return true;
    }
};

MeasurementRecord FullRecord() {
    return ThreeToneRecord();
}

// Posts a stamped event to `receiver` every 2 ms from a thread of its own
// while it lives.
class Feeder {
public:
    explicit Feeder(Receiver& receiver)
        : thread_([this, &receiver] {
              while (feeding_.load()) {
                  QCoreApplication::postEvent(&receiver, new StampedEvent);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~Feeder() {
        feeding_ = false;
        thread_.join();
    }

private:
    std::atomic<bool> feeding_{true};
    std::thread thread_;
};

// Refreshes `window` as often as `state` asks while events arrive.
void MeasureRefreshes(benchmark::State& state, CAnalysisWindow& window) {
    auto settle = [&] {
        while (window.refreshing() || !window.runner().outcome()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
    };
    settle();

    Receiver receiver;
    double worst = 0.0;
    double refreshTotal = 0.0;
    for (auto _ : state) {
        receiver.maxWaitMs = 0.0;
        {
            const Feeder feeder(receiver);
            QElapsedTimer timer;
            timer.start();
            // The refresh starts from the event loop, as a new record's does.
            QMetaObject::invokeMethod(
                &window, [&] { window.RefreshNow(); }, Qt::QueuedConnection);
            QCoreApplication::processEvents();
            settle();
            window.repaint(); // the new plot and tables drawn
            refreshTotal += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        }
        QCoreApplication::sendPostedEvents(&receiver);
        worst = std::max(worst, receiver.maxWaitMs);
    }
    state.counters["max_block_ms"] = worst;
    state.counters["refresh_ms"] = refreshTotal / static_cast<double>(state.iterations());
}

void BM_RefreshWhileEventsArrive(benchmark::State& state) {
    CQMDoc doc;
    doc.ReplaceRecord(FullRecord());
    Settings settings;
    ScriptedPrompts prompts;
    CAnalysisWindow window(doc, settings, prompts);
    window.resize(1240, 940);
    window.show();
    MeasureRefreshes(state, window);
}
BENCHMARK(BM_RefreshWhileEventsArrive)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

void BM_RefreshComparisonAndVisibleRange(benchmark::State& state) {
    CQMDoc doc;
    const MeasurementRecord record = FullRecord();
    doc.ReplaceRecord(record);
    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("reference.Quiver"));
    if (!SaveFileAtomically(
            reference, WriteDocument(record, static_cast<std::int32_t>(record.samples.size())))) {
        state.SkipWithError("cannot write the reference");
        return;
    }
    Settings settings;
    ScriptedPrompts prompts;
    CAnalysisWindow window(doc, settings, prompts);
    window.resize(1240, 940);
    window.show();
    if (!window.SetReference(reference)) {
        state.SkipWithError("the reference was refused");
        return;
    }
    const int half = static_cast<int>(record.samples.size() / 2);
    window.SetVisibleRangeQuery([half] { return std::optional<VisibleRange>({1, half}); });
    window.visibleRangeBox().setChecked(true);
    MeasureRefreshes(state, window);
}
BENCHMARK(BM_RefreshComparisonAndVisibleRange)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The reference: the same events for 200 ms while the loop has nothing else to
// do, so what the machine alone adds to a wait (another process's load, the
// feeding thread's own delays) shows.
void BM_IdleWhileEventsArrive(benchmark::State& state) {
    Receiver receiver;
    double worst = 0.0;
    for (auto _ : state) {
        receiver.maxWaitMs = 0.0;
        {
            const Feeder feeder(receiver);
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 200) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        QCoreApplication::sendPostedEvents(&receiver);
        worst = std::max(worst, receiver.maxWaitMs);
    }
    state.counters["max_block_ms"] = worst;
}
BENCHMARK(BM_IdleWhileEventsArrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
} // namespace quiver
