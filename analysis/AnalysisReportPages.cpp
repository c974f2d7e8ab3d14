#include "analysis/AnalysisReportPages.h"

#include "analysis/AnalysisText.h"
#include "analysis/Bursts.h"
#include "analysis/EventFacts.h"
#include "base/NumberFormat.h"
#include "document/CaptureTimes.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quiver::report {

namespace {

std::string LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm);
    std::string s(buf);
    // "+0100" as "UTC+01:00".
    if (s.size() >= 5) {
        const std::string z = s.substr(s.size() - 5);
        s = s.substr(0, s.size() - 5) + "(UTC" + z.substr(0, 3) + ':' + z.substr(3) + ')';
    }
    return s;
}

std::string DurationWords(double seconds) {
    const auto total = static_cast<std::int64_t>(std::llround(seconds));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld d %02lld:%02lld:%02lld (%s s)",
                  static_cast<long long>(total / 86400), static_cast<long long>(total / 3600 % 24),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60),
                  AnalysisFigure(seconds).c_str());
    return buf;
}

Plot SpectrumPlot(const QString& title, const QString& yLabel, const std::vector<double>& f,
                  const std::array<std::vector<double>, 3>& values, bool logY,
                  const QString& suffix = {}) {
    Plot plot;
    plot.title = title;
    plot.xLabel = QStringLiteral("Frequency (Hz)");
    plot.yLabel = yLabel;
    plot.logY = logY;
    for (int a = 0; a < 3; ++a) {
        Series s;
        s.name = QString::fromLatin1(kAnalysisAxisLabels[a]) + suffix;
        s.color = kAxisColors[a];
        s.x = f;
        s.y = values[static_cast<std::size_t>(a)];
        plot.series.push_back(std::move(s));
    }
    return plot;
}

QString UnitText(AccelerationUnit u) {
    return u == AccelerationUnit::G ? QStringLiteral("g") : QStringLiteral("m/s²");
}

// The column definitions of the per-axis table.
const char* kColumnDefinitions =
    "Mean: the average of the samples. RMS: the square root of the mean of x², with gravity. "
    "Peak: the largest |x|, with gravity. AC RMS: the RMS of x less the mean. AC peak: the "
    "largest |x - mean|. Peak-peak: the largest value less the smallest. Crest: AC peak / AC "
    "RMS. Velocity RMS: over the velocity band, from the Hann density divided by (2πf)². "
    "Displacement RMS: the same divided by (2πf)⁴. Sine-peak: √2 × RMS, the peak of a sine of "
    "that RMS.";

} // namespace

// Seconds after the start of every sample: the capture starts of a burst
// record, the positions of a Motion Detection record, else i x interval.
std::vector<double> SampleTimes(const MeasurementRecord& record, double interval, std::time_t start,
                                bool& burst, bool& recorded) {
    const std::size_t n = record.samples.size();
    std::vector<double> t(n);
    burst = CaptureCount(record) > 0;
    recorded = false;
    if (burst) {
        const CaptureTimes times = CaptureStartsOf(record);
        recorded = times.recorded;
        const double first =
            times.startsMs.empty() ? static_cast<double>(start) * 1000.0 : times.startsMs[0];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t c = i / 256;
            const double capture = c < times.startsMs.size()
                                       ? (static_cast<double>(times.startsMs[c]) - first) / 1000.0
                                       : static_cast<double>(c) * (kAssumedCaptureStepMs / 1000.0);
            t[i] = capture + static_cast<double>(i % 256) / 256.0;
        }
        return t;
    }
    const bool positions = record.samplePositions.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        t[i] =
            (positions ? static_cast<double>(record.samplePositions[i]) : static_cast<double>(i)) *
            interval;
    }
    return t;
}

