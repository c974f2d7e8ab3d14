#include "document/DocumentFormat.h"
#include "base/ScriptedPrompts.h"
#include "document/QMDoc.h"
#include "support/RecordFixtures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver {
namespace {

// One Normal sample, 1 s interval, started 23 May 2011 14:07:09, LED cycle 10.
const unsigned char kExample[75] = {
    0x14, 'Q',  'u',  'i',  'v',  'e',  'r',  's',  'c',  'o',  'p',  'e',  ' ',  'R',  'e',
    'c',  'o',  'r',  'd',  'e',  'r',  0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
    0x00, 0x00, 0x00, 0xDB, 0x07, 0x05, 0x17, 0x0E, 0x07, 0x09, 0x0A, 0x00, 0x7B, 0x14, 0xAE,
    0x47, 0xE1, 0x7A, 0x84, 0x3F, 0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x94, 0xBF, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0x00};

QByteArray Example() {
    return QByteArray(reinterpret_cast<const char*>(kExample), sizeof kExample);
}

MeasurementRecord ExampleRecord() {
    MeasurementRecord r = test::MakeRecord(5, {2011, 5, 23, 14, 7, 9}, {{0.01, -0.02, 1.00, 1.00}});
    r.header.ledCycle = 10;
    return r;
}

MeasurementRecord MotionRecord() {
    MeasurementRecord r = ExampleRecord();
    r.header.recordFlags = 1;
    r.header.sampleCount = 3;
    r.header.freeFallCount = 2;
    r.header.thresholdX = 4;
    r.samples = {{0.01, 0.02, 0.03, 0.04}, {-1.5, 2.25, 0.0, 2.7}, {8, -8, 0.5, 11.33}};
    r.samplePositions = {0, 17, -3};
    r.freeFallEvents = {"23/05/11 14:07:10", "23/05/11 14:08:00"};
    r.isRealTime = 1;
    return r;
}

TEST(DocumentFormat, TheSeventyFiveByteExampleReadsAndWritesByteForByte) {
    EXPECT_EQ(test::ReadAll(test::DataPath("example75.Quiver")), Example());
    MeasurementRecord read;
    ASSERT_EQ(ReadDocument(Example(), read), DocumentReadStatus::Ok);
    const MeasurementRecord expected = ExampleRecord();
    EXPECT_EQ(read.header, expected.header);
    EXPECT_EQ(read.samples, expected.samples);
    EXPECT_TRUE(read.samplePositions.empty());
    EXPECT_TRUE(read.freeFallEvents.empty());
    EXPECT_EQ(WriteDocument(expected, 1), Example());
    EXPECT_TRUE(WriteDocument(expected, 0).isEmpty()) << "nothing shown: an empty file";
}

TEST(DocumentFormat, MotionDetectionRoundTripsPositionsEventsAndTheRealTimeFlag) {
    const MeasurementRecord r = MotionRecord();
    const QByteArray bytes = WriteDocument(r, 3);
    EXPECT_EQ(bytes.size(), 42 + 36 * 3 + 1 + 18 * 2);
    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(bytes, back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.header, r.header);
    EXPECT_EQ(back.samples, r.samples);
    EXPECT_EQ(back.samplePositions, r.samplePositions);
    EXPECT_EQ(back.freeFallEvents, r.freeFallEvents);
    EXPECT_EQ(back.isRealTime, 1);
}

TEST(DocumentFormat, StringLengthsUseAllThreePrefixForms) {
    struct Case {
        std::size_t length;
        QByteArray prefix;
    };
    const Case cases[] = {
        {254, QByteArray("\xFE", 1)},
        {255, QByteArray("\xFF\xFF\x00", 3)},
        {65533, QByteArray("\xFF\xFD\xFF", 3)},
        {65534, QByteArray("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        MeasurementRecord r = ExampleRecord();
        r.header.freeFallCount = 1;
        r.freeFallEvents = {std::string(c.length, 'e')};
        const QByteArray bytes = WriteDocument(r, 1);
        EXPECT_EQ(bytes.mid(75, c.prefix.size()), c.prefix) << c.length;
        MeasurementRecord back;
        ASSERT_EQ(ReadDocument(bytes, back), DocumentReadStatus::Ok) << c.length;
        EXPECT_EQ(back.freeFallEvents, r.freeFallEvents) << c.length;
    }
}

QByteArray Wide(const QString& text) {
    QByteArray out("\xFF\xFE\xFF", 3);
    out.append(static_cast<char>(text.size()));
    for (const QChar ch : text) {
        out.append(static_cast<char>(ch.unicode() & 0xFF));
        out.append(static_cast<char>(ch.unicode() >> 8));
    }
    return out;
}

TEST(DocumentFormat, WideTextTagAndEventsAreAccepted) {
    MeasurementRecord r = ExampleRecord();
    r.header.freeFallCount = 1;
    QByteArray header = Example().mid(21, 21);
    header[4] = 1; // freeFallCount
    QByteArray bytes = Wide("Quiverscope Recorder") + header + Example().mid(42);
    bytes += Wide(QString::fromUtf8("23/05/11 14:07:10\u00e9\u4e2d"));
    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(bytes, back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.samples, r.samples);
    ASSERT_EQ(back.freeFallEvents.size(), 1u);
    EXPECT_EQ(back.freeFallEvents[0], "23/05/11 14:07:10\xE9?");
}

TEST(DocumentFormat, ForeignEmptyAndShortFilesLeaveTheRecordUntouched) {
    QByteArray otherTag = Example();
    otherTag[1] = 'q'; // case matters
    struct Case {
        const char* what;
        QByteArray bytes;
        DocumentReadStatus status;
    };
    const Case cases[] = {
        {"empty", QByteArray(), DocumentReadStatus::Empty},
        {"other tag", otherTag, DocumentReadStatus::InvalidFormat},
        {"text file", QByteArray("hello world, this is not a document\n"),
         DocumentReadStatus::InvalidFormat},
        {"wide other tag", Wide("Quiverscope Recordex") + Example().mid(21),
         DocumentReadStatus::InvalidFormat},
        {"inside the tag", Example().left(10), DocumentReadStatus::Truncated},
        {"inside the header", Example().left(30), DocumentReadStatus::Truncated},
        {"before the samples", Example().left(42), DocumentReadStatus::Truncated},
        {"inside a sample", Example().left(60), DocumentReadStatus::Truncated},
        {"before the flag", Example().left(74), DocumentReadStatus::Truncated},
    };
    const MeasurementRecord before = MotionRecord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasurementRecord r = before;
        EXPECT_EQ(ReadDocument(c.bytes, r), c.status) << c.what;
        EXPECT_EQ(r.samples, before.samples) << c.what;
        EXPECT_EQ(r.header, before.header) << c.what;
        EXPECT_EQ(r.freeFallEvents, before.freeFallEvents) << c.what;
    }
    // Truncations of a document with positions and events, at every length.
    const QByteArray full = WriteDocument(before, 3);
    for (qsizetype n = 1; n < full.size(); ++n) {
        MeasurementRecord r = ExampleRecord();
        ASSERT_EQ(ReadDocument(full.left(n), r), DocumentReadStatus::Truncated) << n;
        ASSERT_EQ(r.samples, ExampleRecord().samples) << n;
    }
}

TEST(DocumentFormat, CountsBeyondTheFileAreRefusedBeforeAllocating) {
    // A 42-byte file that claims four billion samples, and one claiming 65535
    // events after its samples: refused at once instead of reserving memory.
    QByteArray huge = Example().left(42);
    huge[21] = huge[22] = huge[23] = huge[24] = '\xFF';
    QByteArray events = Example();
    events[25] = events[26] = '\xFF';
    QByteArray longText = Example();
    longText[25] = 1;
    longText += QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7);
    for (const QByteArray& bytes : {huge, events, longText}) {
        MeasurementRecord r;
        EXPECT_EQ(ReadDocument(bytes, r), DocumentReadStatus::Truncated);
        EXPECT_TRUE(r.samples.empty());
    }
}

TEST(DocumentFormat, WriterNeverClaimsMoreDataThanTheRecordHolds) {
    MeasurementRecord r = MotionRecord();
    r.header.sampleCount = 10; // a live record's capacity can exceed what arrived
    r.header.freeFallCount = 5;
    MeasurementRecord back;
    ASSERT_EQ(ReadDocument(WriteDocument(r, 3), back), DocumentReadStatus::Ok);
    EXPECT_EQ(back.header.sampleCount, 3u);
    EXPECT_EQ(back.header.freeFallCount, 2u);
    EXPECT_EQ(back.samples, r.samples);
}

TEST(DocumentFile, LoadReplacesTheRecordOrReportsWithoutTouchingIt) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.Quiver");
    const QString foreign = dir.filePath("foreign.Quiver");
    const QString shortFile = dir.filePath("short.Quiver");
    const QString empty = dir.filePath("empty.Quiver");
    ASSERT_TRUE(test::WriteAll(good, WriteDocument(MotionRecord(), 3)));
    ASSERT_TRUE(test::WriteAll(foreign, QByteArray("\x14"
                                                   "Another Program Data",
                                                   21)));
    ASSERT_TRUE(test::WriteAll(shortFile, Example().left(50)));
    ASSERT_TRUE(test::WriteAll(empty, QByteArray()));

