#include "document/DocumentFormat.h"

#include "base/AtomicFile.h"
#include "base/ByteIO.h"
#include "base/Crc32.h"
#include "base/NativePath.h"
#include "base/ParallelPieces.h"
#include "base/Prompts.h"
#include "base/RegularFile.h"
#include "document/CaptureTimes.h"
#include "document/QMDoc.h"
#include "document/Readings.h"

#include "base/NativePath.h"
#include <QFile>

#include <QFileInfo>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace quiver {

namespace {

constexpr std::size_t kTagLength = sizeof(kDocumentTag) - 1;
constexpr std::size_t kHeaderBytes = 21;
constexpr std::size_t kSampleBytes = 32;
constexpr std::size_t kPositionBytes = 4;
// Samples decoded per step when the block cannot be copied in one piece.
constexpr std::size_t kChunkSamples = 4096;
// The readings block after the free-fall texts: the mark, a u16 version, a u32
// count, count x (x, y, z) int16 holding mg / 4, and a u32 CRC-32 of every byte
// from the mark to the last reading.
constexpr char kReadingsMark[4] = {'Q', 'R', 'D', 'G'};
constexpr std::uint16_t kReadingsVersion = 1;
constexpr std::size_t kReadingsHead = 10;
constexpr std::size_t kReadingBytes = 6;
// A stored reading in steps of 4 mg: -16384 to 16380 mg.
constexpr int kMinReadingSteps = -4096;
constexpr int kMaxReadingSteps = 4095;
// The capture-times block after the readings block (or after the free-fall
// texts when there is none): the mark, a u16 version, a u32 count K, K x i64
// UTC milliseconds of each 256-sample capture's start, and a u32 CRC-32 of
// every byte from the mark to the last time.
constexpr char kCaptureMark[4] = {'Q', 'C', 'A', 'P'};
constexpr std::uint16_t kCaptureVersion = 1;
constexpr std::size_t kCaptureHead = 10;
constexpr std::size_t kCaptureTimeBytes = 8;

// On little-endian hosts a Sample's memory is its four doubles in file order.
constexpr bool kBulkSamples = std::endian::native == std::endian::little &&
                              sizeof(Sample) == kSampleBytes && offsetof(Sample, x) == 0 &&
                              offsetof(Sample, y) == 8 && offsetof(Sample, z) == 16 &&
                              offsetof(Sample, vectorSum) == 24;

// Where the document's bytes come from: memory, or an open device.
class Source {
public:
    virtual ~Source() = default;
    virtual bool Read(void* out, std::size_t n) = 0;
    virtual std::uint64_t Remaining() const = 0;
    // The bytes that are there, at most n, without consuming them.
    virtual std::size_t Peek(void* out, std::size_t n) = 0;

    bool U8(std::uint8_t& v) { return Read(&v, 1); }
    bool U16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!Read(b, 2)) {
            return false;
        }
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!Read(b, 4)) {
            return false;
        }
        ByteReader r(b, 4);
        return r.U32(v);
    }
};

class MemorySource final : public Source {
public:
    explicit MemorySource(const QByteArray& bytes) : reader_(bytes) {}
    bool Read(void* out, std::size_t n) override { return reader_.Bytes(out, n); }
    std::uint64_t Remaining() const override { return reader_.Remaining(); }
    std::size_t Peek(void* out, std::size_t n) override {
        ByteReader copy = reader_;
        n = std::min(n, copy.Remaining());
        copy.Bytes(out, n);
        return n;
    }

private:
    ByteReader reader_;
};

