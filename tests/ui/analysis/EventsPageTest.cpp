// The Events page follows the document while it is shown: a new record, and
// the samples of a live reading, each give a fresh result on the page.
#include "ui/analysis/EventsPage.h"
#include "document/QMDoc.h"
#include "support/RecordFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace quiver {
namespace {

bool WaitForResult(CEventsPage& page, std::uint64_t shocks) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!page.busy() && page.result() && page.result()->shocks.size() == shocks) {
            return true;
        }
    }
    return false;
}

TEST(EventsPage, FollowsNewRecordsAndLiveSamples) {
    CQMDoc doc;
    CEventsPage page(doc);
    page.resize(900, 600);
    page.show();

    std::vector<Sample> samples(100, Sample{0.0, 0.0, 1.0, 1.0});
    samples[50] = {0.0, 0.0, 2.0, 2.0};
    doc.ReplaceRecord(test::MakeRecord((50 << 2) | 0, {2026, 3, 10, 14}, samples));
    ASSERT_TRUE(WaitForResult(page, 1));
    EXPECT_EQ(page.eventTable().rowCount(), 1);
    EXPECT_TRUE(page.factsLabel().text().contains("Shock events: 1"));
    EXPECT_EQ(page.peakChart().values().size(), 10u) << "an underflow, 8 bins and an overflow";

    // A live reading at 100 ms: a shock now and then.
    MeasurementHeader header;
    header.rateCode = 100;
    doc.BeginLiveReading(header, 1000, {0.0, 0.0, 1.0, 1.0}, 200);
    ASSERT_TRUE(WaitForResult(page, 0));
    for (int i = 1; i < 60; ++i) {
        const double z = i == 30 || i == 50 ? 2.0 : 1.0;
        ASSERT_TRUE(doc.AppendLiveSample({0.0, 0.0, z, z}));
    }
    EXPECT_TRUE(WaitForResult(page, 2)) << "the live samples' shocks";
    EXPECT_EQ(page.result()->samplesCount, 60u);
}

} // namespace
} // namespace quiver
