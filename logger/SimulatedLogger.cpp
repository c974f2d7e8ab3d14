#include "logger/SimulatedLogger.h"

#include "base/AtomicFile.h"
#include "base/NumberFormat.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "logger/SetupRecord.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <thread>

namespace quiver {

namespace {

constexpr std::uint32_t kMaxNumber = 1000000;
// A full-speed bus: one transfer takes at least a 1 ms frame, and a frame
// carries at most 19 bulk packets of 64 bytes.
constexpr double kFrameMs = 1.0;
constexpr double kBytesPerMs = 19.0 * 64.0;
// A capture of 256 samples at 256 Hz takes a second.
constexpr auto kCaptureTime = std::chrono::milliseconds(1000);

bool ParseCount(const QString& text, int& out) {
    std::int64_t value = 0;
    if (!ParseInt(text.toStdString(), value) || value < 1 || value > kMaxNumber) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

MeasurementHeader DefaultSetup() {
    MeasurementHeader setup = SetupFromStored({200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0});
    setup.startYear = 2026;
    setup.startMonth = 1;
    setup.startDay = 15;
    setup.startHour = 9;
    setup.startMinute = 30;
    setup.startSecond = 0;
    return setup;
}

} // namespace

bool ParseSimFaults(const QString& faultList, SimFaults& faults, QString& error) {
    SimFaults parsed;
    const QStringList items = faultList.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const bool hasNumber = item.contains(QLatin1Char(':'));
        const QString number = item.section(QLatin1Char(':'), 1);
        auto flag = [&](bool& target) {
            if (hasNumber) {
                error = QStringLiteral("fault \"%1\" takes no number").arg(name);
                return false;
            }
            target = true;
            return true;
        };
        auto counted = [&](int& target) {
            if (!hasNumber || !ParseCount(number, target)) {
                error = QStringLiteral("fault \"%1\" needs a number from 1, as in %1:2").arg(name);
                return false;
            }
            return true;
        };
        bool ok = false;
        if (name == QLatin1String("unplugged")) {
            ok = flag(parsed.unplugged);
        } else if (name == QLatin1String("open-refused")) {
            ok = flag(parsed.openRefused);
        } else if (name == QLatin1String("busy")) {
            ok = flag(parsed.busy);
        } else if (name == QLatin1String("denied")) {
            ok = flag(parsed.denied);
        } else if (name == QLatin1String("empty")) {
            ok = flag(parsed.empty);
        } else if (name == QLatin1String("read-header")) {
            ok = flag(parsed.readHeader);
        } else if (name == QLatin1String("write")) {
            ok = flag(parsed.write);
        } else if (name == QLatin1String("read-block")) {
            ok = counted(parsed.readBlock);
        } else if (name == QLatin1String("short-block")) {
            ok = counted(parsed.shortBlock);
        } else if (name == QLatin1String("live-tick")) {
            ok = counted(parsed.liveTick);
        } else if (name == QLatin1String("late")) {
            ok = counted(parsed.late);
        } else if (name == QLatin1String("overflow")) {
            ok = hasNumber ? counted(parsed.overflow) : flag(parsed.overflowAll);
        } else {
            error = QStringLiteral("unknown fault \"%1\" (known: unplugged, open-refused, busy, "
                                   "denied, empty, read-header, read-block:N, short-block:N, "
                                   "write, live-tick:N, late:N, overflow[:N])")
                        .arg(item);
        }
        if (!ok) {
            return false;
        }
    }
    faults = parsed;
    return true;
}

CSimulatedLogger::CSimulatedLogger() : CSimulatedLogger(QString()) {}

CSimulatedLogger::CSimulatedLogger(const QString& stateFile) : stateFile_(stateFile) {
    setup_ = DefaultSetup();
    LoadState();
}

std::time_t CSimulatedLogger::Now() const {
    return clock_ != nullptr ? clock_->Now() : systemClock_.Now();
}

void CSimulatedLogger::SetSetup(const MeasurementHeader& setup) {
    setup_ = setup;
    rawMemory_ = false;
}

void CSimulatedLogger::SetMemory(const MeasurementHeader& header,
                                 std::vector<std::uint8_t> sampleBytes,
                                 std::vector<std::uint8_t> eventBytes) {
    memoryHeader_ = header;
    sampleBytes_ = std::move(sampleBytes);
    eventBytes_ = std::move(eventBytes);
    rawMemory_ = true;
}

void CSimulatedLogger::RefreshMemory() {
    if (rawMemory_) {
        return;
    }
    // A recording never holds more than the memory's 65,535 blocks.
    const int recordSize = setup_.IsMotionDetection() ? 9 : 6;
    const int most = static_cast<int>(kMaxBlockNumber * kBlockSize / recordSize);
    SimRecording recording = MakeRecording(setup_, signal_, std::min(samplesPerRecording, most),
                                           eventsPerRecording, Now());
    memoryHeader_ = recording.header;
    sampleBytes_ = std::move(recording.sampleBytes);
    eventBytes_ = std::move(recording.eventBytes);
}

MeasurementHeader CSimulatedLogger::memoryHeader() {
    RefreshMemory();
    return memoryHeader_;
}

void CSimulatedLogger::LoadState() {
    if (stateFile_.isEmpty()) {
        return;
    }
    // The name's own bytes: a state file the shell names in any encoding.
    QFile file;
    if (OpenRegularFile(stateFile_, file) != RegularFileOpen::Ok) {
        return;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("setup=")) {
            const QByteArray bytes = QByteArray::fromHex(line.mid(6).trimmed());
            if (bytes.size() == static_cast<int>(MeasurementHeader::kSize)) {
                setup_ = MeasurementHeader::FromBytes(
                    reinterpret_cast<const std::uint8_t*>(bytes.constData()));
            }
        } else if (line.startsWith("captures=")) {
            bool ok = false;
            const unsigned int captures = line.mid(9).trimmed().toUInt(&ok);
            if (ok) {
                captureCount_ = captures;
            }
        }
    }
}