class DeviceSource final : public Source {
public:
    DeviceSource(QIODevice& device, std::int64_t size)
        : device_(device), remaining_(size > 0 ? static_cast<std::uint64_t>(size) : 0) {}
    bool Read(void* out, std::size_t n) override {
        if (n > remaining_) {
            return false;
        }
        auto* p = static_cast<char*>(out);
        std::size_t done = 0;
        while (done < n) {
            const qint64 got = device_.read(p + done, static_cast<qint64>(n - done));
            if (got <= 0) {
                failed_ = true;
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        remaining_ -= n;
        return true;
    }
    std::uint64_t Remaining() const override { return remaining_; }
    std::size_t Peek(void* out, std::size_t n) override {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, remaining_));
        const qint64 got = device_.peek(static_cast<char*>(out), static_cast<qint64>(n));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    bool Failed() const { return failed_; }

private:
    QIODevice& device_;
    std::uint64_t remaining_;
    bool failed_ = false;
};

// A string's length prefix: one byte below 255; else 0xFF and a 16-bit word;
// a word of 0xFFFF is followed by a 32-bit length. A word of 0xFFFE marks
// 16-bit text and is followed by a normal prefix (only once).
enum class PrefixResult { Ok, Truncated, Invalid };

PrefixResult ReadLength(Source& src, bool allowWide, std::uint64_t& length, bool& wide) {
    std::uint8_t b = 0;
    if (!src.U8(b)) {
        return PrefixResult::Truncated;
    }
    if (b < 0xFF) {
        length = b;
        return PrefixResult::Ok;
    }
    std::uint16_t w = 0;
    if (!src.U16(w)) {
        return PrefixResult::Truncated;
    }
    if (w == 0xFFFE) {
        if (!allowWide) {
            return PrefixResult::Invalid;
        }
        wide = true;
        return ReadLength(src, false, length, wide);
    }
    if (w < 0xFFFF) {
        length = w;
        return PrefixResult::Ok;
    }
    std::uint32_t d = 0;
    if (!src.U32(d)) {
        return PrefixResult::Truncated;
    }
    length = d;
    return PrefixResult::Ok;
}

// A string's length prefix: a short prefix reads as Truncated, a malformed one as InvalidFormat.
DocumentReadStatus ReadStringLength(Source& src, std::uint64_t& length, bool& wide) {
    switch (ReadLength(src, true, length, wide)) {
    case PrefixResult::Truncated:
        return DocumentReadStatus::Truncated;
    case PrefixResult::Invalid:
        return DocumentReadStatus::InvalidFormat;
    case PrefixResult::Ok:
        break;
    }
    return DocumentReadStatus::Ok;
}

DocumentReadStatus ReadString(Source& src, std::string& out) {
    std::uint64_t length = 0;
    bool wide = false;
    if (const DocumentReadStatus status = ReadStringLength(src, length, wide);
        status != DocumentReadStatus::Ok) {
        return status;
    }
    const std::uint64_t bytes = wide ? length * 2 : length;
    if (bytes > src.Remaining()) {
        return DocumentReadStatus::Truncated;
    }
    std::string raw(static_cast<std::size_t>(bytes), '\0');
    if (!src.Read(raw.data(), raw.size())) {
        return DocumentReadStatus::Truncated;
    }
    if (!wide) {
        out = std::move(raw);
        return DocumentReadStatus::Ok;
    }
    // 16-bit text becomes single-byte text; characters beyond Latin-1 read as '?'.
    std::vector<char16_t> units(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                         (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
    }
    const QByteArray latin =
        QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toLatin1();
    out.assign(latin.constData(), static_cast<std::size_t>(latin.size()));
    return DocumentReadStatus::Ok;
}

// The tag: a foreign file is told apart from one of ours that ends early by
// whether its length is the tag's and the bytes that are there agree with it.
DocumentReadStatus ReadTag(Source& src) {
    std::uint64_t length = 0;
    bool wide = false;
    if (const DocumentReadStatus status = ReadStringLength(src, length, wide);
        status != DocumentReadStatus::Ok) {
        return status;
    }
    if (length != kTagLength) {
        return DocumentReadStatus::InvalidFormat;
    }
    const std::size_t width = wide ? 2 : 1;
    std::uint8_t raw[2 * kTagLength] = {};
    const std::size_t present =
        src.Peek(raw, std::min<std::uint64_t>(sizeof raw, kTagLength * width));
    for (std::size_t i = 0; i < present / width; ++i) {
        const unsigned unit = wide ? raw[2 * i] | (raw[2 * i + 1] << 8) : raw[i];
        if (unit != static_cast<unsigned char>(kDocumentTag[i])) {
            return DocumentReadStatus::InvalidFormat;
        }
    }
    if (present < kTagLength * width) {
        return DocumentReadStatus::Truncated;
    }
    src.Read(raw, kTagLength * width);
    return DocumentReadStatus::Ok;
}

void DecodeSamples(const std::uint8_t* p, std::size_t count, bool positions, Sample* samples,
                   std::int32_t* pos) {
    const std::size_t stride = kSampleBytes + (positions ? kPositionBytes : 0);
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        ByteReader r(p, stride);
        r.F64(samples[i].x);
        r.F64(samples[i].y);
        r.F64(samples[i].z);
        r.F64(samples[i].vectorSum);
        if (positions) {
            r.I32(pos[i]);
        }
    }
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

// Nanoseconds to write the first byte of every small page of `bytes` fresh
// anonymous memory, asking for large pages or not.
std::int64_t FirstTouchNs(std::size_t bytes, bool large) {
    const std::size_t mapped = bytes + kLargePage;
    void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        return -1;
    }
    const auto begin = (reinterpret_cast<std::uintptr_t>(map) + kLargePage - 1) & ~(kLargePage - 1);
    auto* p = reinterpret_cast<volatile unsigned char*>(begin);
    if (large) {
        (void)madvise(reinterpret_cast<void*>(begin), bytes, MADV_HUGEPAGE);
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bytes; i += 4096) {
        p[i] = 1;
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    munmap(map, mapped);
    return ns;
}

// Whether large pages make the first touch of a big buffer cheaper here. They
// save the faults of the small pages, but a kernel zeroes each large page at
// once on its first touch, which on some virtual machines costs more than
// the faults it saves. Measured once per process on 2 MiB of each kind (about
// a millisecond), only when a large record asks.
// QUIVER_LARGE_PAGES=0 or 1 in the environment decides instead, for the
// benchmarks that compare both.
bool LargePagesPayOff() {
    static const bool payOff = [] {
        if (const char* forced = std::getenv("QUIVER_LARGE_PAGES");
            forced != nullptr && (forced[0] == '0' || forced[0] == '1') && forced[1] == '\0') {
            return forced[0] == '1';
        }
        constexpr std::size_t kProbe = kLargePage;
        const std::int64_t small = FirstTouchNs(kProbe, false);
        const std::int64_t large = FirstTouchNs(kProbe, true);
        return small > 0 && large > 0 && large < small;
    }();
    return payOff;
}
#endif

// Reserves room for `count` samples and, where large pages pay off on this
// machine (LargePagesPayOff), asks the system to back it with them: a full
// logger's samples then cost some forty page faults instead of twenty
// thousand, which is most of what loading it costs there.
void ReserveInLargePages(std::vector<Sample>& samples, std::size_t count) {
    samples.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Below a few large pages the probe would cost more than they save.
    if (count * sizeof(Sample) < 8 * kLargePage || !LargePagesPayOff()) {
        return;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(samples.data());
    const std::uintptr_t end = begin + count * sizeof(Sample);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first) {
        // Only advice: without it the pages are ordinary ones.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
}

// The readings block, when one follows the free-fall texts. It is kept only when
// it is complete, its count is the record's, its CRC holds and every reading
// converts to its stored sample; anything else leaves `record.readings` empty,
// so the record reads as it would without the block.
// Whether the next bytes are `mark`, without consuming them.
bool NextIs(Source& src, const char (&mark)[4]) {
    char head[4];
    return src.Peek(head, sizeof head) == sizeof head && std::memcmp(head, mark, 4) == 0;
}

// The head of a block of ours after the classic items: its mark, a u16
// version and a u32 count, read into `head` (which the block's CRC covers)
// when the mark is next and at least `least` bytes are left.
bool ReadBlockHead(Source& src, const char (&mark)[4], std::uint64_t least, std::uint8_t* head,
                   std::size_t size, std::uint16_t& version, std::uint32_t& count) {
    if (!NextIs(src, mark) || src.Remaining() < least || !src.Read(head, size)) {
        return false;
    }
    ByteReader h(head + 4, size - 4);
    h.U16(version);
    h.U32(count);
    return true;
}

// Skips `n` bytes; false when fewer are left.
bool Skip(Source& src, std::uint64_t n) {
    if (n > src.Remaining()) {
        return false;
    }
    std::uint8_t scrap[4096];
    while (n > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof scrap));
        if (!src.Read(scrap, step)) {
            return false;
        }
        n -= step;
    }
    return true;
}

bool ReadReadingsBody(Source& src, MeasurementRecord& record, const std::uint8_t* head,
                      std::size_t& consumed);

// The readings block, when one follows the free-fall texts. It is kept only when
// it is complete, its count is the record's, its CRC holds and every reading
// converts to its stored sample; anything else leaves `record.readings` empty,
// so the record reads as it would without the block. A block whose head is
// whole is passed over to its end even when it is not kept, so that what
// follows it is found.
void ReadReadings(Source& src, MeasurementRecord& record) {
    const std::size_t n = record.samples.size();
    std::uint8_t head[kReadingsHead];
    std::uint16_t version = 0;
    std::uint32_t count = 0;
    if (n == 0 ||
        !ReadBlockHead(src, kReadingsMark, kReadingsHead, head, sizeof head, version, count)) {
        return;
    }
    const std::uint64_t body = std::uint64_t{count} * kReadingBytes + 4;
    if (version != kReadingsVersion || count != n || src.Remaining() < body) {
        Skip(src, body);
        return;
    }
    std::size_t consumed = 0;
    if (!ReadReadingsBody(src, record, head, consumed)) {
        Skip(src, body - consumed);
    }
}

// The readings and the CRC after the block's head; false when they are not
// kept, with the bytes read so far in `consumed`.
bool ReadReadingsBody(Source& src, MeasurementRecord& record, const std::uint8_t* head,
                      std::size_t& consumed) {
    const std::size_t n = record.samples.size();
    // The g value of every reading of one axis, by its steps of 4 mg.
    static const std::vector<double> axisG = [] {
        std::vector<double> g(kMaxReadingSteps - kMinReadingSteps + 1);
        for (int steps = kMinReadingSteps; steps <= kMaxReadingSteps; ++steps) {
            g[static_cast<std::size_t>(steps - kMinReadingSteps)] = MgToG(4.0 * steps);
        }
        return g;
    }();
    // The bytes go straight into the readings' memory (6 bytes each, as in the
    // file) with the CRC over them as they come; then each reading is decoded
    // in place and checked against its sample, in pieces on the usable
    // processors for a large record.
    static_assert(sizeof(Reading) == kReadingBytes, "a reading is stored as its 6 bytes");
    std::uint32_t crc = Crc32(head, kReadingsHead);
    std::vector<Reading> readings(n);
    auto* bytes = reinterpret_cast<std::uint8_t*>(readings.data());
    constexpr std::size_t kReadSamples = 16 * kChunkSamples;
    for (std::size_t done = 0; done < n;) {
        const std::size_t count = std::min<std::size_t>(kReadSamples, n - done);
        std::uint8_t* at = bytes + done * kReadingBytes;
        if (!src.Read(at, count * kReadingBytes)) {
            return false;
        }
        consumed += count * kReadingBytes;
        crc = Crc32(at, count * kReadingBytes, crc);
        done += count;
    }
    std::uint32_t stored = 0;
    if (!src.U32(stored)) {
        return false;
    }
    consumed += 4;
    if (stored != crc) {
        return false;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::atomic<bool> kept{true};
    RunPieces((n + kPiece - 1) / kPiece, [&](std::size_t piece) {
        const std::size_t end = std::min(n, (piece + 1) * kPiece);
        for (std::size_t i = piece * kPiece; i < end && kept.load(std::memory_order_relaxed); ++i) {
            const std::uint8_t* p = bytes + i * kReadingBytes;
            int steps[3];
            for (int axis = 0; axis < 3; ++axis) {
                steps[axis] = static_cast<std::int16_t>(p[2 * axis] | (p[2 * axis + 1] << 8));
                if (steps[axis] < kMinReadingSteps || steps[axis] > kMaxReadingSteps) {
                    kept = false;
                    return;
                }
            }
            Reading& r = readings[i];
            r = {static_cast<std::int16_t>(steps[0] * 4), static_cast<std::int16_t>(steps[1] * 4),
                 static_cast<std::int16_t>(steps[2] * 4)};
            // SampleOfReading, with the axes' conversions looked up.
            const Sample& sample = record.samples[i];
            if (sample.x != axisG[steps[0] - kMinReadingSteps] ||
                sample.y != axisG[steps[1] - kMinReadingSteps] ||
                sample.z != axisG[steps[2] - kMinReadingSteps] ||
                sample.vectorSum != VectorSumG(r.x, r.y, r.z)) {
                kept = false;
                return;
            }
        }
    });
    if (!kept) {
        return false;
    }
    record.readings = std::move(readings);
    return true;
}

// The capture-times block, when one follows. Kept only for a record of
// 256-sample captures at 256 Hz whose sample count is 256 times the block's
// count, with the CRC holding; anything else leaves `record.captureStartsMs`
// empty (the readers then take the captures as 2 s apart).
void ReadCaptureTimes(Source& src, MeasurementRecord& record) {
    std::uint8_t head[kCaptureHead];
    std::uint16_t version = 0;
    std::uint32_t count = 0;
    if (!ReadBlockHead(src, kCaptureMark, kCaptureHead + 4, head, sizeof head, version, count)) {
        return;
    }
    const std::uint64_t n = record.samples.size();
    if (version != kCaptureVersion || !record.header.IsSpectralCapture() || count == 0 ||
        n != std::uint64_t{count} * std::uint64_t{kSamplesPerCapture} ||
        src.Remaining() < std::uint64_t{count} * kCaptureTimeBytes + 4) {
        return;
    }
    std::vector<std::uint8_t> times(std::size_t{count} * kCaptureTimeBytes);
    std::uint32_t stored = 0;
    if (!src.Read(times.data(), times.size()) || !src.U32(stored)) {
        return;
    }
    if (stored != Crc32(times.data(), times.size(), Crc32(head, sizeof head))) {
        return;
    }
    std::vector<std::int64_t> starts(count);
    for (std::size_t k = 0; k < starts.size(); ++k) {
        std::uint64_t u = 0;
        for (int i = 7; i >= 0; --i) {
            u = (u << 8) | times[k * kCaptureTimeBytes + static_cast<std::size_t>(i)];
        }
        starts[k] = static_cast<std::int64_t>(u);
    }
    record.captureStartsMs = std::move(starts);
}

DocumentReadStatus Parse(Source& src, MeasurementRecord& out) {
    if (src.Remaining() == 0) {
        return DocumentReadStatus::Empty;
    }
    if (const auto status = ReadTag(src); status != DocumentReadStatus::Ok) {
        return status;
    }
    std::uint8_t headerBytes[MeasurementHeader::kSize] = {};
    if (!src.Read(headerBytes, kHeaderBytes)) {
        return DocumentReadStatus::Truncated;
    }
    headerBytes[21] = out.header.lastByte;

    MeasurementRecord fresh;
    fresh.header = MeasurementHeader::FromBytes(headerBytes);
    const bool positions = fresh.header.IsMotionDetection();
    const std::uint64_t n = fresh.header.sampleCount;
    const std::uint64_t f = fresh.header.freeFallCount;
    const std::uint64_t stride = kSampleBytes + (positions ? kPositionBytes : 0);
    // Every count is checked against the bytes left before anything is
    // allocated: the samples, the flag byte, and at least one byte per text.
    if (n * stride + 1 + f > src.Remaining()) {
        return DocumentReadStatus::Truncated;
    }
    if (n > kMaxDocumentSamples) {
        return DocumentReadStatus::TooLarge;
    }

    ReserveInLargePages(fresh.samples, static_cast<std::size_t>(n));
    fresh.samples.resize(static_cast<std::size_t>(n));
    if (positions) {
        fresh.samplePositions.resize(static_cast<std::size_t>(n));
    }
    if (kBulkSamples && !positions) {
        if (!src.Read(fresh.samples.data(), static_cast<std::size_t>(n * kSampleBytes))) {
            return DocumentReadStatus::Truncated;
        }
    } else {
        std::vector<std::uint8_t> chunk(kChunkSamples * stride);
        for (std::size_t done = 0; done < n;) {
            const std::size_t count = std::min<std::size_t>(kChunkSamples, n - done);
            if (!src.Read(chunk.data(), count * stride)) {
                return DocumentReadStatus::Truncated;
            }
            DecodeSamples(chunk.data(), count, positions, fresh.samples.data() + done,
                          positions ? fresh.samplePositions.data() + done : nullptr);
            done += count;
        }
    }
    if (!src.U8(fresh.isRealTime)) {
        return DocumentReadStatus::Truncated;
    }
    fresh.freeFallEvents.resize(static_cast<std::size_t>(f));
    for (std::string& text : fresh.freeFallEvents) {
        if (const auto status = ReadString(src, text); status != DocumentReadStatus::Ok) {
            return status;
        }
    }
    ReadReadings(src, fresh);
    ReadCaptureTimes(src, fresh);
    out = std::move(fresh);
    return DocumentReadStatus::Ok;
}

void AppendString(ByteWriter& w, std::string_view text) {
    const std::size_t n = text.size();
    if (n < 0xFF) {
        w.U8(static_cast<std::uint8_t>(n));
    } else if (n <= 0xFFFD) {
        w.U8(0xFF);
        w.U16(static_cast<std::uint16_t>(n));
    } else {
        w.U8(0xFF);
        w.U16(0xFFFF);
        w.U32(static_cast<std::uint32_t>(n));
    }
    w.Bytes(text.data(), n);
}

void AppendReadings(ByteWriter& w, const Reading* readings, std::size_t n) {
    const std::size_t start = w.Data().size();
    w.Bytes(kReadingsMark, sizeof kReadingsMark);
    w.U16(kReadingsVersion);
    w.U32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        const Reading& r = readings[i];
        for (const std::int16_t mg : {r.x, r.y, r.z}) {
            w.U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(mg / 4)));
        }
    }
    w.U32(Crc32(w.Data().data() + start, w.Data().size() - start));
}

