#include "analysis/AnalysisReportPages.h"

#include "analysis/EventFacts.h"
#include "base/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace quiver::report {

namespace {

// The free falls: one row each, the logger's time or the start of a fall seen
// only in the samples, the impact, the fall seen and the drop height.
void FreeFallTable(Layout& l, const EventsResult& e, EventTimes& at) {
    if (e.falls.empty()) {
        return;
    }
    const bool sampled = e.intervalS >= 0.05 - 1e-12;
    TextRows rows = {{"Time", "Source", sampled ? "Impact (g, sampled)" : "Impact (g)", "Fall seen",
                      "Drop height (m)", "Height"}};
    const std::size_t shown = std::min<std::size_t>(e.falls.size(), kReportEventRows);
    for (std::size_t i = 0; i < shown; ++i) {
        const FreeFall& f = e.falls[i];
        const bool known = f.quality != HeightQuality::Unknown;
        rows.push_back({f.fromLogger ? f.text : at.At(f.fall.startS),
                        f.fromLogger ? "logger" : "samples",
                        f.windowHasSamples ? FixedText(f.impactG, 2) : std::string("-"),
                        f.fall.samples > 0 ? FormatInt(static_cast<std::int64_t>(f.fall.samples)) +
                                                 " samples, " + DurationText(f.durationS)
                                           : std::string("none"),
                        known ? FixedText(f.heightM.low, 3) + " to " + FixedText(f.heightM.high, 3)
                              : std::string("-"),
                        HeightQualityName(f.quality)});
    }
    l.Subheading(QStringLiteral("Free falls (vector sum at most %1 g)")
                     .arg(Q(ShortestText(e.options.freeFallLevelG))));
    l.Table(rows, kSmallPt + 0.5);
    if (e.falls.size() > shown) {
        l.Paragraph(
            QStringLiteral("%1 more free falls are not listed.").arg(e.falls.size() - shown));
    }
    l.Paragraph(QStringLiteral("Height g·t²/2 over the interval of the fall's duration; coarse "
                               "when its top is above 1.5 × its bottom, unknown when no sample "
                               "is at or below the level."),
                kSmallPt + 0.5);
}

// Roll, pitch and the angle from the reference against time, with the tilt
// limit; more points than the plot has columns are cut to each column's lowest
// and highest value.
void TiltCurve(Layout& l, const EventsResult& e) {
    if (e.tilt.empty()) {
        return;
    }
    const double span = e.tilt.back().timeS;
    const double unit = span > 7200 ? 3600.0 : span > 600 ? 60.0 : 1.0;
    const QString unitName = unit == 3600.0 ? QStringLiteral("h")
                             : unit == 60.0 ? QStringLiteral("min")
                                            : QStringLiteral("s");
    Plot plot;
    plot.title = QStringLiteral("Tilt against time (limit %1° from the reference)")
                     .arg(Q(ShortestText(e.options.tiltLimitDeg)));
    plot.xLabel = QStringLiteral("time from the start (%1)").arg(unitName);
    plot.yLabel = QStringLiteral("angle (°)");
    const std::size_t n = e.tilt.size();
    // Points are means of quiet stretches: a step longer than three typical
    // steps is a stretch without one, left open.
    double gap = 0.0;
    if (n > 2) {
        std::vector<double> steps;
        for (std::size_t i = 1; i < n; ++i) {
            steps.push_back(e.tilt[i].timeS - e.tilt[i - 1].timeS);
        }
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        gap = 3.0 * steps[steps.size() / 2] / unit;
    }
    constexpr std::size_t kColumns = 800;
    const bool cut = n > 2 * kColumns;
    Series roll{QStringLiteral("roll"), kAxisColors[0], {}, {}, cut, gap};
    Series pitch{QStringLiteral("pitch"), kAxisColors[2], {}, {}, cut, gap};
    Series angle{QStringLiteral("angle from the reference"), kAxisColors[3], {}, {}, cut, gap};
    const auto value = [&](int which, const TiltPoint& t) {
        return which == 0 ? t.RollDeg() : which == 1 ? t.PitchDeg() : t.angleDeg;
    };
    Series* series[3] = {&roll, &pitch, &angle};
    if (!cut) {
        for (const TiltPoint& t : e.tilt) {
            for (int k = 0; k < 3; ++k) {
                series[k]->x.push_back(t.timeS / unit);
                series[k]->y.push_back(value(k, t));
            }
        }
    } else {
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::size_t from = c * n / kColumns, to = (c + 1) * n / kColumns;
            if (from == to) {
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                double lo = value(k, e.tilt[from]), hi = lo;
                for (std::size_t i = from + 1; i < to; ++i) {
                    const double v = value(k, e.tilt[i]);
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
                const double x = e.tilt[from].timeS / unit;
                series[k]->x.insert(series[k]->x.end(), {x, x});
                series[k]->y.insert(series[k]->y.end(), {lo, hi});
            }
        }
    }
    Series limit{QStringLiteral("tilt limit"), QColor(230, 120, 0), {}, {}, false, 0.0};
    limit.x = {e.tilt.front().timeS / unit, e.tilt.back().timeS / unit};
    limit.y = {e.options.tiltLimitDeg, e.options.tiltLimitDeg};
    plot.series = {roll, pitch, angle, limit};
    const double w = l.width();
    l.Space(6);
    l.Keep(210);
    l.Picture(200, [=](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, 200), plot); });
    l.Space(6);
}

} // namespace