void CSimulatedLogger::SaveState() const {
    if (stateFile_.isEmpty()) {
        return;
    }
    EnsureParentDir(stateFile_);
    const auto bytes = setup_.ToBytes();
    QByteArray text = "# simulated logger state\nsetup=";
    text += QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex();
    text += "\ncaptures=" + QByteArray::number(captureCount_);
    text += '\n';
    WriteFileAtomically(stateFile_, text);
}

std::vector<std::vector<std::uint8_t>> CSimulatedLogger::Writes() const {
    std::vector<std::vector<std::uint8_t>> writes;
    for (const Exchange& e : exchanges) {
        if (e.write) {
            writes.push_back(e.bytes);
        }
    }
    return writes;
}

std::size_t CSimulatedLogger::pendingBytes() const {
    std::size_t bytes = 0;
    for (const Reply& reply : fifo_) {
        bytes += reply.bytes.size() - reply.taken;
    }
    return bytes;
}

void CSimulatedLogger::BusTime(std::uint32_t bytes) const {
    if (!realLatency_) {
        return;
    }
    const double ms = kFrameMs + bytes / kBytesPerMs;
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(ms * 1000.0)));
}

int CSimulatedLogger::DeviceCount(std::uint32_t& count) {
    count = faults_.unplugged ? 0 : 1;
    return 0;
}

int CSimulatedLogger::DeviceStrings(std::uint32_t index, UsbDeviceStrings& strings) {
    if (faults_.unplugged || index != 0) {
        return kUsbErrorNotFound;
    }
    strings.product = product_;
    strings.serial = serial_;
    strings.accessDenied = faults_.denied;
    return 0;
}

int CSimulatedLogger::Open(std::uint32_t index, std::int32_t& handle) {
    handle = -1;
    if (faults_.unplugged || index != 0) {
        return kUsbErrorNoDevice;
    }
    if (faults_.denied) {
        return kUsbErrorAccess;
    }
    if (faults_.busy || openHandle_ != -1) {
        return kUsbErrorBusy;
    }
    if (faults_.openRefused) {
        return kUsbErrorIo;
    }
    openHandle_ = nextHandle_++;
    handle = openHandle_;
    ++openCount_;
    transfers_ = 0;
    replies_ = 0;
    expectSetupRecord_ = false;
    return 0;
}

void CSimulatedLogger::Close(std::int32_t handle) {
    // The FIFO keeps what it holds: the device does not know the host let go.
    if (handle == openHandle_) {
        openHandle_ = -1;
        expectSetupRecord_ = false;
    }
}

