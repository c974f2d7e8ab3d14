#include "logger/SimulatedLogger.h"

#include "base/AtomicFile.h"
#include "base/NumberFormat.h"
#include "base/Paths.h"
#include "base/TimeFormat.h"
#include "logger/SetupRecord.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quiver {

namespace {

constexpr std::uint32_t kMaxNumber = 1000000;

bool ParseCount(const QString& text, int& out) {
    std::int64_t value = 0;
    if (!ParseInt(text.toStdString(), value) || value < 1 || value > kMaxNumber) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// A small deterministic hash for the noise, so recordings repeat exactly.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

double IntervalSeconds(std::uint16_t rateCode) {
    const double value = rateCode >> 2;
    switch (rateCode & 3) {
    case 0:
        return value / 1000.0;
    case 1:
        return value;
    case 2:
        return value * 60.0;
    default:
        return value * 3600.0;
    }
}

void PutRecord(std::vector<std::uint8_t>& out, int first, int second, int third) {
    for (int mg : {first, second, third}) {
        const auto word = EncodeSampleWordMg(mg);
        out.push_back(word[0]);
        out.push_back(word[1]);
    }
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
        } else {
            error = QStringLiteral("unknown fault \"%1\" (known: unplugged, open-refused, empty, "
                                   "read-header, read-block:N, short-block:N, write, live-tick:N)")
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
    // Gravity on Z, a slow sway on X and Y, and three tones that a 256 Hz capture
    // resolves.
    tones = {
        {0, 0.2, 200.0}, {1, 0.05, 150.0}, {0, 16.0, 500.0}, {1, 40.0, 250.0}, {2, 100.0, 120.0}};
    setup_ = DefaultSetup();
    LoadState();
    Regenerate();
}

void CSimulatedLogger::SetSetup(const MeasurementHeader& setup) {
    setup_ = setup;
    Regenerate();
}

void CSimulatedLogger::SetMemory(const MeasurementHeader& header,
                                 std::vector<std::uint8_t> sampleBytes,
                                 std::vector<std::uint8_t> eventBytes) {
    memoryHeader_ = header;
    sampleBytes_ = std::move(sampleBytes);
    eventBytes_ = std::move(eventBytes);
}

ReadingMg CSimulatedLogger::SignalAt(double t, std::uint32_t seed) const {
    double axis[3] = {0.0, 0.0, 1000.0};
    for (const SimTone& tone : tones) {
        if (tone.axis >= 0 && tone.axis < 3) {
            axis[tone.axis] +=
                tone.amplitudeMg * std::sin(2.0 * std::numbers::pi * tone.frequencyHz * t);
        }
    }
    ReadingMg mg;
    int* out[3] = {&mg.x, &mg.y, &mg.z};
    const auto tick = static_cast<std::uint32_t>(std::llround(t * 1024.0));
    for (int a = 0; a < 3; ++a) {
        const int noise = static_cast<int>(Mix(seed * 3 + a, tick) % 25) - 12;
        *out[a] = static_cast<int>(std::lround(axis[a])) + noise;
    }
    return mg;
}

void CSimulatedLogger::Regenerate() {
    const bool motion = setup_.IsMotionDetection();
    const std::uint32_t recordSize = motion ? 9 : 6;
    const double interval = IntervalSeconds(setup_.rateCode);
    const int n = std::max(0, samplesPerRecording);
    sampleBytes_.clear();
    sampleBytes_.reserve(static_cast<std::size_t>(n) * recordSize);
    std::uint32_t position = 0;
    for (int i = 0; i < n; ++i) {
        if (motion && i > 0) {
            // Motion Detection keeps only the samples with movement: gaps on the
            // time line between bursts of 40.
            position += (i % 40 == 0) ? 37 : 1;
        }
        const double t = (motion ? position : static_cast<double>(i)) * interval;
        const ReadingMg mg = SignalAt(t, 1);
        PutRecord(sampleBytes_, mg.x, mg.y, mg.z);
        if (motion) {
            const std::size_t at = sampleBytes_.size() - 6;
            sampleBytes_[at + 1] =
                static_cast<std::uint8_t>((sampleBytes_[at + 1] & ~7) | ((position >> 24) & 7));
            sampleBytes_.push_back(static_cast<std::uint8_t>(position & 0xFF));
            sampleBytes_.push_back(static_cast<std::uint8_t>((position >> 8) & 0xFF));
            sampleBytes_.push_back(static_cast<std::uint8_t>((position >> 16) & 0xFF));
        }
    }
    eventBytes_.clear();
    const auto start = MakeLocalTime(setup_.startYear, setup_.startMonth, setup_.startDay,
                                     setup_.startHour, setup_.startMinute, setup_.startSecond);
    const int events = start ? std::clamp(eventsPerRecording, 0, 1000) : 0;
    for (int j = 0; j < events; ++j) {
        const auto fields = LocalFields(*start + 37 + 61 * j);
        if (!fields) {
            break;
        }
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_year + 1900 - 2000));
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_mon + 1));
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_mday));
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_hour));
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_min));
        eventBytes_.push_back(static_cast<std::uint8_t>(fields->tm_sec));
    }
    memoryHeader_ = setup_;
    memoryHeader_.sampleCount = static_cast<std::uint32_t>(sampleBytes_.size());
    memoryHeader_.freeFallCount = static_cast<std::uint16_t>(eventBytes_.size() / 6);
    memoryHeader_.lastByte = 0;
}

