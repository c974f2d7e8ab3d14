#pragma once
// CLoggerLink: one device (through its CUsbChannel), the 22-byte record that
// travels to and from the logger and a transfer buffer. It carries one exchange
// at a time and only moves bytes: each transfer finds, opens, exchanges and
// closes, touches no document and shows nothing, so that it runs on the link
// thread. What the bytes mean, what the document does with them and what the
// user is told is the acquisition session's (AcquisitionSession.h).
//
// Every failure closes the handle. A block of a download or a capture that
// arrives shorter than asked is a failed read.
#include "document/MeasurementHeader.h"
#include "logger/Decoding.h"
#include "logger/UsbChannel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quiver {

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
    "desktop session.";

// How a download's transfer reports its progress, on the transfer's thread.
// Each may be empty.
struct DownloadProgress {
    std::function<void(int maximum)> show; // bar range 0..maximum, position 0
    std::function<void(int position)> step;
};

// How a transfer ended.
enum class Transfer {
    Done,
    NotConnected, // no logger found
    Refused,      // a logger was found but could not be opened (busy, refused)
    Denied,       // a logger was found that this program may not open
    Empty,        // the memory holds nothing (download only)
    Failed,       // an exchange failed
    Cancelled     // cancelRequested said so between two blocks
};

class CLoggerLink {
public:
    explicit CLoggerLink(IUsbBackend& usb);
    ~CLoggerLink();
    CLoggerLink(const CLoggerLink&) = delete;
    CLoggerLink& operator=(const CLoggerLink&) = delete;

    // The 22-byte record: the setup record to write, the header read back.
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

    // Index of the first device whose product or serial string is a logger's;
    // -1 when none. Reads the strings without opening the devices where the
    // system provides them, and tells the backend's access notice.
    int FindLogger();
    // Finds, opens and closes the logger; true when the open succeeded.
    bool ProbeLogger();
    // Writes record() as the setup record; false on any failure.
    bool WriteSetup();

    // A download: the header and every block into `image`; `progress.show` and
    // `progress.step` are called on the transfer's thread.
    Transfer TransferMemory(MemoryImage& image, const DownloadProgress& progress = {});
    // Asked before every block of a download: true stops it after the block in
    // hand (Transfer::Cancelled). Called on the transfer's thread.
    std::function<bool()> cancelRequested;

    // The live reading: find, open and the F1 exchange; then one F2 exchange on
    // the open handle per tick. The reply is the 6-byte live record.
    using LiveReply = std::array<std::uint8_t, 6>;
    Transfer TransferLiveStart(std::uint16_t intervalMs, LiveReply& reply);
    Transfer TransferLiveTick(LiveReply& reply);

    // The spectral reading's start: NotConnected when the probe found no logger,
    // Failed when the capture command could not be sent (the link is closed),
    // Done with the handle open.
    Transfer TransferSpectralStart();
    // One capture cycle: the logger must still be there (NotConnected and the
    // link closed otherwise), then the seven blocks on the open handle into
    // `capture`.
    Transfer TransferSpectralCycle(std::vector<std::uint8_t>& capture);

    void CloseLink();

private:
    Transfer FindAndOpen();
    bool StartSpectral();
    Transfer TransferSpectralCapture(std::vector<std::uint8_t>& capture);
    bool SendCommand(const std::array<std::uint8_t, 3>& command, std::uint32_t timeoutMs,
                     bool whole = false);
    Transfer FailTransfer();

    IUsbBackend& usb_;
    CUsbChannel channel_;
    MeasurementHeader record_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace quiver