    CQMDoc doc;
    ScriptedPrompts prompts;
    QString error;
    ASSERT_EQ(LoadDocumentFile(good, doc, prompts, &error), DocumentReadStatus::Ok);
    EXPECT_EQ(doc.record().samplePositions, MotionRecord().samplePositions);
    EXPECT_EQ(doc.display().shownCount, 3);
    EXPECT_EQ(doc.display().summary.samples, "3");

    struct Case {
        QString path;
        DocumentReadStatus status;
        QStringList messages;
        bool namesFile;
    };
    const Case cases[] = {
        {foreign, DocumentReadStatus::InvalidFormat, {"Invalid Format!"}, false},
        {shortFile, DocumentReadStatus::Truncated, {}, true},
        {empty, DocumentReadStatus::Empty, {}, false},
        {dir.filePath("missing.Quiver"), DocumentReadStatus::IoError, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts.Clear();
        error.clear();
        EXPECT_EQ(LoadDocumentFile(c.path, doc, prompts, &error), c.status) << c.path.toStdString();
        EXPECT_EQ(prompts.Messages(), c.messages) << c.path.toStdString();
        EXPECT_EQ(error.contains(c.path), c.namesFile) << error.toStdString();
        EXPECT_EQ(doc.record().samples, MotionRecord().samples) << c.path.toStdString();
    }
}

TEST(DocumentFile, SaveReplacesTheFileOnlyWhenComplete) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.Quiver");
    ASSERT_TRUE(test::WriteAll(path, "old"));
    ASSERT_TRUE(SaveFileAtomically(path, Example()));
    EXPECT_EQ(test::ReadAll(path), Example());
    QString error;
    const QString inMissingFolder = dir.filePath("no/such/folder/b.Quiver");
    EXPECT_FALSE(SaveFileAtomically(inMissingFolder, Example(), &error));
    EXPECT_TRUE(error.contains(inMissingFolder)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.Quiver"});
}

} // namespace
} // namespace quiver