int CSimulatedLogger::MaxPacketSize(std::int32_t handle, std::uint32_t& size) {
    size = 0;
    if (handle == -1 || handle != openHandle_) {
        return kUsbErrorInvalidParam;
    }
    size = kPacketSize;
    return 0;
}

bool CSimulatedLogger::TransferFails() {
    ++transfers_;
    return faults_.transfer != 0 && faults_.transfer == transfers_;
}

int CSimulatedLogger::Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                            std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    Exchange exchange;
    exchange.write = true;
    exchange.bytes.assign(buffer, buffer + count);
    exchange.count = count;
    exchange.timeoutMs = timeoutMs;
    int status = 0;
    if (handle == -1 || handle != openHandle_) {
        status = kUsbErrorInvalidParam;
    } else if (faults_.unplugged) {
        status = kUsbErrorNoDevice;
    } else if (TransferFails() || faults_.write) {
        status = kUsbErrorIo;
    }
    exchange.ok = status == 0;
    exchange.status = status;
    exchanges.push_back(std::move(exchange));
    if (status != 0) {
        return status;
    }
    BusTime(count);
    done = count;
    if (expectSetupRecord_) {
        expectSetupRecord_ = false;
        if (count == MeasurementHeader::kSize) {
            setup_ = MeasurementHeader::FromBytes(buffer);
            rawMemory_ = false;
            SaveState();
        }
        return 0;
    }
    if (count == 3) {
        OnCommand(buffer);
    }
    return 0;
}

void CSimulatedLogger::Queue(std::vector<std::uint8_t> bytes, ReplyKind kind, SteadyTime readyAt) {
    ++replies_;
    Reply reply;
    if (faults_.overflowAll || faults_.overflow == replies_) {
        // A firmware that sends whole packets pads the reply to the next one.
        const std::size_t padded = (bytes.size() + kPacketSize - 1) / kPacketSize * kPacketSize;
        bytes.resize(std::max<std::size_t>(padded, kPacketSize), 0xA5);
    }
    reply.bytes = std::move(bytes);
    reply.kind = kind;
    reply.late = faults_.late == replies_;
    reply.readyAt = readyAt;
    fifo_.push_back(std::move(reply));
}

void CSimulatedLogger::OnCommand(const std::uint8_t* c) {
    const std::uint16_t number = static_cast<std::uint16_t>((c[1] << 8) | c[2]);
    if (c[0] == 0x00 && number == 0) {
        blockReads_ = 0;
        RefreshMemory();
        MeasurementHeader header = memoryHeader_;
        if (faults_.empty) {
            header.sampleCount = 0;
            header.freeFallCount = 0;
        }
        eventPhase_ = header.sampleCount == 0;
        const auto bytes = header.ToBytes();
        Queue({bytes.begin(), bytes.end()}, ReplyKind::Header);
    } else if (c[0] == 0x00) {
        const std::vector<std::uint8_t>& phase = eventPhase_ ? eventBytes_ : sampleBytes_;
        const std::size_t from = static_cast<std::size_t>(number - 1) * kBlockSize;
        if (faults_.empty || from >= phase.size()) {
            return; // no such block: the read then times out
        }
        const std::size_t to = std::min(phase.size(), from + kBlockSize);
        std::vector<std::uint8_t> bytes(phase.begin() + static_cast<std::ptrdiff_t>(from),
                                        phase.begin() + static_cast<std::ptrdiff_t>(to));
        if (!eventPhase_ && to == phase.size()) {
            // The last sample block was served; the numbering starts again for events.
            eventPhase_ = true;
        }
        Queue(std::move(bytes), ReplyKind::Block);
    } else if (c[0] == 0x01 && c[1] == 0x00 && c[2] == MeasurementHeader::kSize) {
        expectSetupRecord_ = true;
    } else if (c[0] == 0xF1) {
        liveIntervalMs_ = static_cast<std::uint32_t>(c[1] | (c[2] << 8));
        liveIndex_ = 0;
        liveTicks_ = 0;
        Queue(LiveReply(), ReplyKind::Live);
    } else if (c[0] == 0xF2) {
        ++liveIndex_;
        Queue(LiveReply(), ReplyKind::LiveTick);
    } else if (c[0] == 0xF3 && number == 0) {
        blockReads_ = 0;
        spectralStarted_ = true;
        captureReadyAt_ = std::chrono::steady_clock::now() + kCaptureTime;
    } else if (c[0] == 0xF3 && spectralStarted_) {
        if (number == 1) {
            // Every cycle reads a new burst, the one captured in the last second.
            capture_ = MakeCapture(signal_, captureCount_, captureScript);
            ++captureCount_;
            SaveState();
        }
        const std::size_t from = static_cast<std::size_t>(number - 1) * kBlockSize;
        if (from >= capture_.size()) {
            return;
        }
        const std::size_t to = std::min(capture_.size(), from + kBlockSize);
        // The first burst is complete a second after the capture was started.
        Queue({capture_.begin() + static_cast<std::ptrdiff_t>(from),
               capture_.begin() + static_cast<std::ptrdiff_t>(to)},
              ReplyKind::Block, std::max(std::chrono::steady_clock::now(), captureReadyAt_));
    }
}