void EventsPages(Layout& l, const EventsResult& e, std::time_t start) {
    l.Heading(QStringLiteral("Events"));
    TextRows facts;
    for (const EventFact& f : EventFacts(e, start)) {
        facts.push_back({f.name, f.value});
    }
    l.Facts(facts, 150);
    const std::vector<EventRow> rows = EventTable(e);
    EventTimes at(start);
    TextRows table = {{"Kind", "Start", "Duration", "Peak (g)", "Clipped", "First", "Last"}};
    for (std::size_t i = 0; i < rows.size() && i < kReportEventRows; ++i) {
        const EventRow& row = rows[i];
        table.push_back({EventKindName(row.kind), at.At(row.startS),
                         row.kind == EventKind::Tip ? FixedText(row.durationS.low, 1) + " s"
                                                    : DurationText(row.durationS),
                         row.kind == EventKind::Tip ? std::string("-") : FixedText(row.peakG, 3),
                         row.clipped ? "yes" : "no",
                         row.first ? FormatInt(static_cast<std::int64_t>(*row.first)) : "-",
                         row.last ? FormatInt(static_cast<std::int64_t>(*row.last)) : "-"});
    }
    l.Subheading(QStringLiteral("Event table"));
    l.Table(table, kSmallPt + 0.5);
    if (rows.size() > kReportEventRows) {
        l.Paragraph(QStringLiteral("%1 more events are not listed (the first %2 are).")
                        .arg(rows.size() - kReportEventRows)
                        .arg(kReportEventRows));
    }
    TextRows bins = {{"From (g)", "To (g)", "Events", "Time at level (s)"}};
    for (const HistogramBin& b : e.bins) {
        bins.push_back({std::isinf(b.highG) ? ShortestText(b.lowG) : ShortestText(b.lowG),
                        std::isinf(b.highG) ? std::string("inf") : ShortestText(b.highG),
                        FormatInt(static_cast<std::int64_t>(b.events)),
                        e.timeAtLevelKnown ? FixedText(b.seconds, 3) : std::string("-")});
    }
    l.Subheading(QStringLiteral("Peaks per bin of |d| and time at level"));
    l.Table(bins, kBodyPt);
    {
        QStringList labels;
        std::vector<double> counts, seconds;
        for (const HistogramBin& b : e.bins) {
            labels << (std::isinf(b.highG) ? QStringLiteral(">") + Q(ShortestText(b.lowG))
                                           : Q(ShortestText(b.highG)));
            counts.push_back(static_cast<double>(b.events));
            seconds.push_back(b.seconds);
        }
        const double w = l.width();
        const bool timeKnown = e.timeAtLevelKnown;
        l.Keep(150);
        l.Picture(140, [=](QPainter& p) {
            const double half = timeKnown ? w / 2 - 10 : w;
            DrawBars(p, QRectF(kMargin, 0, half, 140), QStringLiteral("Events per bin of peak |d|"),
                     labels, counts, QStringLiteral("bin's upper edge (g)"));
            if (timeKnown) {
                DrawBars(p, QRectF(kMargin + w / 2 + 10, 0, half, 140),
                         QStringLiteral("Time at each level of |d| (s)"), labels, seconds,
                         QStringLiteral("bin's upper edge (g)"));
            }
        });
        l.Space(8);
    }
    if (!e.slotPeaks.empty()) {
        TextRows slotRows = {{"Slot start", "Samples", "Peak |d| (g)", "Vector sum (g)"}};
        const std::size_t shown = std::min<std::size_t>(e.slotPeaks.size(), kReportEventRows);
        for (std::size_t i = 0; i < shown; ++i) {
            const TimeSlot& s = e.slotPeaks[i];
            slotRows.push_back({at.At(s.startS), FormatInt(static_cast<std::int64_t>(s.samples)),
                                s.samples ? FixedText(s.peakDynamicG, 3) : "-",
                                s.samples ? FixedText(s.peakVectorSumG, 3) : "-"});
        }
        l.Subheading(
            QStringLiteral("Peak per slot of %1 s").arg(Q(ShortestText(e.options.slotSeconds))));
        l.Table(slotRows, kSmallPt + 0.5);
        if (e.slotPeaks.size() > shown) {
            l.Paragraph(
                QStringLiteral("%1 more slots are not listed.").arg(e.slotPeaks.size() - shown));
        }
    }
    FreeFallTable(l, e, at);
    TiltCurve(l, e);
}

} // namespace quiver::report
