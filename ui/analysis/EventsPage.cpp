#include "ui/analysis/EventsPage.h"

#include "analysis/EventFacts.h"
#include "document/QMDoc.h"
#include "document/RecordSlices.h"
#include "ui/analysis/RefreshSchedule.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quiver {

namespace {

// A live sample waits this long for the next ones.
constexpr int kLiveDelayMs = 250;
// Samples copied per turn of the event loop (1 MB of samples).
constexpr std::size_t kCopySlice = 32768;
// Item data: the sort key of a cell, and the first and last sample of a row.
constexpr int kSortRole = Qt::UserRole + 1;
constexpr int kFirstRole = Qt::UserRole + 2;
constexpr int kLastRole = Qt::UserRole + 3;

// A cell sorted by its number rather than its text.
class SortedItem : public QTableWidgetItem {
public:
    SortedItem(const QString& text, double key) : QTableWidgetItem(text) {
        setData(kSortRole, key);
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        return data(kSortRole).toDouble() < other.data(kSortRole).toDouble();
    }
};

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QString EdgeLabel(double v) {
    return std::isinf(v) ? QStringLiteral("∞") : QString::number(v, 'g', 4);
}

const char* const kDefinitions =
    "g = 9.80665 m/s². Dynamic acceleration d = a − gravity, gravity per axis the median of a "
    "centred 1 s window (at least 5 samples). A shock event is a run of |d| at or above the "
    "threshold; runs closer than the join are one event, never across a burst capture. n samples "
    "last (n − 1)·Δt to (n + 1)·Δt; peaks are sampled lower bounds. Clipped: a sample at "
    "−16,384 or +16,380 mg. Free fall: the longest run of vector sums at or below the level near "
    "the logger's event (one sample above allowed); height g·t²/2 over the duration interval, "
    "coarse when its top exceeds 1.5 × its bottom. Tilt: roll atan2(y, z), pitch "
    "atan2(−x, √(y² + z²)) of 1 s means of quiet samples; a tip is beyond the limit for 2 s.";

} // namespace

CEventsChart::CEventsChart(const QString& title, Kind kind, QWidget* parent)
    : QWidget(parent), title_(title), kind_(kind) {
    setMinimumSize(80, 80);
}

void CEventsChart::SetData(std::vector<double> values, QStringList labels,
                           std::optional<double> limit) {
    values_ = std::move(values);
    labels_ = std::move(labels);
    limit_ = limit;
    update();
}

void CEventsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::black);
    const int text = fontMetrics().height();
    p.drawText(QRect(4, 2, width() - 8, text), Qt::AlignLeft, title_);
    double top = limit_.value_or(0.0);
    for (double v : values_) {
        top = std::max(top, v);
    }
    if (!(top > 0.0)) {
        top = 1.0;
    }
    top *= 1.1;
    // The scale's top as a whole number up to millions (seconds at a level
    // run to thousands), and the plot right of it, however wide it is.
    const QString topText =
        top >= 100.0 && top < 1e7 ? QString::number(top, 'f', 0) : QString::number(top, 'g', 3);
    const int label = std::max(fontMetrics().horizontalAdvance(topText), 30);
    const QRect plot(label + 6, text + 6, width() - label - 14, height() - 2 * text - 14);
    if (plot.width() < 4 || plot.height() < 4) {
        return;
    }
    p.drawRect(plot);
    p.drawText(QRect(0, plot.top() - text / 2, label + 4, text), Qt::AlignRight, topText);
    p.drawText(QRect(0, plot.bottom() - text / 2, label + 4, text), Qt::AlignRight,
               QStringLiteral("0"));
    const auto y = [&](double v) {
        return plot.bottom() - static_cast<int>(std::lround(v / top * plot.height()));
    };
    const std::size_t n = values_.size();
    if (n > 0) {
        const double step = static_cast<double>(plot.width()) / static_cast<double>(n);
        if (kind_ == Kind::Bars) {
            for (std::size_t i = 0; i < n; ++i) {
                const int x0 = plot.left() + static_cast<int>(step * static_cast<double>(i));
                const int x1 = plot.left() + static_cast<int>(step * static_cast<double>(i + 1));
                p.fillRect(QRect(QPoint(x0 + (x1 - x0 > 3 ? 1 : 0), y(values_[i])),
                                 QPoint(std::max(x0, x1 - 2), plot.bottom())),
                           QColor(30, 70, 210));
            }
            const int every = std::max(1, static_cast<int>(std::ceil(60.0 / step)));
            for (int i = 0; i < labels_.size() && static_cast<std::size_t>(i) < n; i += every) {
                const int x = plot.left() + static_cast<int>(step * i);
                p.drawText(QRect(x, plot.bottom() + 2, static_cast<int>(step * every), text),
                           Qt::AlignLeft, labels_[i]);
            }
        } else {
            QPolygon line;
            for (std::size_t i = 0; i < n; ++i) {
                line << QPoint(plot.left() +
                                   static_cast<int>(step * (static_cast<double>(i) + 0.5)),
                               y(values_[i]));
            }
            p.setPen(QPen(QColor(20, 140, 40), 1));
            p.drawPolyline(line);
        }
    }
    if (limit_) {
        p.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
        p.drawLine(plot.left(), y(*limit_), plot.right(), y(*limit_));
    }
}