std::vector<std::uint8_t> CSimulatedLogger::LiveReply() {
    const ReadingMg mg = liveIndex_ < liveScript.size()
                             ? liveScript[liveIndex_]
                             : signal_.At(liveIndex_ * (liveIntervalMs_ / 1000.0), 7);
    std::vector<std::uint8_t> bytes;
    // Live replies carry X, Z, Y.
    for (int value : {mg.x, mg.z, mg.y}) {
        const auto word = EncodeSampleWordMg(value);
        bytes.push_back(word[0]);
        bytes.push_back(word[1]);
    }
    return bytes;
}

int CSimulatedLogger::Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    Exchange exchange;
    exchange.count = count;
    exchange.timeoutMs = timeoutMs;
    auto finish = [&](int status) {
        exchange.ok = status == 0;
        exchange.status = status;
        exchange.bytes.assign(buffer, buffer + done);
        exchanges.push_back(std::move(exchange));
        return status;
    };
    if (handle == -1 || handle != openHandle_) {
        return finish(kUsbErrorInvalidParam);
    }
    if (faults_.unplugged) {
        return finish(kUsbErrorNoDevice);
    }
    // Nothing on its way: the read waits out its timeout. A late reply misses it
    // and stays for the next read.
    const auto waited = std::chrono::milliseconds(timeoutMs);
    if (fifo_.empty() || fifo_.front().late ||
        fifo_.front().readyAt > std::chrono::steady_clock::now() + waited) {
        if (!fifo_.empty()) {
            fifo_.front().late = false;
        }
        if (realLatency_) {
            std::this_thread::sleep_for(waited);
        }
        return finish(kUsbErrorTimeout);
    }
    if (realLatency_) {
        std::this_thread::sleep_until(fifo_.front().readyAt);
    }
    Reply& reply = fifo_.front();
    const bool fresh = reply.taken == 0;
    bool fails = TransferFails();
    std::size_t available = reply.bytes.size() - reply.taken;
    if (!fails && fresh) {
        switch (reply.kind) {
        case ReplyKind::Header:
            fails = faults_.readHeader;
            break;
        case ReplyKind::Block:
            ++blockReads_;
            fails = faults_.readBlock == blockReads_;
            if (faults_.shortBlock == blockReads_) {
                available /= 2;
                reply.bytes.resize(reply.taken + available);
            }
            break;
        case ReplyKind::LiveTick:
            ++liveTicks_;
            fails = faults_.liveTick == liveTicks_;
            break;
        case ReplyKind::Live:
            break;
        }
    }
    if (fails) {
        fifo_.pop_front();
        return finish(kUsbErrorIo);
    }
    // Whole packets while they fit; the transfer ends with the reply (its short
    // packet) or when the buffer is full. A packet that does not fit is an
    // overflow: what fitted arrives, the rest of that packet is lost.
    int status = 0;
    while (reply.taken < reply.bytes.size() && done < count) {
        const std::size_t packet =
            std::min<std::size_t>(kPacketSize, reply.bytes.size() - reply.taken);
        const std::size_t room = count - done;
        const std::size_t moved = std::min(packet, room);
        std::copy_n(reply.bytes.begin() + static_cast<std::ptrdiff_t>(reply.taken), moved,
                    buffer + done);
        done += static_cast<std::uint32_t>(moved);
        reply.taken += packet;
        if (packet > room) {
            status = kUsbErrorOverflow;
            break;
        }
    }
    if (reply.taken >= reply.bytes.size()) {
        fifo_.pop_front();
    }
    BusTime(done);
    return finish(status);
}

} // namespace quiver
