#pragma once
// A simulated logger: the device side of the whole logger protocol behind the USB
// backend interface, so that every byte still goes through CLoggerLink. Its
// memory holds a recording made with the last setup written to it, ending at the
// moment it is downloaded (SimulatedContent.h); live commands answer samples of
// the same signal, and every spectral cycle reads a new capture of 256 samples at
// 256 Hz. The setup and the number of captures taken can be kept in a state
// file, so that a setup written by one run is what a later run downloads and two
// runs capture different bursts.
//
// It behaves as a device on a full-speed bus would: replies wait in an IN FIFO
// as 64-byte packets, and survive a closed handle; a read takes whole packets
// until the reply ends or the buffer is full, a packet that does not fit is an
// overflow, and a read with nothing to take times out (a reply left over stays
// for the next read). By default it answers at once or fails at once, so nothing
// waits out a timeout; with real latency each transfer takes the time a
// full-speed bus needs, a capture is ready one second after it was started and a
// read that has nothing waits its timeout. Faults can be injected.
#include "base/Clock.h"
#include "document/MeasurementHeader.h"
#include "logger/Protocol.h"
#include "logger/SimulatedContent.h"
#include "logger/UsbBackend.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quiver {

// Injected faults; block, tick and reply numbers count from 1, 0 means none.
struct SimFaults {
    bool unplugged = false;   // no device on the bus
    bool openRefused = false; // the device is listed but cannot be opened
    bool busy = false;        // another program holds the device
    bool denied = false;      // the system does not let this program open it
    bool empty = false;       // the memory holds nothing
    bool readHeader = false;  // the header reply fails
    bool write = false;       // every command write fails
    int readBlock = 0;        // the N-th block read of a download or capture fails
    int shortBlock = 0;       // the N-th block read returns half its bytes
    int liveTick = 0;         // the N-th F2 reply fails
    int transfer = 0;         // the N-th transfer (write or read) since open fails
    int late = 0;             // the N-th reply since open comes after its read gave up
    int overflow = 0;         // the N-th reply since open is padded to whole packets
    bool overflowAll = false; // every reply is (a firmware that always sends full packets)
};

// Parses the comma-separated list "unplugged,open-refused,busy,denied,empty,
// read-header,read-block:N,short-block:N,write,live-tick:N,late:N,overflow[:N]";
// false with `error` set on an unknown name or a bad number.
bool ParseSimFaults(const QString& faultList, SimFaults& faults, QString& error);

class CSimulatedLogger : public IUsbBackend {
public:
    // One exchange the link made, for tests.
    struct Exchange {
        bool write = false;
        std::vector<std::uint8_t> bytes; // written bytes; for a read, the bytes answered
        std::uint32_t count = 0;         // requested count
        std::uint32_t timeoutMs = 0;     // the timeout it was given
        bool ok = true;
        int status = 0;
    };

    CSimulatedLogger();
    // Keeps the setup and the capture count in `stateFile` (read now when it
    // exists, written after every setup write and capture); an empty path keeps
    // them in memory only.
    explicit CSimulatedLogger(const QString& stateFile);

    void SetIdentification(std::string text) { serial_ = std::move(text); }
    void SetProduct(std::string text) { product_ = std::move(text); }
    SimFaults& faults() { return faults_; }
    // The moment of a download (the recording ends by then); the system clock
    // when none is set.
    void SetClock(const IClock* clock) { clock_ = clock; }
    // Real latency: transfers take their time on the bus and the specified waits.
    void SetRealLatency(bool real) { realLatency_ = real; }
    bool realLatency() const { return realLatency_; }
    // The seed of the noise and of the captures.
    void SetSeed(std::uint32_t seed) { signal_.seed = seed; }
    CSimSignal& signal() { return signal_; }

    // The setup stored in the logger; writing a setup changes it and with it the
    // recording (`samplesPerRecording` samples, `eventsPerRecording` events).
    const MeasurementHeader& setup() const { return setup_; }
    void SetSetup(const MeasurementHeader& setup);
    int samplesPerRecording = 600;
    int eventsPerRecording = 3;

