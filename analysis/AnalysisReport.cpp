#include "analysis/AnalysisReport.h"

#include "analysis/AnalysisReportPages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace quiver {

namespace {

constexpr const char* kPageNames[] = {"cover", "graph", "analysis", "events", "verdicts", "method"};

} // namespace

using namespace report;

bool ParseReportPages(const std::string& list, unsigned& pages) {
    pages = 0;
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string name = list.substr(at, end - at);
        bool found = false;
        for (unsigned i = 0; i < 6; ++i) {
            if (name == kPageNames[i]) {
                pages |= 1u << i;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
        at = end + 1;
    }
    return pages != 0;
}

std::string ReportPagesText(unsigned pages) {
    std::string out;
    for (unsigned i = 0; i < 6; ++i) {
        if ((pages & (1u << i)) != 0) {
            out += (out.empty() ? "" : ",") + std::string(kPageNames[i]);
        }
    }
    return out;
}

bool WriteAnalysisReport(QIODevice& out, const MeasurementRecord& record,
                         const DisplayState& display, const AnalysisReportOptions& o,
                         QString* error) {
    const auto fail = [error](const QString& text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    // Steps: the analysis, the events, each verdict, then the pages.
    const int stagesBefore = 2 + static_cast<int>(o.standards.size());
    int done = 0;
    int total = stagesBefore + 1;
    const auto step = [&]() {
        ++done;
        return !o.progress || o.progress(done, total);
    };
    const auto cancelled = [&]() { return fail(QString::fromLatin1(kAnalysisReportCancelled)); };
    AnalysisResult analysis;
    const bool wantsAnalysis = (o.pages & (kReportAnalysis | kReportMethod)) != 0;
    if (wantsAnalysis) {
        const AnalysisStatus status =
            AnalyzeRecord(record, display.sampleInterval, o.analysis, analysis);
        if (status != AnalysisStatus::Ok) {
            return fail(status == AnalysisStatus::NoSamples
                            ? QStringLiteral("The document holds no samples to analyse.")
                        : status == AnalysisStatus::NoSampleRate
                            ? QStringLiteral("The document has no sampling interval.")
                            : QStringLiteral("The analysis options do not fit this record."));
        }
    }
    if (!step()) {
        return cancelled();
    }
    EventsResult events;
    const bool wantsEvents = (o.pages & kReportEvents) != 0;
    if (wantsEvents && AnalyzeEvents(record, display.sampleInterval, display.startTime, o.events,
                                     events) != EventsStatus::Ok) {
        return fail(
            QStringLiteral("The events of the document cannot be found with these options."));
    }
    if (!step()) {
        return cancelled();
    }
    const QPageSize size(o.letter ? QPageSize::Letter : QPageSize::A4);
    const QSizeF points = size.size(QPageSize::Point);
    QPdfWriter writer(&out);
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle(QStringLiteral("Analysis report: ") + o.documentName);
    writer.setCreator(QStringLiteral("Quiverscope Recorder"));
    gMetricsDevice = &writer;
    struct Forget {
        ~Forget() { gMetricsDevice = nullptr; }
    } forget;
    Layout l(points.width(), points.height());
    bool burst = false, recorded = false;
    const std::vector<double> t =
        SampleTimes(record, display.sampleInterval, display.startTime, burst, recorded);
    if ((o.pages & kReportCover) != 0) {
        CoverPage(l, record, display, o, t, burst, recorded);
    }
    if ((o.pages & kReportGraph) != 0) {
        l.BreakPage();
        l.Heading(QStringLiteral("Time graph"));
        Plot plot = TimePlot(record, t, true);
        if (burst) {
            plot.title += QStringLiteral(" (each capture at its own time)");
        }
        const double w = l.width();
        const double h = 340;
        l.Picture(h, [plot, w, h](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, h), plot); });
        if (wantsEvents && (!events.shocks.empty() || !events.falls.empty())) {
            Plot marked = plot;
            marked.title =
                QStringLiteral("The same with the events (dashed) and free falls marked");
            for (const ShockEvent& s : events.shocks) {
                marked.marks.push_back({s.startS, QString()});
            }
            for (const FreeFall& f : events.falls) {
                marked.marks.push_back({f.timeS.value_or(f.fall.startS), QString()});
            }
            l.Space(12);
            l.Picture(
                h, [marked, w, h](QPainter& p) { DrawPlot(p, QRectF(kMargin, 0, w, h), marked); });
        }
    }
    if ((o.pages & kReportAnalysis) != 0) {
        l.BreakPage();
        AnalysisPages(l, analysis, record, display, o);
    }
    if (wantsEvents) {
        l.BreakPage();
        EventsPages(l, events, display.startTime);
    }
    if ((o.pages & kReportVerdicts) != 0) {
        for (const AssessOptions& standard : o.standards) {
            l.BreakPage();
            VerdictPages(l, AssessRecord(record, display.sampleInterval, standard));
            if (!step()) {
                return cancelled();
            }
        }
    }
    if ((o.pages & kReportMethod) != 0) {
        l.BreakPage();
        MethodPage(l, analysis, o, wantsEvents ? &events : nullptr);
    }
    auto& pages = l.pages();
    while (pages.size() > 1 && pages.back().empty()) {
        pages.pop_back();
    }
    done = stagesBefore;
    total = stagesBefore + static_cast<int>(pages.size());

    QPainter painter;
    if (!painter.begin(&writer)) {
        return fail(QStringLiteral("Could not start the PDF."));
    }
    // The painter's unit is then one point.
    const double scale = writer.resolution() / 72.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (!step()) {
            painter.end();
            return cancelled();
        }
        if (i > 0 && !writer.newPage()) {
            return fail(QStringLiteral("Could not start a new page of the PDF."));
        }
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const auto& draw : pages[i]) {
            draw(painter);
        }
        painter.setFont(Font(kSmallPt));
        painter.setPen(QColor(80, 80, 80));
        const QString footer =
            o.documentName + QStringLiteral("  ·  page %1 of %2").arg(i + 1).arg(pages.size());
        painter.drawText(
            QRectF(kMargin, points.height() - kMargin, points.width() - 2 * kMargin, kFooterGap),
            Qt::AlignRight | Qt::AlignVCenter, footer);
    }
    if (!painter.end()) {
        return fail(QStringLiteral("Could not finish the PDF."));
    }
    return true;
}

} // namespace quiver