void AppendCaptureTimes(ByteWriter& w, const std::vector<std::int64_t>& starts) {
    const std::size_t start = w.Data().size();
    w.Bytes(kCaptureMark, sizeof kCaptureMark);
    w.U16(kCaptureVersion);
    w.U32(static_cast<std::uint32_t>(starts.size()));
    for (const std::int64_t ms : starts) {
        const auto u = static_cast<std::uint64_t>(ms);
        w.U32(static_cast<std::uint32_t>(u));
        w.U32(static_cast<std::uint32_t>(u >> 32));
    }
    w.U32(Crc32(w.Data().data() + start, w.Data().size() - start));
}

// The absolute path for a message: undecodable bytes of the name as \xNN.
QString NativePath(const QString& path) {
    return PrintableText(AbsoluteNativePath(path));
}

} // namespace

DocumentReadStatus ReadDocument(const QByteArray& bytes, MeasurementRecord& out) {
    MemorySource src(bytes);
    return Parse(src, out);
}

DocumentReadStatus ReadDocument(QIODevice& device, std::int64_t size, MeasurementRecord& out) {
    DeviceSource src(device, size);
    const DocumentReadStatus status = Parse(src, out);
    if (status != DocumentReadStatus::Ok && src.Failed() && src.Remaining() > 0) {
        return DocumentReadStatus::IoError;
    }
    return status;
}

