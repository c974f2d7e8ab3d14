#pragma once
// A simulated logger: the device side of the whole logger protocol behind the USB
// backend interface, so that every byte still goes through CLoggerLink. Its
// memory holds a recording made with the last setup written to it (gravity on the
// Z axis, tones of known frequencies on X and Y, a little noise, a few free-fall
// events, positions with gaps in Motion Detection mode); live commands answer
// samples of the same signal and a capture is 256 samples at 256 Hz. It answers at
// once or fails at once, so nothing waits out a timeout. Faults can be injected
// and the setup can be kept in a state file, so that a setup written by one run
// is what a later run downloads.
#include "document/MeasurementHeader.h"
#include "logger/Protocol.h"
#include "logger/UsbBackend.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quiver {

// Injected faults; block and tick numbers count from 1, 0 means none.
struct SimFaults {
    bool unplugged = false;   // no device on the bus
    bool openRefused = false; // the device is listed but cannot be opened
    bool empty = false;       // the memory holds nothing
    bool readHeader = false;  // the header reply fails
    bool write = false;       // every command write fails
    int readBlock = 0;        // the N-th block read of a download or capture fails
    int shortBlock = 0;       // the N-th block read returns half its bytes
    int liveTick = 0;         // the N-th F2 reply fails
    int transfer = 0;         // the N-th transfer (write or read) since open fails
};

// Parses the comma-separated list "unplugged,open-refused,empty,read-header,
// read-block:N,short-block:N,write,live-tick:N"; false with `error` set on an
// unknown name or a bad number.
bool ParseSimFaults(const QString& faultList, SimFaults& faults, QString& error);

// Tones of the simulated signal.
struct SimTone {
    int axis = 0;             // 0 X, 1 Y, 2 Z
    double frequencyHz = 0.0; // cycles per second
    double amplitudeMg = 0.0;
};

class CSimulatedLogger : public IUsbBackend {
public:
    // One exchange the link made, for tests.
    struct Exchange {
        bool write = false;
        std::vector<std::uint8_t> bytes; // written bytes; for a read, the bytes answered
        std::uint32_t count = 0;         // requested count
        std::uint32_t timeoutMs = 0;     // the timeout it was given
        bool ok = true;
    };

    CSimulatedLogger();
    // Keeps the setup in `stateFile` (read now when it exists, written after every
    // setup write); an empty path keeps it in memory only.
    explicit CSimulatedLogger(const QString& stateFile);

    void SetIdentification(std::string text) { identification_ = std::move(text); }
    SimFaults& faults() { return faults_; }

    // The setup stored in the logger; writing a setup changes it and regenerates
    // the memory (`samplesPerRecording` samples, `eventsPerRecording` events).
    const MeasurementHeader& setup() const { return setup_; }
    void SetSetup(const MeasurementHeader& setup);
    int samplesPerRecording = 600;
    int eventsPerRecording = 3;

    // Replaces the memory with raw content: the header as the logger sends it
    // (sampleCount = byte length of the sample records) and the bytes after it.
    void SetMemory(const MeasurementHeader& header, std::vector<std::uint8_t> sampleBytes,
                   std::vector<std::uint8_t> eventBytes);
    const MeasurementHeader& memoryHeader() const { return memoryHeader_; }

    // Live readings the next F1/F2 replies give, in order (mg); when they run out
    // the simulated signal continues.
    std::vector<ReadingMg> liveScript;
    // A capture replaces this when set (256 readings); otherwise the signal.
    std::vector<ReadingMg> captureScript;
    std::vector<SimTone> tones;

    // The signal at time t seconds (mg), with noise seeded by `seed`.
    ReadingMg SignalAt(double t, std::uint32_t seed) const;

    bool IsOpen() const { return openHandle_ != -1; }
    int openCount() const { return openCount_; }
    std::vector<Exchange> exchanges;
    // The written bytes of every write, concatenated per exchange.
    std::vector<std::vector<std::uint8_t>> Writes() const;

    // IUsbBackend
    int DeviceCount(std::uint32_t& count) override;
    int IdentificationString(std::uint32_t index, std::string& text) override;
    int Open(std::uint32_t index, std::int32_t& handle) override;
    void Close(std::int32_t handle) override;
    int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& done,
             std::uint32_t timeoutMs) override;
    int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
              std::uint32_t& done, std::uint32_t timeoutMs) override;

private:
    void Regenerate();
    void LoadState();
    void SaveState() const;
    void OnCommand(const std::uint8_t* command);
    enum class ReplyKind { Header, Block, Live, LiveTick };
    std::vector<std::uint8_t> LiveReply();
    bool TransferFails();

    QString stateFile_;
    std::string identification_{kLoggerIdentification};
    SimFaults faults_;
    MeasurementHeader setup_;
    MeasurementHeader memoryHeader_;
    std::vector<std::uint8_t> sampleBytes_;
    std::vector<std::uint8_t> eventBytes_;

    std::int32_t openHandle_ = -1;
    std::int32_t nextHandle_ = 1;
    int openCount_ = 0;

    // Protocol state.
    std::vector<std::uint8_t> pendingReply_;
    bool hasPendingReply_ = false;
    ReplyKind pendingKind_ = ReplyKind::Header;
    bool expectSetupRecord_ = false;
    bool eventPhase_ = false;
    int blockReads_ = 0;
    int liveTicks_ = 0;
    int transfers_ = 0;
    std::uint32_t liveIndex_ = 0;
    std::uint32_t liveIntervalMs_ = 1000;
    std::uint32_t captureCount_ = 0;
    std::vector<std::uint8_t> capture_;
};

} // namespace quiver