void CSimulatedLogger::LoadState() {
    if (stateFile_.isEmpty()) {
        return;
    }
    QFile file(stateFile_);
    if (!file.open(QIODevice::ReadOnly)) {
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

int CSimulatedLogger::DeviceCount(std::uint32_t& count) {
    count = faults_.unplugged ? 0 : 1;
    return 0;
}

int CSimulatedLogger::IdentificationString(std::uint32_t index, std::string& text) {
    if (faults_.unplugged || index != 0) {
        return 1;
    }
    text = identification_;
    return 0;
}

int CSimulatedLogger::Open(std::uint32_t index, std::int32_t& handle) {
    if (faults_.unplugged || faults_.openRefused || index != 0 || openHandle_ != -1) {
        return 1;
    }
    openHandle_ = nextHandle_++;
    handle = openHandle_;
    ++openCount_;
    transfers_ = 0;
    hasPendingReply_ = false;
    expectSetupRecord_ = false;
    return 0;
}

void CSimulatedLogger::Close(std::int32_t handle) {
    if (handle == openHandle_) {
        openHandle_ = -1;
        hasPendingReply_ = false;
        expectSetupRecord_ = false;
    }
}

bool CSimulatedLogger::TransferFails() {
    ++transfers_;
    return faults_.unplugged || (faults_.transfer != 0 && faults_.transfer == transfers_);
}

int CSimulatedLogger::Write(std::int32_t handle, const std::uint8_t* buffer, std::uint32_t count,
                            std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    Exchange exchange;
    exchange.write = true;
    exchange.bytes.assign(buffer, buffer + count);
    exchange.count = count;
    exchange.timeoutMs = timeoutMs;
    const bool fails = handle == -1 || handle != openHandle_ || TransferFails();
    if (fails || faults_.write) {
        exchange.ok = false;
        exchanges.push_back(std::move(exchange));
        hasPendingReply_ = false;
        return 1;
    }
    exchanges.push_back(std::move(exchange));
    done = count;
    if (expectSetupRecord_) {
        expectSetupRecord_ = false;
        if (count == MeasurementHeader::kSize) {
            setup_ = MeasurementHeader::FromBytes(buffer);
            Regenerate();
            SaveState();
        }
        return 0;
    }
    hasPendingReply_ = false;
    if (count == 3) {
        OnCommand(buffer);
    }
    return 0;
}

void CSimulatedLogger::OnCommand(const std::uint8_t* c) {
    const std::uint16_t number = static_cast<std::uint16_t>((c[1] << 8) | c[2]);
    auto reply = [this](std::vector<std::uint8_t> bytes, ReplyKind kind) {
        pendingReply_ = std::move(bytes);
        pendingKind_ = kind;
        hasPendingReply_ = true;
    };
    if (c[0] == 0x00 && number == 0) {
        blockReads_ = 0;
        MeasurementHeader header = memoryHeader_;
        if (faults_.empty) {
            header.sampleCount = 0;
            header.freeFallCount = 0;
        }
        eventPhase_ = header.sampleCount == 0;
        const auto bytes = header.ToBytes();
        reply({bytes.begin(), bytes.end()}, ReplyKind::Header);
    } else if (c[0] == 0x00) {
        const std::vector<std::uint8_t>& phase = eventPhase_ ? eventBytes_ : sampleBytes_;
        const std::size_t from = static_cast<std::size_t>(number - 1) * kBlockSize;
        if (faults_.empty || from >= phase.size()) {
            return; // no such block: the read then fails
        }
        const std::size_t to = std::min(phase.size(), from + kBlockSize);
        std::vector<std::uint8_t> bytes(phase.begin() + static_cast<std::ptrdiff_t>(from),
                                        phase.begin() + static_cast<std::ptrdiff_t>(to));
        if (!eventPhase_ && to == phase.size()) {
            // The last sample block was served; the numbering starts again for events.
            eventPhase_ = true;
        }
        reply(std::move(bytes), ReplyKind::Block);
    } else if (c[0] == 0x01 && c[1] == 0x00 && c[2] == MeasurementHeader::kSize) {
        expectSetupRecord_ = true;
    } else if (c[0] == 0xF1) {
        liveIntervalMs_ = static_cast<std::uint32_t>(c[1] | (c[2] << 8));
        liveIndex_ = 0;
        liveTicks_ = 0;
        reply(LiveReply(), ReplyKind::Live);
    } else if (c[0] == 0xF2) {
        ++liveIndex_;
        reply(LiveReply(), ReplyKind::LiveTick);
    } else if (c[0] == 0xF3 && number == 0) {
        blockReads_ = 0;
        ++captureCount_;
        capture_.clear();
        for (std::uint32_t k = 0; k < kSpectralSamples; ++k) {
            const ReadingMg mg = k < captureScript.size()
                                     ? captureScript[k]
                                     : SignalAt(k / 256.0, 100 + captureCount_);
            PutRecord(capture_, mg.x, mg.y, mg.z);
        }
    } else if (c[0] == 0xF3) {
        const std::size_t from = static_cast<std::size_t>(number - 1) * kBlockSize;
        if (from >= capture_.size()) {
            return;
        }
        const std::size_t to = std::min(capture_.size(), from + kBlockSize);
        reply({capture_.begin() + static_cast<std::ptrdiff_t>(from),
               capture_.begin() + static_cast<std::ptrdiff_t>(to)},
              ReplyKind::Block);
    }
}

std::vector<std::uint8_t> CSimulatedLogger::LiveReply() {
    const ReadingMg mg = liveIndex_ < liveScript.size()
                             ? liveScript[liveIndex_]
                             : SignalAt(liveIndex_ * (liveIntervalMs_ / 1000.0), 7);
    std::vector<std::uint8_t> bytes;
    // Live replies carry X, Z, Y.
    PutRecord(bytes, mg.x, mg.z, mg.y);
    return bytes;
}

int CSimulatedLogger::Read(std::int32_t handle, std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t& done, std::uint32_t timeoutMs) {
    done = 0;
    Exchange exchange;
    exchange.count = count;
    exchange.timeoutMs = timeoutMs;
    bool fails = handle == -1 || handle != openHandle_ || TransferFails() || !hasPendingReply_;
    std::size_t size = hasPendingReply_ ? std::min<std::size_t>(count, pendingReply_.size()) : 0;
    if (!fails) {
        switch (pendingKind_) {
        case ReplyKind::Header:
            fails = faults_.readHeader;
            break;
        case ReplyKind::Block:
            ++blockReads_;
            fails = faults_.readBlock == blockReads_;
            if (faults_.shortBlock == blockReads_) {
                size /= 2;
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
    hasPendingReply_ = false;
    if (fails) {
        exchange.ok = false;
        exchanges.push_back(std::move(exchange));
        return 1;
    }
    std::copy_n(pendingReply_.begin(), size, buffer);
    done = static_cast<std::uint32_t>(size);
    exchange.bytes.assign(buffer, buffer + size);
    exchanges.push_back(std::move(exchange));
    return 0;
}

} // namespace quiver
