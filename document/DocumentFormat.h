#pragma once
// The .Quiver document file: a text tag, header bytes 0 to 20, the samples (with
// a position each in Motion Detection records), the real-time flag and the
// free-fall texts, all little-endian without padding; then, for records that
// carry them, the logger's full-resolution readings in a checked block, and the
// start of each 256-sample capture in a second checked block. Also the file-level
// helpers shared by Open and Save, the previous-measurement store and the CLI.
#include "document/MeasurementRecord.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

namespace quiver {

class CQMDoc;
class IPrompts;

// The tag every document begins with.
inline constexpr char kDocumentTag[] = "Quiverscope Recorder";

enum class DocumentReadStatus {
    Ok,
    Empty,         // a zero-length file (saved while nothing was shown)
    InvalidFormat, // another program's file: the tag does not match
    Truncated,     // the file ends early, or its counts do not fit its length
    IoError,       // the file could not be opened or read (file helpers only)
    TooLarge,      // more samples than kMaxDocumentSamples, or more than memory holds
};

// The most samples a document may hold. The largest record a logger produces
// has 2,752,470 samples; a file claiming more than this is refused before its
// samples are allocated.
inline constexpr std::uint32_t kMaxDocumentSamples = 16'777'216;

// Decodes a whole document into `out`. The record is built aside and moved into
// `out` only when every item was read; on any other status `out` is untouched.
// A readings block that is incomplete, damaged or disagrees with the samples is
// ignored without a word (the record then has no readings); so is a
// capture-times block that is damaged or does not count the record's captures
// (the record then has no captureStartsMs).
// Header byte 21, which the file does not hold, keeps the value `out` had.
DocumentReadStatus ReadDocument(const QByteArray& bytes, MeasurementRecord& out);
// The same from a device positioned at the start of the document, holding
// `size` bytes from there on. The sample block is read straight into the new
// record's storage.
DocumentReadStatus ReadDocument(QIODevice& device, std::int64_t size, MeasurementRecord& out);

// Whether a document keeps the record's full-resolution readings.
enum class DocumentForm {
    // The readings block follows the free-fall texts when the record has a
    // reading for every sample written, then the capture-times block when a
    // record of 256-sample captures at 256 Hz has one time per capture; a
    // reader that stops after the texts (or after the readings) reads the
    // same record.
    WithReadings,
    // Nothing follows the free-fall texts.
    Classic,
};

// The file bytes of `record`; nothing at all when `shownCount` is 0. The counts
// written are those of the data present, so the file always reads back. A
// record without readings is written in the classic form whatever `form` says.
QByteArray WriteDocument(const MeasurementRecord& record, std::int32_t shownCount,
                         DocumentForm form = DocumentForm::WithReadings);

// Loads the document at `path` as the Open command does: Ok replaces the
// record through doc.ReplaceRecord; a foreign tag shows "Invalid Format!"
// through `prompts`; every other status leaves the document as it was. Only a
// regular file is opened (a FIFO or a device is an IoError, without waiting for
// a writer); running out of memory while loading is TooLarge. For IoError,
// Truncated and TooLarge, `error` (when given) receives a sentence naming the file.
DocumentReadStatus LoadDocumentFile(const QString& path, CQMDoc& doc, IPrompts& prompts,
                                    QString* error = nullptr);

// Writes `bytes` to `path` through a temporary file in the same folder that
// replaces the old file only once it is complete (WriteFileAtomically). False
// with a sentence naming the file and the reason in `error` on failure; the old
// file is then unchanged.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A text naming a read status, for messages ("ends before its data is complete").
QString DescribeReadStatus(DocumentReadStatus status);

} // namespace quiver
