#pragma once
// The Analysis window's "Events" page: the facts of the record's events (every
// threshold stated), the event table (sortable: kind, time, duration, peak,
// clipped), the histogram of event peaks and the time-at-level bars, the peak
// of each time slot, the tilt curve with its limit and the free falls with
// their impact and drop height. It follows the document (each new record, an
// Open, a live sample) while it is shown, and computes on a thread of its own;
// a result that a newer request overtook is dropped. Double-clicking an event
// asks for the main graph to show its samples with a margin of its duration on
// each side (zoomRequested).
#include "analysis/Events.h"

#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QTableWidget;

namespace quiver {

class CQMDoc;

// A small chart of bars (one per value) or of a curve, with an optional
// horizontal limit line; the labels name the bars.
class CEventsChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bars, Curve };
    CEventsChart(const QString& title, Kind kind, QWidget* parent = nullptr);
    void SetData(std::vector<double> values, QStringList labels = {},
                 std::optional<double> limit = std::nullopt);
    const std::vector<double>& values() const { return values_; }
    QSize sizeHint() const override { return {240, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    Kind kind_;
    std::vector<double> values_;
    QStringList labels_;
    std::optional<double> limit_;
};

class CEventsPage : public QWidget {
    Q_OBJECT
public:
    explicit CEventsPage(CQMDoc& doc, QWidget* parent = nullptr);
    ~CEventsPage() override;

    // Starts a computation of the document shown now: the record is copied
    // (a long one over several turns of the event loop), then looked at.
    void RefreshNow();
    bool busy() const { return copy_ != nullptr || delivered_ != latest_; }
    // The latest result; empty before the first or when the record has none.
    const std::shared_ptr<const EventsResult>& result() const { return result_; }

    QLabel& factsLabel() { return *facts_; }
    QTableWidget& eventTable() { return *events_; }
    QTableWidget& fallTable() { return *falls_; }
    CEventsChart& peakChart() { return *peaks_; }
    CEventsChart& levelChart() { return *levels_; }
    CEventsChart& slotChart() { return *slots_; }
    CEventsChart& tiltChart() { return *tilt_; }

signals:
    // Sample indexes, 0-based and inclusive, the main graph should show.
    void zoomRequested(qint64 first, qint64 last);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Job {
        std::shared_ptr<const MeasurementRecord> record;
        double interval = 0.0;
        std::time_t start = 0;
        std::uint64_t generation = 0;
    };
    void Schedule(int delayMs);
    void CopySlice();
    void WorkerLoop();
    void Finished(std::uint64_t generation, EventsStatus status,
                  std::shared_ptr<const EventsResult> result);
    void Show(EventsStatus status);
    void OnDoubleClick(int row);

    CQMDoc& doc_;
    QTimer timer_;
    bool dirty_ = true;
    // The copy of the record being taken, a slice per turn of the event loop.
    std::shared_ptr<MeasurementRecord> copy_;
    double copyInterval_ = 0.0;
    std::time_t copyStart_ = 0;
    QTimer copyTimer_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    bool stop_ = false;
    std::thread worker_;
    std::uint64_t latest_ = 0;
    std::uint64_t delivered_ = 0;
    std::shared_ptr<const EventsResult> result_;

    QLabel* facts_ = nullptr;
    QTableWidget* events_ = nullptr;
    QTableWidget* falls_ = nullptr;
    CEventsChart* peaks_ = nullptr;
    CEventsChart* levels_ = nullptr;
    CEventsChart* slots_ = nullptr;
    CEventsChart* tilt_ = nullptr;
};

} // namespace quiver
