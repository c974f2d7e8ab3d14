// The full-resolution readings block after the free-fall texts: it round-trips,
// a reader that stops before it reads the same record, and any damage makes
// the reader leave it out without failing the document.
#include "base/Crc32.h"
#include "base/ScriptedPrompts.h"
#include "document/DocumentFormat.h"
#include "document/PreviousMeasurement.h"
#include "document/QMDoc.h"
#include "document/Readings.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver {
namespace {

// A Motion Detection record with two free-fall texts and a reading per sample,
// the readings spanning the whole range.
MeasurementRecord WithReadings() {
    const std::vector<Reading> readings = {
        {8, -12, 1000}, {-16384, 16380, 0}, {580, 1140, -4}, {0, 0, 0}, {4, 8, 12}};
    std::vector<Sample> samples;
    for (const Reading& r : readings) {
        samples.push_back(SampleOfReading(r));
    }
    MeasurementRecord r = test::MakeRecord((1 << 2) | 1, {2026, 1, 15, 9, 30, 0}, samples);
    r.header.recordFlags = 1;
    r.samplePositions = {0, 1, 2, 7, 8};
    r.header.freeFallCount = 2;
    r.freeFallEvents = {"15/01/26 09:31:02", "15/01/26 09:45:10"};
    r.readings = readings;
    return r;
}

MeasurementRecord WithoutReadings(MeasurementRecord r) {
    r.readings.clear();
    return r;
}

// Where the block of a five-sample record starts and its parts lie.
constexpr qsizetype kClassicSize = 42 + 36 * 5 + 1 + 18 * 2;
constexpr qsizetype kCountAt = kClassicSize + 6;
constexpr qsizetype kFirstReadingAt = kClassicSize + 10;
constexpr qsizetype kBlockSize = 10 + 6 * 5 + 4;

// Writes the CRC of a block whose bytes were changed, so only the change counts.
QByteArray Resealed(QByteArray bytes) {
    const qsizetype crcAt = bytes.size() - 4;
    const std::uint32_t crc = Crc32(bytes.constData() + kClassicSize, crcAt - kClassicSize);
    for (int i = 0; i < 4; ++i) {
        bytes[crcAt + i] = static_cast<char>(crc >> (8 * i));
    }
    return bytes;
}

TEST(ReadingsBlock, RoundTripsAfterTheTextsAndTheClassicPrefixReadsTheSame) {
    const MeasurementRecord r = WithReadings();
    const QByteArray bytes = WriteDocument(r, 5);
    ASSERT_EQ(bytes.size(), kClassicSize + kBlockSize);
    EXPECT_EQ(bytes.mid(kClassicSize, 10), QByteArray("QRDG\x01\x00\x05\x00\x00\x00", 10));
    EXPECT_EQ(bytes.mid(kFirstReadingAt, 6), QByteArray("\x02\x00\xFD\xFF\xFA\x00", 6))
        << "mg / 4 as little-endian int16";

    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(bytes, back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.readings, r.readings);
    EXPECT_EQ(back.samples, r.samples);
    EXPECT_EQ(back.samplePositions, r.samplePositions);
    EXPECT_EQ(back.freeFallEvents, r.freeFallEvents);
    EXPECT_EQ(WriteDocument(back, 5), bytes);

    QByteArray copy = bytes;
    QBuffer device(&copy);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    MeasurementRecord fromDevice;
    ASSERT_EQ(ReadDocument(device, device.size(), fromDevice), DocumentReadStatus::Ok);
    EXPECT_EQ(fromDevice.readings, r.readings);

    // The classic form and a record without readings: byte for byte the prefix.
    const QByteArray classic = WriteDocument(WithoutReadings(r), 5);
    EXPECT_EQ(classic, bytes.left(kClassicSize));
    EXPECT_EQ(WriteDocument(r, 5, DocumentForm::Classic), classic);
    MeasurementRecord prefix;
    ASSERT_EQ(ReadDocument(classic, prefix), DocumentReadStatus::Ok);
    EXPECT_EQ(prefix.samples, back.samples);
    EXPECT_EQ(prefix.header, back.header);
    EXPECT_EQ(prefix.freeFallEvents, back.freeFallEvents);
    EXPECT_TRUE(prefix.readings.empty());

    // Fewer readings than samples cannot make a block.
    MeasurementRecord partial = r;
    partial.readings.pop_back();
    EXPECT_EQ(WriteDocument(partial, 5), classic);
}

TEST(ReadingsBlock, EveryReadingTheLoggerCanSendIsKept) {
    // All 8192 values on each axis, in different orders on the three axes.
    std::vector<Sample> samples;
    MeasurementRecord r = test::MakeRecord(5, {2026, 1, 15}, {});
    for (int steps = -4096; steps <= 4095; ++steps) {
        const Reading reading{
            static_cast<std::int16_t>(4 * steps), static_cast<std::int16_t>(-4 * (steps + 1)),
            static_cast<std::int16_t>(4 * (((steps * 37) % 8192 + 8192) % 8192 - 4096))};
        r.readings.push_back(reading);
        r.samples.push_back(SampleOfReading(reading));
    }
    r.header.sampleCount = static_cast<std::uint32_t>(r.samples.size());
    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(WriteDocument(r, 1), back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.readings, r.readings);
}

TEST(ReadingsBlock, ADamagedOrDisagreeingBlockIsIgnoredSilently) {
    const QByteArray good = WriteDocument(WithReadings(), 5);
    auto changed = [&good](qsizetype at, QByteArray with) {
        QByteArray b = good;
        b.replace(at, with.size(), with);
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong CRC", changed(good.size() - 1, QByteArray(1, char(good.back() ^ 1)))},
        {"wrong mark", Resealed(changed(kClassicSize, "QRDH"))},
        {"wrong version", Resealed(changed(kClassicSize + 4, QByteArray("\x02\x00", 2)))},
        {"count one short", Resealed(changed(kCountAt, QByteArray("\x04", 1)))},
        {"count one over", Resealed(changed(kCountAt, QByteArray("\x06", 1)))},
        // 8 mg is 0.00 g; 12 mg would be 0.01 g, not the stored sample.
        {"a reading off its sample", Resealed(changed(kFirstReadingAt, QByteArray("\x03", 1)))},
        // 16384 mg does not exist (steps from -4096 to 4095).
        {"a reading out of range",
         Resealed(changed(kFirstReadingAt + 8, QByteArray("\x00\x10", 2)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.bytes.size(), good.size()) << c.what;
        MeasurementRecord r;
        ASSERT_EQ(ReadDocument(c.bytes, r), DocumentReadStatus::Ok) << c.what;
        EXPECT_TRUE(r.readings.empty()) << c.what;
        EXPECT_EQ(r.samples, WithReadings().samples) << c.what;
    }
    // A block cut anywhere: the document reads, without readings.
    for (qsizetype n = kClassicSize + 1; n < good.size(); ++n) {
        MeasurementRecord r;
        ASSERT_EQ(ReadDocument(good.left(n), r), DocumentReadStatus::Ok) << n;
        ASSERT_TRUE(r.readings.empty()) << n;
        ASSERT_EQ(r.samples.size(), 5u) << n;
    }
}

TEST(ReadingsBlock, OpenAndThePreviousMeasurementStoreKeepTheReadings) {
    QTemporaryDir dir;
    CQMDoc doc;
    doc.ReplaceRecord(WithReadings());
    const QString store = dir.filePath("PreMeasure.Quiver");
    ASSERT_TRUE(StorePreviousMeasurementAt(doc, store));

    CQMDoc later;
    ScriptedPrompts prompts;
    ASSERT_TRUE(LoadPreviousMeasurementAt(later, prompts, store));
    EXPECT_EQ(later.record().readings, WithReadings().readings);
    EXPECT_EQ(later.display().shownCount, 5);
}

} // namespace
} // namespace quiver