CEventsPage::CEventsPage(CQMDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setObjectName(QStringLiteral("eventsPage"));
    setToolTip(QString::fromUtf8(kDefinitions));
    auto* top = new QVBoxLayout(this);
    facts_ = new QLabel(this);
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts_->setToolTip(QString::fromUtf8(kDefinitions));
    top->addWidget(facts_);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* tables = new QSplitter(Qt::Horizontal, split);
    events_ = new QTableWidget(0, 5, tables);
    events_->setHorizontalHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Time"),
                                        QStringLiteral("Duration (s)"), QStringLiteral("Peak (g)"),
                                        QStringLiteral("Clipped")});
    events_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    events_->setSelectionBehavior(QAbstractItemView::SelectRows);
    events_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events_->setSortingEnabled(true);
    events_->setToolTip(QStringLiteral("Double-click an event to show it in the graph."));
    falls_ = new QTableWidget(0, 5, tables);
    falls_->setHorizontalHeaderLabels({QStringLiteral("Free fall"), QStringLiteral("Impact (g)"),
                                       QStringLiteral("Impact time"), QStringLiteral("Fall (s)"),
                                       QStringLiteral("Height")});
    falls_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    falls_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tables->addWidget(events_);
    tables->addWidget(falls_);
    split->addWidget(tables);

    auto* charts = new QWidget(split);
    auto* grid = new QHBoxLayout(charts);
    grid->setContentsMargins(0, 0, 0, 0);
    peaks_ = new CEventsChart(QStringLiteral("Events per peak level (g)"), CEventsChart::Kind::Bars,
                              charts);
    levels_ = new CEventsChart(QStringLiteral("Time at level of |d| (s)"), CEventsChart::Kind::Bars,
                               charts);
    slots_ =
        new CEventsChart(QStringLiteral("Peak |d| per slot (g)"), CEventsChart::Kind::Bars, charts);
    tilt_ = new CEventsChart(QStringLiteral("Tilt from the reference (°) and the limit"),
                             CEventsChart::Kind::Curve, charts);
    for (CEventsChart* chart : {peaks_, levels_, slots_, tilt_}) {
        chart->setToolTip(QString::fromUtf8(kDefinitions));
        grid->addWidget(chart);
    }
    split->addWidget(charts);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);

    connect(events_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnDoubleClick(row); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CEventsPage::RefreshNow);
    copyTimer_.setSingleShot(true);
    connect(&copyTimer_, &QTimer::timeout, this, &CEventsPage::CopySlice);
    connect(&doc_, &CQMDoc::recordReplaced, this, [this] { Schedule(0); });
    connect(&doc_, &CQMDoc::liveSampleAppended, this, [this] { Schedule(kLiveDelayMs); });
    worker_ = std::thread([this] { WorkerLoop(); });
}

