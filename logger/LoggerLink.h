#pragma once
// CLoggerLink: one device handle (-1 when closed), the 22-byte record that travels
// to and from the logger and a transfer buffer. It carries one exchange at a time
// and runs the three acquisitions as engines that the window side drives:
//
//  - DownloadMemory: one call reads the whole memory, reporting progress at every
//    block, replaces the document's record and stores the previous measurement.
//  - Live reading: set record().rateCode to the interval in ms, StartLiveReading;
//    while it returns Running, call LiveTick once per interval from a timer and
//    stop the timer on any other result. Stop Reading calls StopLiveReading.
//  - Spectral reading: BeginSpectralReading once, then ContinueSpectral from a
//    2000 ms timer while the reading is active; CloseLink when it is stopped.
//
// Every failure closes the handle and leaves the document's record as it was
// (a live reading keeps the samples received before the failing tick). The fixed
// messages go through IPrompts. The link only talks to the logger: it hands what
// it read to the document's operations (ReplaceWithDownload, ReplaceRecord, the
// live reading's BeginLiveReading, AppendLiveSample and EndLiveReading); the
// document keeps the display state and the running statistics and tells the
// views.
#include "base/Clock.h"
#include "base/Prompts.h"
#include "document/MeasurementHeader.h"
#include "document/MeasurementRecord.h"

#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

namespace quiver {

class CQMDoc;
class IUsbBackend;

// The fixed texts of the link.
inline const char* const kFailedReadingText = "Failed reading data from the datalogger.";
inline const char* const kFailedWritingText = "Failed writing data to the datalogger.";
inline const char* const kMemoryEmptyText = "Datalogger internal memory is currently empty.";
inline const char* const kConnectingFailedText =
    "Connecting failed. Ensure logger inserted and try again.";

// How the download reports its progress (the loading window's bar). Each may be
// empty.
struct DownloadProgress {
    std::function<void(int maximum)> show; // bar range 0..maximum, position 0
    std::function<void(int position)> step;
    std::function<void()> close; // after the last block and on a failure
};

enum class LiveStatus {
    Running,  // keep the timer going (the window side sets unsavedAcquisition)
    Finished, // the reading ended normally: the record is stored, the link closed
    Failed    // a transfer failed: the message was shown, the link is closed
};

class CLoggerLink {
public:
    CLoggerLink(IUsbBackend& usb, IPrompts& prompts, IClock& clock);
    ~CLoggerLink();
    CLoggerLink(const CLoggerLink&) = delete;
    CLoggerLink& operator=(const CLoggerLink&) = delete;

    // The 22-byte record: the setup record to write, the header read back, the
    // live record (rateCode = live interval in ms).
    MeasurementHeader& record() { return record_; }
    const MeasurementHeader& record() const { return record_; }
    std::int32_t handle() const { return handle_; }
    bool IsOpen() const { return handle_ != -1; }
    // True while the link holds a transfer buffer (only during an operation).
    bool HasTransferBuffer() const { return !buffer_.empty(); }

    // Where an acquisition stores the previous measurement; by default
    // StorePreviousMeasurement. Tests and the command-line tool may replace it.
    std::function<void(const CQMDoc&)> storePrevious;

    // Index of the first device whose identification is a logger's; -1 when none.
    int FindLogger();
    // Finds, opens and closes the logger; true when the open succeeded.
    bool ProbeLogger();
    // Writes record() as the setup record. Every failure shows
    // "Failed writing data to the datalogger." once.
    bool WriteSetup();

    // Reads and decodes the memory into `doc`; false on any failure (not found or
    // open refused give no message; an empty memory shows its message).
    bool DownloadMemory(CQMDoc& doc, const DownloadProgress& progress = {});

    // Starts a live reading of `points` samples at record().rateCode ms.
    // Running: the first sample is in the document and the handle stays open.
    // Finished: `points` <= 1, the one sample is the whole reading.
    // Failed: not found or open refused (no message) or the first exchange failed.
    LiveStatus StartLiveReading(CQMDoc& doc, std::int32_t points);
    // One live sample. `readingActive` is the main frame's flag: when it was
    // cleared the sample is still taken and the reading then ends.
    LiveStatus LiveTick(CQMDoc& doc, bool readingActive = true);
    // Stop Reading: ends the document's reading, stores the previous measurement
    // and closes the link.
    void StopLiveReading(CQMDoc& doc);
    std::int32_t livePoints() const { return livePoints_; }

    // Finds, opens and sends the capture command; the handle stays open on success.
    bool StartSpectral();
    // ProbeLogger (its failure shows the connecting message), then StartSpectral
    // (its failure closes the link silently); takes the spectral time.
    bool BeginSpectralReading();
    // One capture cycle: the logger must still be there, then ReadSpectralBlock;
    // a failure closes the link. Takes the spectral time afterwards either way.
    bool ContinueSpectral(CQMDoc& doc);
    // Reads the 256-sample capture into `doc` with the spectral time as its start.
    bool ReadSpectralBlock(CQMDoc& doc);
    std::time_t spectralTime() const { return spectralTime_; }

    void CloseLink();

private:
    bool FindAndOpen();
    bool SendCommand(const std::uint8_t* command, std::uint32_t timeoutMs,
                     std::uint32_t* written = nullptr);
    bool Receive(std::uint8_t* into, std::uint32_t count, std::uint32_t timeoutMs);
    void FailReading();
    void Store(const CQMDoc& doc);

    IUsbBackend& usb_;
    IPrompts& prompts_;
    IClock& clock_;
    MeasurementHeader record_;
    std::vector<std::uint8_t> buffer_;
    std::int32_t handle_ = -1;
    std::int32_t livePoints_ = 0;
    std::time_t spectralTime_ = 0;
};

} // namespace quiver
