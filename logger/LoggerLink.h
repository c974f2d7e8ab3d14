#pragma once
// CLoggerLink: one device (through its CUsbChannel), the 22-byte record that
// travels to and from the logger and a transfer buffer. It carries one exchange
// at a time and runs the three acquisitions as engines that the window side
// drives:
//
//  - DownloadMemory: one call reads the whole memory, reporting progress at every
//    block, replaces the document's record and stores the previous measurement.
//  - Live reading: set record().rateCode to the interval in ms, StartLiveReading;
//    while it returns Running, call LiveTick once per interval from a timer and
//    stop the timer on any other result. Stop Reading calls StopLiveReading.
//  - Spectral reading: BeginSpectralReading once, then ContinueSpectral from a
//    2000 ms timer while the reading is active; CloseLink when it is stopped.
//
// Each acquisition is two steps. The transfer (TransferMemory, TransferLiveStart,
// TransferLiveTick, TransferSpectralCapture) only moves bytes: it finds, opens,
// exchanges and closes, touches no document and shows nothing, so it can run
// away from the user-interface thread. The rest (the operations above) shows the
// fixed messages through IPrompts, decodes (Decoding.h) and hands the result to
// the document's operations (ReplaceWithDownload, ReplaceRecord, the live
// reading's BeginLiveReading, AppendLiveSample and EndLiveReading).
//
// Every failure closes the handle and leaves the document's record as it was (a
// live reading keeps the samples received before the failing tick). A block of a
// download or a capture that arrives shorter than asked is a failed read.
#include "base/Clock.h"
#include "base/Prompts.h"
#include "document/MeasurementHeader.h"
#include "document/MeasurementRecord.h"
#include "logger/Decoding.h"
#include "logger/UsbChannel.h"

#include <QString>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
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
// A logger was found but the system does not let this program open it.
inline const char* const kAccessDeniedText =
    "Logger found, but access is denied: install the udev rule (see Help) or run from the "
    "desktop session";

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

// How a transfer ended.
enum class Transfer {
    Done,
    NotConnected, // no logger found, or it could not be opened: no message
    Empty,        // the memory holds nothing (download only)
    Failed,       // an exchange failed: "Failed reading data from the datalogger."
    Cancelled     // cancelRequested said so between two blocks: nothing is shown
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
    std::int32_t handle() const { return channel_.handle(); }
    bool IsOpen() const { return channel_.IsOpen(); }
    // True while the link holds a transfer buffer (only during an operation).
    bool HasTransferBuffer() const { return !buffer_.empty(); }
    CUsbChannel& channel() { return channel_; }

    // What failed last, as the USB layer names it ("LIBUSB_ERROR_TIMEOUT", "short
    // read: 126 of 252 bytes"); empty when the last operation had no transfer
    // failure. Cleared when an operation starts.
    const std::string& lastError() const { return channel_.lastError(); }
    // A logger was found that this program may not open.
    bool accessDenied() const;

    // Where an acquisition stores the previous measurement; by default
    // StorePreviousMeasurement. Tests and the command-line tool may replace it.
    std::function<void(const CQMDoc&)> storePrevious;

    // Index of the first device whose product or serial string is a logger's;
    // -1 when none. Reads the strings without opening the devices where the
    // system provides them, and tells the backend's access notice.
    int FindLogger();
    // Finds, opens and closes the logger; true when the open succeeded.
    bool ProbeLogger();
    // Writes record() as the setup record. Every failure shows
    // "Failed writing data to the datalogger." once.
    bool WriteSetup();

    // Reads and decodes the memory into `doc`; false on any failure (not found or
    // open refused give no message; an empty memory shows its message).
    bool DownloadMemory(CQMDoc& doc, const DownloadProgress& progress = {});
    // Its transfer: the header and every block into `image`. It may run on
    // another thread than the rest: it touches no document and shows nothing;
    // `progress.show` and `progress.step` are called on its thread.
    Transfer TransferMemory(MemoryImage& image, const DownloadProgress& progress = {});
    // The rest of a download, on the user-interface thread: the message of an
    // empty or failed transfer, or the decoded record in place of the document's
    // and stored. `closeBar` closes the loading bar where the download closes it
    // (after the failure's message, before the record is replaced). True when
    // the record was replaced.
    bool FinishDownload(CQMDoc& doc, Transfer result, const MemoryImage& image,
                        const std::function<void()>& closeBar = {});

    // Asked before every block of a download: true stops it after the block in
    // hand (Transfer::Cancelled), leaving the record and the store as they were.
    // May be called on the transfer's thread.
    std::function<bool()> cancelRequested;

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
    // Their transfers: find, open and the F1 exchange; one F2 exchange on the open
    // handle. The reply is the 6-byte live record.
    using LiveReply = std::array<std::uint8_t, 6>;
    Transfer TransferLiveStart(std::uint16_t intervalMs, LiveReply& reply);
    // The rest of a start after TransferLiveStart, on the user-interface thread:
    // what StartLiveReading does with the first reply.
    LiveStatus FinishLiveStart(CQMDoc& doc, Transfer result, const LiveReply& reply,
                               std::int32_t points);
    Transfer TransferLiveTick(LiveReply& reply);
    // The rest of a tick after TransferLiveTick, on the user-interface thread:
    // what LiveTick does with the reply.
    LiveStatus FinishLiveTick(CQMDoc& doc, Transfer result, const LiveReply& reply,
                              bool readingActive);

    // Finds, opens and sends the capture command; the handle stays open on success.
    bool StartSpectral();
    // ProbeLogger (its failure shows the connecting message), then StartSpectral
    // (its failure closes the link silently); takes the spectral time.
    bool BeginSpectralReading();
    // BeginSpectralReading in two steps. The transfer (may run on another
    // thread): NotConnected when the probe found no logger, Failed when the
    // capture command could not be sent (the link is closed), Done with the
    // handle open. Then, on the user-interface thread, the connecting message
    // for NotConnected and the spectral time on success.
    Transfer TransferSpectralStart();
    bool FinishSpectralStart(Transfer result);
    // One capture cycle: the logger must still be there, then ReadSpectralBlock;
    // a failure closes the link. Takes the spectral time afterwards either way.
    bool ContinueSpectral(CQMDoc& doc);
    // Reads the 256-sample capture into `doc` with the spectral time as its start.
    bool ReadSpectralBlock(CQMDoc& doc);
    // Its transfer: the seven blocks on the open handle into `capture`.
    Transfer TransferSpectralCapture(std::vector<std::uint8_t>& capture);
    // ContinueSpectral in two steps: the presence check and the capture's
    // transfer (may run on another thread), then on the user-interface thread
    // the record replaced and stored, or the failure's message.
    Transfer TransferSpectralCycle(std::vector<std::uint8_t>& capture);
    bool FinishSpectralCycle(CQMDoc& doc, Transfer result,
                             const std::vector<std::uint8_t>& capture);
    std::time_t spectralTime() const { return spectralTime_; }

    void CloseLink();

private:
    bool FindAndOpen();
    bool SendCommand(const std::array<std::uint8_t, 3>& command, std::uint32_t timeoutMs,
                     bool whole = false);
    Transfer FailTransfer();
    void FailReading();
    void Store(const CQMDoc& doc);

    IUsbBackend& usb_;
    IPrompts& prompts_;
    IClock& clock_;
    CUsbChannel channel_;
    MeasurementHeader record_;
    std::vector<std::uint8_t> buffer_;
    std::int32_t livePoints_ = 0;
    std::time_t spectralTime_ = 0;
};

} // namespace quiver