CEventsPage::~CEventsPage() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CEventsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) {
        Schedule(0);
    }
}

void CEventsPage::Schedule(int delayMs) {
    ScheduleRefresh(dirty_, copy_, copyTimer_, timer_, isVisible(), delayMs);
}

void CEventsPage::RefreshNow() {
    timer_.stop();
    dirty_ = false;
    // The worker reads a copy: the document may change while it runs. A long
    // record is copied a slice per turn of the event loop, so input is never
    // held up for long; a change of the document meanwhile starts it over.
    const MeasurementRecord& source = doc_.record();
    auto copy = std::make_shared<MeasurementRecord>();
    copy->header = source.header;
    copy->isRealTime = source.isRealTime;
    copy->freeFallEvents = source.freeFallEvents;
    copy->captureStartsMs = source.captureStartsMs;
    copy->samples.reserve(source.samples.size());
    copy->readings.reserve(source.readings.size());
    copy->samplePositions.reserve(source.samplePositions.size());
    copy_ = std::move(copy);
    copyInterval_ = doc_.display().sampleInterval;
    copyStart_ = doc_.display().startTime;
    ++latest_; // a result still to come is overtaken
    CopySlice();
}

void CEventsPage::CopySlice() {
    if (!copy_) {
        return;
    }
    const MeasurementRecord& source = doc_.record();
    const bool done = AppendRecordSlice(source, *copy_, 0, source.samples.size(), kCopySlice);
    if (!done) {
        copyTimer_.start(0);
        return;
    }
    Job job;
    job.record = std::move(copy_);
    job.interval = copyInterval_;
    job.start = copyStart_;
    job.generation = latest_;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        job_ = std::move(job); // a job not yet taken is overtaken
    }
    wake_.notify_one();
}

void CEventsPage::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
            if (stop_) {
                return;
            }
            job = std::move(*job_);
            job_.reset();
        }
        auto result = std::make_shared<EventsResult>();
        const EventsStatus status =
            AnalyzeEvents(*job.record, job.interval, job.start, EventOptions{}, *result);
        job.record.reset(); // freed here, off the user-interface thread
        const std::uint64_t generation = job.generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation, status, result] {
                Finished(generation, status, status == EventsStatus::Ok ? result : nullptr);
            },
            Qt::QueuedConnection);
    }
}

void CEventsPage::Finished(std::uint64_t generation, EventsStatus status,
                           std::shared_ptr<const EventsResult> result) {
    if (generation != latest_) {
        return; // a newer request overtook it
    }
    delivered_ = generation;
    result_ = std::move(result);
    Show(status);
}