QByteArray WriteDocument(const MeasurementRecord& record, std::int32_t shownCount,
                         DocumentForm form) {
    if (shownCount == 0) {
        return {};
    }
    MeasurementHeader header = record.header;
    const bool positions = header.IsMotionDetection();
    // Never claim more samples, positions or texts than there are.
    std::size_t n = std::min<std::size_t>(header.sampleCount, record.samples.size());
    if (positions) {
        n = std::min(n, record.samplePositions.size());
    }
    const std::size_t f = std::min<std::size_t>(header.freeFallCount, record.freeFallEvents.size());
    const bool readings =
        form == DocumentForm::WithReadings && n > 0 && record.readings.size() >= n;
    // Capture times only for whole 256-sample captures, one time each.
    const bool captureTimes = form == DocumentForm::WithReadings && header.IsSpectralCapture() &&
                              n > 0 && n % std::size_t{kSamplesPerCapture} == 0 &&
                              record.captureStartsMs.size() == n / std::size_t{kSamplesPerCapture};
    header.sampleCount = static_cast<std::uint32_t>(n);
    header.freeFallCount = static_cast<std::uint16_t>(f);

    ByteWriter w;
    const std::size_t stride = kSampleBytes + (positions ? kPositionBytes : 0);
    w.Reserve(1 + kTagLength + kHeaderBytes + n * stride + 1 + f * 18 +
              (readings ? kReadingsHead + n * kReadingBytes + 4 : 0) +
              (captureTimes ? kCaptureHead + record.captureStartsMs.size() * 8 + 4 : 0));
    AppendString(w, std::string_view(kDocumentTag, kTagLength));
    const auto bytes = header.ToBytes();
    w.Bytes(bytes.data(), kHeaderBytes);
    if (kBulkSamples && !positions) {
        w.Bytes(record.samples.data(), n * kSampleBytes);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const Sample& s = record.samples[i];
            w.F64(s.x);
            w.F64(s.y);
            w.F64(s.z);
            w.F64(s.vectorSum);
            if (positions) {
                w.I32(record.samplePositions[i]);
            }
        }
    }
    w.U8(record.isRealTime);
    for (std::size_t k = 0; k < f; ++k) {
        AppendString(w, record.freeFallEvents[k]);
    }
    if (readings) {
        AppendReadings(w, record.readings.data(), n);
    }
    if (captureTimes) {
        AppendCaptureTimes(w, record.captureStartsMs);
    }
    return w.ToByteArray();
}

