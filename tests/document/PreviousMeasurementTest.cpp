#include "support/LinkFixture.h"

#include "base/Paths.h"
#include "document/PreviousMeasurement.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace quiver::test {
namespace {

class PreviousMeasurementTest : public LinkFixture {
protected:
    PreviousMeasurementTest() { QFile::remove(PreviousMeasurementPath()); }
    void StoreRequested(const CQMDoc& d) override { StorePreviousMeasurement(d); }
};

TEST_F(PreviousMeasurementTest, StoppedLiveReadingComesBackWithItsSamples) {
    link.record().rateCode = 1000;
    ASSERT_EQ(StartLive(100), LiveStatus::Running);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Tick(), LiveStatus::Running);
    }
    StopLive();
    ASSERT_TRUE(QFileInfo::exists(PreviousMeasurementPath()));
    EXPECT_TRUE(PreviousMeasurementPath().endsWith("/QuiverscopeRecorder/PreMeasure.Quiver"));
    const MeasurementRecord stored = doc.record();

    CQMDoc later;
    ASSERT_TRUE(LoadPreviousMeasurement(later, prompts));
    EXPECT_EQ(later.record().samples, stored.samples);
    EXPECT_EQ(later.record().samples.size(), 5u);
    EXPECT_EQ(later.record().isRealTime, 1);
    EXPECT_EQ(later.display().shownCount, 5);
    EXPECT_TRUE(prompts.log.empty()) << "loading asks no question";
}

TEST_F(PreviousMeasurementTest, NothingShownNeverReplacesTheStore) {
    // Regression: storing with shownCount 0 (a spectral reading stopped before its
    // first capture) used to leave an empty store in place of the last good one.
    ShowPreviousRecord();
    ASSERT_TRUE(StorePreviousMeasurement(doc));
    const QByteArray before = ReadAll(PreviousMeasurementPath());
    ASSERT_FALSE(before.isEmpty());

    CQMDoc empty;
    EXPECT_FALSE(StorePreviousMeasurement(empty));
    EXPECT_EQ(ReadAll(PreviousMeasurementPath()), before);
}

TEST_F(PreviousMeasurementTest, LoadingWithoutAStoreOrFromAForeignFileKeepsTheRecord) {
    ShowPreviousRecord();
    EXPECT_FALSE(LoadPreviousMeasurement(doc, prompts));
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(SameRecord(doc.record(), previous));

    ASSERT_TRUE(EnsureParentDir(PreviousMeasurementPath()));
    ASSERT_TRUE(WriteAll(PreviousMeasurementPath(), QByteArray("\x05Other program's file", 21)));
    EXPECT_FALSE(LoadPreviousMeasurement(doc, prompts));
    EXPECT_EQ(prompts.Messages(), QStringList{"Invalid Format!"});
    EXPECT_TRUE(SameRecord(doc.record(), previous));
}

TEST_F(PreviousMeasurementTest, DownloadAndSpectralCaptureAreStored) {
    ASSERT_TRUE(Download());
    CQMDoc loaded;
    ASSERT_TRUE(LoadPreviousMeasurement(loaded, prompts));
    EXPECT_EQ(loaded.record().samples, doc.record().samples);
    EXPECT_EQ(loaded.record().freeFallEvents, doc.record().freeFallEvents);

    ASSERT_TRUE(BeginSpectral());
    ASSERT_TRUE(Cycle());
    ASSERT_TRUE(LoadPreviousMeasurement(loaded, prompts));
    EXPECT_EQ(loaded.record().header.rateCode, 0);
    EXPECT_EQ(loaded.record().samples, doc.record().samples);
}

} // namespace
} // namespace quiver::test