void CEventsPage::Show(EventsStatus status) {
    events_->setSortingEnabled(false);
    events_->setRowCount(0);
    falls_->setRowCount(0);
    if (!result_) {
        facts_->setText(status == EventsStatus::NoSampleRate
                            ? QStringLiteral("The record has no sampling interval.")
                            : QStringLiteral("No samples to look at."));
        for (CEventsChart* chart : {peaks_, levels_, slots_, tilt_}) {
            chart->SetData({});
        }
        events_->setSortingEnabled(true);
        return;
    }
    const EventsResult& r = *result_;
    const std::time_t start = doc_.display().startTime;
    QStringList lines;
    for (const EventFact& fact : EventFacts(r, start)) {
        lines << Q(fact.name) + QStringLiteral(": ") + Q(fact.value);
    }
    facts_->setText(lines.join(QLatin1Char('\n')));

    EventTimes at(start);
    const std::vector<EventRow> rows = EventTable(r);
    events_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const EventRow& row = rows[static_cast<std::size_t>(i)];
        auto* kind = new SortedItem(QString::fromLatin1(EventKindName(row.kind)),
                                    static_cast<double>(row.kind));
        qint64 first = -1, last = -1;
        if (row.first) {
            first = static_cast<qint64>(*row.first);
            last = static_cast<qint64>(*row.last);
        } else if (!r.motionDetection && !r.burst) {
            // A tip: its samples from its times.
            first = static_cast<qint64>(std::floor(row.startS / r.intervalS));
            last =
                static_cast<qint64>(std::ceil((row.startS + row.durationS.high) / r.intervalS)) - 1;
        }
        kind->setData(kFirstRole, first);
        kind->setData(kLastRole, last);
        events_->setItem(i, 0, kind);
        events_->setItem(i, 1, new SortedItem(Q(at.At(row.startS)), row.startS));
        events_->setItem(i, 2,
                         new SortedItem(row.kind == EventKind::Tip
                                            ? Q(FixedText(row.durationS.low, 1))
                                            : Q(FixedText(row.durationS.low, 3) + " to " +
                                                FixedText(row.durationS.high, 3)),
                                        row.durationS.high));
        events_->setItem(i, 3,
                         new SortedItem(row.kind == EventKind::Tip ? QStringLiteral("-")
                                                                   : Q(FixedText(row.peakG, 3)),
                                        row.peakG));
        events_->setItem(i, 4,
                         new SortedItem(row.clipped ? QStringLiteral("yes") : QStringLiteral("no"),
                                        row.clipped ? 1.0 : 0.0));
    }
    events_->setSortingEnabled(true);

    falls_->setRowCount(static_cast<int>(r.falls.size()));
    for (int i = 0; i < static_cast<int>(r.falls.size()); ++i) {
        const FreeFall& f = r.falls[static_cast<std::size_t>(i)];
        const auto cell = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            falls_->setItem(i, column, item);
        };
        cell(0, f.fromLogger ? Q(f.text) : QStringLiteral("seen in samples"));
        cell(1, f.windowHasSamples ? Q(FixedText(f.impactG, 2)) : QStringLiteral("-"));
        cell(2, f.windowHasSamples ? Q(at.At(f.impactS)) : QStringLiteral("-"));
        cell(3, f.fall.samples > 0 ? Q(DurationText(f.durationS)) : QStringLiteral("-"));
        cell(4, Q(HeightText(f)));
    }

    std::vector<double> peaks, levels;
    QStringList edges;
    for (const HistogramBin& b : r.bins) {
        peaks.push_back(static_cast<double>(b.events));
        levels.push_back(b.seconds);
        edges << EdgeLabel(b.lowG);
    }
    peaks_->SetData(peaks, edges);
    levels_->SetData(r.timeAtLevelKnown ? levels : std::vector<double>{}, edges);
    std::vector<double> slotPeaks;
    QStringList slotLabels;
    for (const TimeSlot& s : r.slotPeaks) {
        slotPeaks.push_back(s.peakDynamicG);
        slotLabels << Q(at.At(s.startS)).mid(11, 5);
    }
    slots_->SetData(slotPeaks, slotLabels);
    std::vector<double> angles;
    angles.reserve(r.tilt.size());
    for (const TiltPoint& p : r.tilt) {
        angles.push_back(p.angleDeg);
    }
    tilt_->SetData(angles, {}, r.options.tiltLimitDeg);
}

void CEventsPage::OnDoubleClick(int row) {
    const QTableWidgetItem* kind = events_->item(row, 0);
    if (kind == nullptr) {
        return;
    }
    const qint64 first = kind->data(kFirstRole).toLongLong();
    const qint64 last = kind->data(kLastRole).toLongLong();
    if (first < 0 || last < first) {
        return;
    }
    // A margin of the event's own length on each side.
    const qint64 margin = last - first + 1;
    emit zoomRequested(std::max<qint64>(0, first - margin), last + margin);
}

} // namespace quiver