    // Replaces the memory with raw content: the header as the logger sends it
    // (sampleCount = byte length of the sample records) and the bytes after it.
    void SetMemory(const MeasurementHeader& header, std::vector<std::uint8_t> sampleBytes,
                   std::vector<std::uint8_t> eventBytes);
    // The header the memory holds now: a download now would read this.
    MeasurementHeader memoryHeader();

    // Live readings the next F1/F2 replies give, in order (mg); when they run out
    // the simulated signal continues.
    std::vector<ReadingMg> liveScript;
    // A capture takes its first readings from this (up to 256); the rest from
    // the signal.
    std::vector<ReadingMg> captureScript;
    // Captures taken so far; the next one has this number.
    std::uint32_t captureCount() const { return captureCount_; }

    bool IsOpen() const { return openHandle_ != -1; }
    int openCount() const { return openCount_; }
    // Bytes waiting in the IN FIFO.
    std::size_t pendingBytes() const;
    std::vector<Exchange> exchanges;
    // The written bytes of every write, concatenated per exchange.
    std::vector<std::vector<std::uint8_t>> Writes() const;

    // IUsbBackend
    int DeviceCount(std::uint32_t& count) override;
    int DeviceStrings(std::uint32_t index, UsbDeviceStrings& strings) override;
    int Open(std::uint32_t index, std::int32_t& handle) override;
    void Close(std::int32_t handle) override;
    int MaxPacketSize(std::int32_t handle, std::uint32_t& size) override;
    int Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count, std::uint32_t& done,
             std::uint32_t timeoutMs) override;
    int Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
              std::uint32_t& done, std::uint32_t timeoutMs) override;

    static constexpr std::uint32_t kPacketSize = 64;

private:
    enum class ReplyKind { Header, Block, Live, LiveTick };
    using SteadyTime = std::chrono::steady_clock::time_point;
    struct Reply {
        std::vector<std::uint8_t> bytes;
        std::size_t taken = 0; // bytes already read
        ReplyKind kind = ReplyKind::Header;
        bool late = false; // misses the read that waits for it
        SteadyTime readyAt{};
    };

    void LoadState();
    void SaveState() const;
    void RefreshMemory();
    void OnCommand(const std::uint8_t* command);
    void Queue(std::vector<std::uint8_t> bytes, ReplyKind kind,
               SteadyTime readyAt = std::chrono::steady_clock::now());
    std::vector<std::uint8_t> LiveReply();
    bool TransferFails();
    // With real latency: waits what moving `bytes` bytes takes on the bus.
    void BusTime(std::uint32_t bytes) const;
    std::time_t Now() const;

    QString stateFile_;
    std::string serial_{kLoggerIdentification};
    std::string product_{"Vibration Data Logger"};
    SimFaults faults_;
    CSimSignal signal_;
    const IClock* clock_ = nullptr;
    SystemClock systemClock_;
    bool realLatency_ = false;
    MeasurementHeader setup_;
    bool rawMemory_ = false;
    MeasurementHeader memoryHeader_;
    std::vector<std::uint8_t> sampleBytes_;
    std::vector<std::uint8_t> eventBytes_;

    std::int32_t openHandle_ = -1;
    std::int32_t nextHandle_ = 1;
    int openCount_ = 0;

    // Protocol state.
    std::deque<Reply> fifo_;
    bool expectSetupRecord_ = false;
    bool eventPhase_ = false;
    int blockReads_ = 0;
    int liveTicks_ = 0;
    int transfers_ = 0;
    int replies_ = 0;
    std::uint32_t liveIndex_ = 0;
    std::uint32_t liveIntervalMs_ = 1000;
    bool spectralStarted_ = false;
    SteadyTime captureReadyAt_{};
    std::uint32_t captureCount_ = 0;
    std::vector<std::uint8_t> capture_;
};

} // namespace quiver
