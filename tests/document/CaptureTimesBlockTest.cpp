// The capture-times block after the readings block (or after the free-fall
// texts): it round-trips, the bytes before it are the document without it, any
// damage leaves it out without failing the document, and the times then fall
// back to 2 s steps from the header's start.
#include "base/Crc32.h"
#include "document/CaptureTimes.h"
#include "document/DocumentFormat.h"
#include "document/Readings.h"
#include "support/RecordFixtures.h"
#include "support/TimeZone.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>

namespace quiver {
namespace {

constexpr std::int64_t kT0 = 1'768'469'400'000; // 2026-01-15 09:30:00 UTC

// A 256-per-second record of `captures` captures with their times, and readings
// when asked.
MeasurementRecord Captures(int captures, bool readings) {
    MeasurementRecord r = test::MakeRecord(0, {2026, 1, 15, 9, 30, 0}, {});
    for (int i = 0; i < captures * 256; ++i) {
        const Reading reading{static_cast<std::int16_t>(4 * (i % 50)), -8, 1000};
        r.samples.push_back(SampleOfReading(reading));
        if (readings) {
            r.readings.push_back(reading);
        }
    }
    r.header.sampleCount = static_cast<std::uint32_t>(r.samples.size());
    for (int k = 0; k < captures; ++k) {
        r.captureStartsMs.push_back(kT0 + 2137 * k);
    }
    return r;
}

MeasurementRecord WithoutTimes(MeasurementRecord r) {
    r.captureStartsMs.clear();
    return r;
}

// The block of `bytes` that starts at `at`, with its CRC written again after a change.
QByteArray Resealed(QByteArray bytes, qsizetype at) {
    const qsizetype crcAt = bytes.size() - 4;
    const std::uint32_t crc = Crc32(bytes.constData() + at, static_cast<std::size_t>(crcAt - at));
    qToLittleEndian(crc, bytes.data() + crcAt);
    return bytes;
}

TEST(CaptureTimesBlock, RoundTripsAfterTheReadingsOrTheTextsAndThePrefixIsTheOldDocument) {
    for (const bool readings : {true, false}) {
        SCOPED_TRACE(readings ? "after the readings" : "after the texts");
        const MeasurementRecord r = Captures(3, readings);
        const QByteArray bytes = WriteDocument(r, 3 * 256);
        const QByteArray before = WriteDocument(WithoutTimes(r), 3 * 256);
        ASSERT_EQ(bytes.size(), before.size() + 10 + 3 * 8 + 4);
        // What a reader that stops before the block reads: the document as it was.
        EXPECT_EQ(bytes.left(before.size()), before);
        const QByteArray block = bytes.mid(before.size());
        EXPECT_EQ(block.left(10), QByteArray("QCAP\x01\x00\x03\x00\x00\x00", 10));
        EXPECT_EQ(qFromLittleEndian<qint64>(block.constData() + 10 + 8), kT0 + 2137);
        EXPECT_EQ(qFromLittleEndian<quint32>(block.constData() + block.size() - 4),
                  Crc32(block.constData(), static_cast<std::size_t>(block.size() - 4)));

        MeasurementRecord back;
        ASSERT_EQ(ReadDocument(bytes, back), DocumentReadStatus::Ok);
        EXPECT_EQ(back.captureStartsMs, r.captureStartsMs);
        EXPECT_EQ(back.readings, r.readings);
        EXPECT_EQ(back.samples, r.samples);
        EXPECT_EQ(WriteDocument(back, 3 * 256), bytes);

        // The older reading path (prefix and readings alone) reads the same record.
        MeasurementRecord old;
        ASSERT_EQ(ReadDocument(before, old), DocumentReadStatus::Ok);
        EXPECT_EQ(old.samples, back.samples);
        EXPECT_EQ(old.readings, back.readings);
        EXPECT_TRUE(old.captureStartsMs.empty());
        // Saving again what has no times writes none.
        EXPECT_EQ(WriteDocument(old, 3 * 256), before);
    }
}

TEST(CaptureTimesBlock, WrittenOnlyForWholeCapturesWithATimeEach) {
    const MeasurementRecord r = Captures(2, true);
    const QByteArray plain = WriteDocument(WithoutTimes(r), 512);
    EXPECT_EQ(WriteDocument(r, 512, DocumentForm::Classic),
              WriteDocument(WithoutTimes(r), 512, DocumentForm::Classic));
    MeasurementRecord oneShort = r;
    oneShort.captureStartsMs.pop_back();
    EXPECT_EQ(WriteDocument(oneShort, 512), plain);
    MeasurementRecord oneOver = r;
    oneOver.captureStartsMs.push_back(kT0 + 9000);
    EXPECT_EQ(WriteDocument(oneOver, 512), plain);
    MeasurementRecord otherRate = r;
    otherRate.header.rateCode = 3;
    EXPECT_EQ(WriteDocument(otherRate, 512), WriteDocument(WithoutTimes(otherRate), 512));
    MeasurementRecord partCapture = r;
    partCapture.samples.pop_back();
    partCapture.readings.pop_back();
    partCapture.header.sampleCount = 511;
    EXPECT_EQ(WriteDocument(partCapture, 511), WriteDocument(WithoutTimes(partCapture), 511));
}

TEST(CaptureTimesBlock, ADamagedBlockIsIgnoredAndTheTimesFallBackToTwoSecondSteps) {
    for (const bool readings : {true, false}) {
        SCOPED_TRACE(readings ? "after the readings" : "after the texts");
        const MeasurementRecord r = Captures(2, readings);
        const QByteArray good = WriteDocument(r, 512);
        const qsizetype at = WriteDocument(WithoutTimes(r), 512).size();
        const auto changed = [&](qsizetype offset, const QByteArray& with) {
            QByteArray b = good;
            b.replace(at + offset, with.size(), with);
            return b;
        };
        QByteArray readingsDamaged = good;
        if (readings) {
            readingsDamaged[at - 5] = static_cast<char>(readingsDamaged[at - 5] ^ 1);
        }
        const struct {
            const char* what;
            QByteArray bytes;
            bool keepsTimes;
        } cases[] = {
            {"bad CRC", changed(good.size() - at - 1, QByteArray(1, char(good.back() ^ 1))), false},
            {"a time changed", changed(12, QByteArray(1, '\x7F')), false},
            {"wrong version", Resealed(changed(4, QByteArray("\x02\x00", 2)), at), false},
            {"count one short", Resealed(changed(6, QByteArray("\x01", 1)), at), false},
            {"count one over", Resealed(changed(6, QByteArray("\x03", 1)), at), false},
            {"count zero", Resealed(changed(6, QByteArray("\x00", 1)), at), false},
            {"wrong mark", Resealed(changed(0, "QCAQ"), at), false},
            {"truncated", good.left(good.size() - 1), false},
            {"head alone", good.left(at + 10), false},
            {"trailing bytes", good + QByteArray("xyz"), true},
            // A readings block that is not kept is passed over: the times still count.
            {"readings damaged", readingsDamaged, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            MeasurementRecord back;
            ASSERT_EQ(ReadDocument(c.bytes, back), DocumentReadStatus::Ok);
            EXPECT_EQ(back.samples, r.samples);
            if (c.keepsTimes) {
                EXPECT_EQ(back.captureStartsMs, r.captureStartsMs);
                continue;
            }
            EXPECT_TRUE(back.captureStartsMs.empty());
            EXPECT_EQ(back.readings, r.readings);
            const CaptureTimes times = CaptureStartsOf(back);
            EXPECT_FALSE(times.recorded);
            ASSERT_EQ(times.startsMs.size(), 2u);
            EXPECT_EQ(times.startsMs[1] - times.startsMs[0], 2000);
        }
    }
    // The block of a record at another rate is not kept.
    MeasurementRecord other = Captures(1, false);
    const QByteArray bytes = WriteDocument(other, 256);
    QByteArray relabelled = bytes;
    relabelled[1 + 20 + 6] = 3; // header byte 6: the rate code
    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(relabelled, back), DocumentReadStatus::Ok);
    EXPECT_TRUE(back.captureStartsMs.empty());
}

TEST(CaptureTimes, RecordedTimesOrTwoSecondStepsFromTheHeadersStart) {
    const test::ScopedTimeZone utc("UTC");
    MeasurementRecord r = Captures(3, false);
    CaptureTimes times = CaptureStartsOf(r);
    EXPECT_TRUE(times.recorded);
    EXPECT_EQ(times.startsMs, r.captureStartsMs);
    r.captureStartsMs.pop_back();
    times = CaptureStartsOf(r);
    EXPECT_FALSE(times.recorded);
    EXPECT_EQ(times.startsMs, (std::vector<std::int64_t>{kT0, kT0 + 2000, kT0 + 4000}));
    // Times no clock gives are not taken.
    r.captureStartsMs = {kT0, std::numeric_limits<std::int64_t>::min(), kT0 + 4000};
    EXPECT_FALSE(CaptureStartsOf(r).recorded);
    // A short last capture still has its time; other rates have none.
    r.samples.resize(2 * 256 + 1);
    EXPECT_EQ(CaptureCount(r), 3);
    r.header.rateCode = 2;
    EXPECT_EQ(CaptureCount(r), 0);
    EXPECT_TRUE(CaptureStartsOf(r).startsMs.empty());
}

} // namespace
} // namespace quiver