// The time graph: per channel the lowest and highest value of each column.
Plot TimePlot(const MeasurementRecord& record, const std::vector<double>& t, bool gravityUnits) {
    Plot plot;
    plot.title = QStringLiteral("Acceleration over the whole record");
    plot.xLabel = QStringLiteral("Time from the start (s)");
    plot.yLabel =
        gravityUnits ? QStringLiteral("Acceleration (g)") : QStringLiteral("Acceleration (m/s²)");
    const std::size_t n = record.samples.size();
    if (n == 0) {
        return plot;
    }
    const double span = std::max(t.back() - t.front(), 1e-9);
    const char* names[4] = {"X", "Y", "Z", "Vector Sum"};
    const double k = gravityUnits ? 1.0 : kStandardGravity;
    for (int a = 0; a < 4; ++a) {
        Series s;
        s.name = QString::fromLatin1(names[a]);
        s.color = kAxisColors[a];
        const auto value = [&](std::size_t i) {
            const Sample& v = record.samples[i];
            return k * (a == 0 ? v.x : a == 1 ? v.y : a == 2 ? v.z : v.vectorSum);
        };
        // Samples further apart than 1.5 steps are not joined (captures,
        // Motion Detection gaps).
        if (n > 1) {
            s.gap = 1.5 * std::max(span / static_cast<double>(n - 1), 1.0 / 256.0);
            if (CaptureCount(record) > 0) {
                s.gap = 1.5 / 256.0;
            }
        }
        if (n <= 2 * static_cast<std::size_t>(kGraphColumns)) {
            for (std::size_t i = 0; i < n; ++i) {
                s.x.push_back(t[i]);
                s.y.push_back(value(i));
            }
        } else {
            s.strokes = true;
            std::size_t i = 0;
            for (int c = 0; c < kGraphColumns && i < n; ++c) {
                const double end = t.front() + span * (c + 1) / kGraphColumns;
                double lo = value(i), hi = lo;
                const double at = t[i];
                for (; i < n && (t[i] <= end || c == kGraphColumns - 1); ++i) {
                    const double v = value(i);
                    lo = std::min(lo, v), hi = std::max(hi, v);
                }
                s.x.push_back(at), s.y.push_back(lo);
                s.x.push_back(at), s.y.push_back(hi);
            }
        }
        plot.series.push_back(std::move(s));
    }
    return plot;
}

void CoverPage(Layout& l, const MeasurementRecord& record, const DisplayState& display,
               const AnalysisReportOptions& o, const std::vector<double>& t, bool burst,
               bool recorded) {
    l.Heading(o.title.isEmpty() ? QStringLiteral("Analysis report") : o.title);
    l.Paragraph(QStringLiteral("Document: ") + o.documentName);
    l.Space(6);
    TextRows free;
    if (!o.site.isEmpty()) {
        free.push_back({"Site", o.site.toStdString()});
    }
    if (!o.object.isEmpty()) {
        free.push_back({"Object", o.object.toStdString()});
    }
    if (!free.empty()) {
        l.Facts(free);
    }
    if (!o.notes.isEmpty()) {
        l.Subheading(QStringLiteral("Notes"));
        l.Paragraph(o.notes);
    }
    l.Subheading(QStringLiteral("The logger's setup"));
    const SummaryFields& s = display.summary;
    const MeasurementHeader& h = record.header;
    TextRows setup = {
        {"Sampling rate", s.samplingRate.empty()
                              ? AnalysisFigure(1.0 / display.sampleInterval) + " samples/s"
                              : s.samplingRate},
        {"Mode",
         s.mode.empty() ? ((h.recordFlags & 1) != 0 ? "Motion Detection" : "Normal") : s.mode},
        {"Thresholds X, Y, Z", s.threshold[0] + ", " + s.threshold[1] + ", " + s.threshold[2]},
        {"LED cycle", FormatInt(h.ledCycle)},
        {"Start mode", FormatInt(h.startMode)},
        {"Free-fall detection", (h.recordFlags & 2) != 0 ? "on" : "off"},
    };
    l.Facts(setup);
    l.Subheading(QStringLiteral("The record"));
    const double duration = t.empty() ? 0.0 : t.back() - t.front() + display.sampleInterval;
    TextRows facts = {
        {"Start", LocalTime(display.startTime)},
        {"End", LocalTime(display.startTime + static_cast<std::time_t>(std::llround(duration)))},
        {"Duration", DurationWords(duration)},
        {"Samples", FormatInt(static_cast<std::int64_t>(record.samples.size()))},
        {"Captures", burst ? FormatInt(CaptureCount(record)) +
                                 (recorded ? " (times recorded)" : " (times taken as 2 s apart)")
                           : std::string("0")},
        {"Values", record.readings.size() == record.samples.size() && !record.readings.empty()
                       ? "full resolution (milli-g readings)"
                       : "hundredths of g"},
        {"Free-fall events", FormatInt(static_cast<std::int64_t>(record.freeFallEvents.size()))},
    };
    l.Facts(facts);
    l.Subheading(QStringLiteral("This report"));
    std::time_t now = static_cast<std::time_t>(o.reportTimeMs / 1000);
    l.Facts({{"Program", "Quiverscope Recorder " + o.programVersion},
             {"Report date", LocalTime(now)},
             {"Pages", ReportPagesText(o.pages)}});
}