QString DescribeReadStatus(DocumentReadStatus status) {
    switch (status) {
    case DocumentReadStatus::Ok:
        return QStringLiteral("was read");
    case DocumentReadStatus::Empty:
        return QStringLiteral("is empty");
    case DocumentReadStatus::InvalidFormat:
        return QStringLiteral("is not a measurement document");
    case DocumentReadStatus::Truncated:
        return QStringLiteral("ends before its data is complete");
    case DocumentReadStatus::IoError:
        return QStringLiteral("could not be read");
    case DocumentReadStatus::TooLarge:
        return QStringLiteral("holds more than %1 samples").arg(kMaxDocumentSamples);
    }
    return {};
}

DocumentReadStatus LoadDocumentFile(const QString& path, CQMDoc& doc, IPrompts& prompts,
                                    QString* error) {
    QFile file;
    QString reason;
    switch (OpenRegularFile(path, file, &reason)) {
    case RegularFileOpen::Ok:
        break;
    case RegularFileOpen::Failed:
        if (error) {
            *error = QStringLiteral("Cannot open %1: %2.").arg(NativePath(path), reason);
        }
        return DocumentReadStatus::IoError;
    case RegularFileOpen::NotRegular:
        if (error) {
            *error = QStringLiteral("The file %1 is not a regular file.").arg(NativePath(path));
        }
        return DocumentReadStatus::IoError;
    }
    DocumentReadStatus status = DocumentReadStatus::IoError;
    try {
        MeasurementRecord record;
        record.header.lastByte = doc.record().header.lastByte;
        status = ReadDocument(file, file.size(), record);
        file.close();
        if (status == DocumentReadStatus::Ok) {
            doc.ReplaceRecord(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        // The record is built aside and replaced only whole: the current one stays.
        if (error) {
            *error = QStringLiteral("The file %1 is too large for the memory available.")
                         .arg(NativePath(path));
        }
        return DocumentReadStatus::TooLarge;
    }
    switch (status) {
    case DocumentReadStatus::Ok:
    case DocumentReadStatus::Empty:
        break;
    case DocumentReadStatus::InvalidFormat:
        prompts.ShowMessage(QStringLiteral("Invalid Format!"));
        break;
    case DocumentReadStatus::Truncated:
    case DocumentReadStatus::IoError:
    case DocumentReadStatus::TooLarge:
        if (error) {
            *error =
                QStringLiteral("The file %1 %2.").arg(NativePath(path), DescribeReadStatus(status));
        }
        break;
    }
    return status;
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    return WriteFileAtomically(path, bytes, error);
}

} // namespace quiver
