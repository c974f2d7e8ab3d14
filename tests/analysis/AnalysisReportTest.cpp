// The analysis report in memory: the progress steps rise to their total and a
// cancel stops the report with its own sentence; pages and paper follow the
// options (the figures themselves are compared with the commands' text in
// tests/cli/AnalysisReportCliTest.cpp).
#include "analysis/AnalysisReport.h"
#include "document/QMDoc.h"
#include "support/RecordFixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace quiver {
namespace {

MeasurementRecord Record() {
    std::vector<Sample> samples;
    for (int i = 0; i < 600; ++i) {
        const double x = (i % 10) / 10.0;
        samples.push_back({x, 0.0, 1.0, std::sqrt(x * x + 1)});
    }
    return test::MakeRecord((50 << 2) | 0, {2026, 3, 10, 14, 0, 0}, samples);
}

TEST(AnalysisReport, ProgressRisesToItsTotalAndACancelStopsTheReport) {
    CQMDoc doc;
    doc.ReplaceRecord(Record());
    AnalysisReportOptions o;
    o.documentName = QStringLiteral("r.Quiver");
    AssessOptions machine;
    machine.standard = Standard::Machine;
    o.standards = {machine};
    std::vector<std::pair<int, int>> steps;
    o.progress = [&](int done, int total) {
        steps.emplace_back(done, total);
        return true;
    };
    QByteArray pdf;
    QBuffer out(&pdf);
    out.open(QIODevice::WriteOnly);
    QString error;
    ASSERT_TRUE(WriteAnalysisReport(out, doc.record(), doc.display(), o, &error))
        << error.toStdString();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    ASSERT_GE(steps.size(), 5u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].first, steps[i - 1].first + 1);
    }
    EXPECT_EQ(steps.back().first, steps.back().second) << "the last page is the last step";

    for (const int stopAt : {1, 2, 4}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        o.progress = [&](int, int) { return ++calls < stopAt; };
        QByteArray partial;
        QBuffer cancelled(&partial);
        cancelled.open(QIODevice::WriteOnly);
        EXPECT_FALSE(WriteAnalysisReport(cancelled, doc.record(), doc.display(), o, &error));
        EXPECT_EQ(error, QString::fromLatin1(kAnalysisReportCancelled));
        EXPECT_EQ(calls, stopAt);
    }
}

TEST(AnalysisReport, PagesAreParsedAndNamedInTheReportsOrder) {
    unsigned pages = 0;
    ASSERT_TRUE(ParseReportPages("method,cover", pages));
    EXPECT_EQ(pages, kReportCover | kReportMethod);
    EXPECT_EQ(ReportPagesText(pages), "cover,method");
    for (const char* bad : {"", "cover,", "covers", "cover,,method"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseReportPages(bad, pages));
    }
    EXPECT_EQ(ReportPagesText(kReportAllPages), "cover,graph,analysis,events,verdicts,method");
}

} // namespace
} // namespace quiver