void AnalysisPages(Layout& l, const AnalysisResult& r, const MeasurementRecord& record,
                   const DisplayState& display, const AnalysisReportOptions& o) {
    l.Heading(QStringLiteral("Analysis"));
    AnalysisTextExtras extras;
    if (CaptureCount(record) > 0) {
        extras.captureTimes = CaptureStartsOf(record).recorded ? "recorded" : "assumed_2s";
    }
    TextRows facts = AnalysisFactRows(o.documentName, r, extras);
    facts.erase(facts.begin()); // the file is on the cover and in the footer
    l.Facts(facts, 100);
    // The per-axis table turned: a row per quantity, a column per axis.
    const TextRows rows = AnalysisAxisRows(r);
    TextRows turned;
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        std::vector<std::string> line;
        for (const auto& row : rows) {
            line.push_back(row[c]);
        }
        turned.push_back(line);
    }
    l.Subheading(QStringLiteral("Per axis"));
    l.Table(turned, kBodyPt);
    l.Paragraph(QString::fromUtf8(kColumnDefinitions), kSmallPt);
    l.Subheading(QStringLiteral("Largest peaks of the amplitude spectrum"));
    l.Table(AnalysisPeakRows(r), kBodyPt);
    const QString unit = UnitText(r.units);
    const double plotH = 250;
    const Plot amplitude =
        SpectrumPlot(QStringLiteral("Amplitude spectrum") +
                         (r.peakHold ? QStringLiteral(" (average and peak hold)") : QString()),
                     QStringLiteral("Amplitude (") + unit + QStringLiteral(" peak)"), r.frequencyHz,
                     r.amplitude, true);
    Plot amp = amplitude;
    Plot psd = SpectrumPlot(
        QStringLiteral("Power spectral density") +
            (r.peakHold ? QStringLiteral(" (average and peak hold)") : QString()),
        QStringLiteral("PSD (") + unit + QStringLiteral("²/Hz)"), r.frequencyHz, r.psd, true);
    if (r.peakHold) {
        for (int a = 0; a < 3; ++a) {
            Series s;
            s.name = QString::fromLatin1(kAnalysisAxisLabels[a]) + QStringLiteral(" peak hold");
            s.color = kAxisColors[a].lighter(150);
            s.x = r.frequencyHz;
            s.y = r.peakAmplitude[static_cast<std::size_t>(a)];
            amp.series.push_back(s);
            s.y = r.peakPsd[static_cast<std::size_t>(a)];
            psd.series.push_back(s);
        }
    }
    const double w = l.width();
    l.Picture(plotH,
              [amp, w, plotH](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, plotH), amp); });
    l.Space(10);
    l.Picture(plotH,
              [psd, w, plotH](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, plotH), psd); });
    l.Space(10);
    // The waterfall of the captures: one picture, the levels in dB of the
    // amplitude of X, Y and Z's largest.
    BurstHistory history;
    const std::int64_t startMs = static_cast<std::int64_t>(display.startTime) * 1000;
    if (CaptureCount(record) > 1 && BurstsOfRecord(record, startMs, o.analysis.window, history) &&
        history.count() > 1) {
        const auto& captures = history.captures();
        const std::size_t bins = history.frequencyHz().size();
        QImage image(static_cast<int>(bins), static_cast<int>(captures.size()),
                     QImage::Format_RGB32);
        double top = 1e-12;
        for (const BurstSpectra& c : captures) {
            for (std::size_t b = 1; b < bins; ++b) {
                for (int a = 0; a < 3; ++a) {
                    top = std::max(top, c.amplitude[static_cast<std::size_t>(a)][b]);
                }
            }
        }
        for (std::size_t row = 0; row < captures.size(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
            for (std::size_t b = 0; b < bins; ++b) {
                double v = 0;
                for (int a = 0; a < 3; ++a) {
                    v = std::max(v, captures[row].amplitude[static_cast<std::size_t>(a)][b]);
                }
                const double db = 20.0 * std::log10(std::max(v, top * 1e-6) / top); // -120..0
                const double u = std::clamp(1.0 + db / 80.0, 0.0, 1.0);
                line[b] = QColor::fromHsvF(static_cast<float>(0.66 * (1.0 - u)), 0.9f,
                                           static_cast<float>(0.25 + 0.75 * u))
                              .rgb();
            }
        }
        const double firstMs = static_cast<double>(captures.front().startMs);
        const double lastS = (static_cast<double>(captures.back().startMs) - firstMs) / 1000.0;
        const double nyquist = history.frequencyHz().back();
        const double h = 300;
        l.Keep(h + 30);
        l.Subheading(QStringLiteral("Waterfall of the %1 captures").arg(captures.size()));
        l.Picture(h, [image, w, h, lastS, nyquist](QPainter& p) {
            const QRectF box(kMargin + 52, 4, w - 60, h - 40);
            p.setRenderHint(QPainter::LosslessImageRendering);
            p.drawImage(box, image);
            p.setPen(QPen(Qt::black, 0.6));
            p.drawRect(box);
            p.setFont(Font(kSmallPt));
            const QFontMetricsF m = Fm(p.font());
            for (int i = 0; i <= 4; ++i) {
                const QString ft = TickText(nyquist * i / 4);
                const double x = box.left() + box.width() * i / 4;
                p.drawText(QPointF(x - m.horizontalAdvance(ft) / 2, box.bottom() + m.ascent() + 3),
                           ft);
                const QString tt = TickText(lastS * i / 4);
                const double y = box.top() + box.height() * i / 4;
                p.drawText(QPointF(box.left() - m.horizontalAdvance(tt) - 3, y + m.ascent() / 2),
                           tt);
            }
            const QString xl =
                QStringLiteral("Frequency (Hz); colour: amplitude, largest of X, Y, Z, "
                               "0 to -80 dB of the largest");
            p.drawText(QPointF(box.center().x() - m.horizontalAdvance(xl) / 2,
                               box.bottom() + 2 * m.height() + 4),
                       xl);
            p.save();
            const QString yl = QStringLiteral("Capture start from the first (s)");
            p.translate(kMargin + m.ascent(), box.center().y() + m.horizontalAdvance(yl) / 2);
            p.rotate(-90);
            p.drawText(QPointF(0, 0), yl);
            p.restore();
        });
    }
}

void VerdictPages(Layout& l, const Assessment& a) {
    l.Heading(QStringLiteral("Verdict: ") + Q(a.title));
    if (!a.usable) {
        l.Facts({{"Refused", a.refusal}});
        return;
    }
    l.Facts(
        {{"Coverage", a.coverage},
         {"Verdict", a.verdict.empty() ? "none (the band asked for is not covered)" : a.verdict}},
        80);
    TextRows figures = {{"Figure", "Value"}};
    for (const AssessFigure& f : a.figures) {
        figures.push_back({f.label, AssessFigureText(f)});
    }
    l.Table(figures, kBodyPt);
    if (!a.bands.empty()) {
        TextRows bands = {{"Axis", "From (Hz)", "To (Hz)", "Largest ratio (dB)"}};
        for (const ExceedanceBand& b : a.bands) {
            bands.push_back({std::string(1, "XYZ"[b.axis]), AssessNumber(b.startHz),
                             AssessNumber(b.endHz), AssessNumber(b.largestRatioDb)});
        }
        l.Subheading(QStringLiteral("Bands above the profile"));
        l.Table(bands, kBodyPt);
    }
    l.Paragraph(QStringLiteral("Indicative: the logger is not a class-1 instrument."));
    for (const std::string& note : a.notes) {
        l.Paragraph(Q(note), kSmallPt + 0.5);
    }
}

namespace {

// The events' definitions with the options the events were found with: the
// threshold, the join, the histogram's edges, the slot, the free falls' level
// and window, the tilt limit and the reference (found or given).
std::string EventsMethodText(const EventsResult& r) {
    const EventOptions& e = r.options;
    std::string edges;
    for (const double edge : e.binEdgesG) {
        edges += (edges.empty() ? "" : ", ") + ShortestText(edge);
    }
    std::string reference = "none found (no quiet second)";
    if (r.referenceFound) {
        reference = "roll " + FixedText(r.referenceRollDeg, 1) + "°, pitch " +
                    FixedText(r.referencePitchDeg, 1) + "°, " +
                    (e.referenceGiven ? std::string("given")
                                      : std::string("the orientation held longest in the first "
                                                    "10 minutes"));
    }
    return "Events: the dynamic acceleration d = a - g, g the median of a centred 1 s window "
           "per axis; a shock is a run of |d| at or above " +
           ShortestText(e.thresholdG) + " g, runs closer than " + ShortestText(e.joinSeconds) +
           " s one event; event peaks and time at level in bins of |d| with the edges " + edges +
           " g (a bin below the first edge and one from the last up); the peak per slot of " +
           ShortestText(e.slotSeconds) + " s from the start; free falls at or below " +
           ShortestText(e.freeFallLevelG) + " g within " + ShortestText(e.fallBeforeSeconds) +
           " s before and " + ShortestText(e.fallAfterSeconds) +
           " s after the logger's event; tilt limit " + ShortestText(e.tiltLimitDeg) +
           "° from the reference, " + reference + ". g = 9.80665 m/s².";
}

} // namespace

void MethodPage(Layout& l, const AnalysisResult& r, const AnalysisReportOptions& o,
                const EventsResult* events) {
    l.Heading(QStringLiteral("Method"));
    l.Facts(
        {{"Window", std::string(WindowName(r.window))},
         {"Segment", FormatInt(static_cast<std::int64_t>(r.segment)) + " points, overlap " +
                         FormatInt(static_cast<std::int64_t>(r.overlapPoints)) + " points (" +
                         AnalysisFigure(r.overlap) + ")"},
         {"Averaging", FormatInt(static_cast<std::int64_t>(r.segments)) +
                           " segments, densities averaged (Welch)" +
                           (r.captures > 0 ? "; each 256-sample capture one segment" : "")},
         {"Velocity band",
          AnalysisFigure(r.band.lowHz) + " to " + AnalysisFigure(r.band.highHz) + " Hz"},
         {"High-pass", r.highPassHz > 0 ? AnalysisFigure(r.highPassHz) +
                                              " Hz, second-order Butterworth, |H|² on the density"
                                        : std::string("off")}},
        100);
    l.Paragraph(QStringLiteral(
        "Spectra: the amplitude spectrum is in peak units (a sine of amplitude A reads A at its "
        "frequency); the power spectral density in unit²/Hz, its integral over frequency the "
        "mean square. Velocity and displacement are integrated in the frequency domain from the "
        "Hann density over the velocity band."));
    l.Paragraph(QString::fromUtf8(kColumnDefinitions));
    if (events != nullptr) {
        l.Paragraph(Q(EventsMethodText(*events)));
    }
    if (!o.standards.empty()) {
        l.Paragraph(QStringLiteral(
            "Weightings: whole-body vibration is weighted by Wk (z) and Wd (x, y) of ISO 2631-1 "
            "in the frequency domain per capture or segment; machine severity reads the velocity "
            "RMS from 10 Hz to the Nyquist frequency; structural vibration the peak particle "
            "velocity after a 1 Hz zero-phase high-pass; profiles the Grms over the profile's "
            "band clipped to the record's."));
    }
    l.Paragraph(QStringLiteral(
        "The verdicts are indicative: the logger is not a class-1 instrument, and each states "
        "the band the record covers against the band the standard asks for."));
}

} // namespace quiver::report
