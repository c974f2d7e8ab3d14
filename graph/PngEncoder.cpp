#include "graph/PngEncoder.h"

#include "base/ParallelPieces.h"

#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quiver {

namespace {

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// One chunk: length, type, data, CRC-32 of type and data.
bool WriteChunk(QIODevice& out, const char* type, const unsigned char* data, std::size_t n) {
    std::vector<unsigned char> head;
    PutU32(head, static_cast<std::uint32_t>(n));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
    if (n > 0) {
        crc = crc32(crc, data, static_cast<uInt>(n));
    }
    std::vector<unsigned char> tail;
    PutU32(tail, static_cast<std::uint32_t>(crc));
    const auto put = [&out](const unsigned char* p, std::size_t k) {
        return k == 0 || out.write(reinterpret_cast<const char*>(p), static_cast<qint64>(k)) ==
                             static_cast<qint64>(k);
    };
    return put(head.data(), head.size()) && put(data, n) && put(tail.data(), tail.size());
}

// The rows of a piece, compressed on their own. Rows are cut by the image's
// height alone, so the file is the same whatever the number of threads.
constexpr int kPieceRows = 64;
// Pieces encoded before their bytes are written, which bounds the memory held.
constexpr std::size_t kBatch = 16;

// Rows [y0, y1) with their filter byte, each byte less the same byte of the
// row above ("Up"; zero above the first row).
void FilterRows(const QImage& image, int y0, int y1, unsigned char* out) {
    const int w = image.width();
    for (int y = y0; y < y1; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* up =
            y > 0 ? reinterpret_cast<const QRgb*>(image.constScanLine(y - 1)) : nullptr;
        *out++ = 2;
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            const QRgb a = up != nullptr ? up[x] : 0;
            *out++ = static_cast<unsigned char>(qRed(c) - qRed(a));
            *out++ = static_cast<unsigned char>(qGreen(c) - qGreen(a));
            *out++ = static_cast<unsigned char>(qBlue(c) - qBlue(a));
        }
    }
}

struct Piece {
    std::vector<unsigned char> bytes; // raw deflate, ends byte-aligned
    uLong adler = 0;                  // of the piece's filtered rows
    std::size_t length = 0;           // their bytes
    bool ok = false;
};

// A compressor and its buffers, kept by each thread that compresses pieces:
// a stream made once and reset for each piece (the same as a new one) and
// buffers that keep their memory, so that each piece costs its work alone.
struct Compressor {
    z_stream z{};
    int level = 0;
    bool ready = false;
    std::vector<unsigned char> rows;
    std::vector<unsigned char> out;

    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() {
        if (ready) {
            deflateEnd(&z);
        }
    }
    bool Start(int wanted) {
        if (ready && level == wanted) {
            return deflateReset(&z) == Z_OK;
        }
        if (ready) {
            deflateEnd(&z);
        }
        z = z_stream{};
        level = wanted;
        ready = deflateInit2(&z, wanted, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return ready;
    }
};

// Rows [y0, y1) as raw deflate blocks: the last piece ends the stream, the
// others end with a flush to a byte boundary, so the pieces concatenate into
// one stream. Each piece starts without history (a dictionary of the rows
// before it saved under 1 % of the file and cost more time than it saved).
void Compress(const QImage& image, int y0, int y1, bool last, int level, Piece& piece) {
    thread_local Compressor c;
    const std::size_t rowBytes = 1 + 3 * static_cast<std::size_t>(image.width());
    c.rows.resize(static_cast<std::size_t>(y1 - y0) * rowBytes);
    FilterRows(image, y0, y1, c.rows.data());
    piece.length = c.rows.size();
    piece.adler = adler32(adler32(0L, Z_NULL, 0), c.rows.data(), static_cast<uInt>(c.rows.size()));
    if (!c.Start(level)) {
        return;
    }
    z_stream& z = c.z;
    z.next_in = c.rows.data();
    z.avail_in = static_cast<uInt>(c.rows.size());
    c.out.resize(std::max<std::size_t>(c.out.size(), deflateBound(&z, z.avail_in) + 16));
    std::size_t produced = 0;
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        if (produced == c.out.size()) {
            c.out.resize(2 * c.out.size());
        }
        z.next_out = c.out.data() + produced;
        z.avail_out = static_cast<uInt>(c.out.size() - produced);
        const int status = deflate(&z, flush);
        produced = c.out.size() - z.avail_out;
        if (status == Z_STREAM_ERROR) {
            return;
        }
        if (last ? status == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) {
            break;
        }
    }
    piece.bytes.assign(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(produced));
    piece.ok = true;
}

// The zlib header for `level`: deflate with a 32 KiB window, no dictionary,
// the level's class as zlib itself writes it.
std::vector<unsigned char> ZlibHeader(int level) {
    const int flevel = level == Z_DEFAULT_COMPRESSION ? 2
                       : level < 2                    ? 0
                       : level < 6                    ? 1
                       : level == 6                   ? 2
                                                      : 3;
    int header = (0x78 << 8) | (flevel << 6);
    header += 31 - header % 31;
    return {static_cast<unsigned char>(header >> 8), static_cast<unsigned char>(header)};
}

} // namespace

bool WritePng(QIODevice& out, const QImage& image, int level) {
    if (image.isNull()) {
        return false;
    }
    if (image.format() != QImage::Format_RGB32) {
        return QImageWriter(&out, "PNG").write(image);
    }
    const int w = image.width();
    const int h = image.height();
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (out.write(reinterpret_cast<const char*>(kSignature), 8) != 8) {
        return false;
    }
    std::vector<unsigned char> header;
    PutU32(header, static_cast<std::uint32_t>(w));
    PutU32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive, no interlace
    if (!WriteChunk(out, "IHDR", header.data(), header.size())) {
        return false;
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        std::vector<unsigned char> phys;
        PutU32(phys, static_cast<std::uint32_t>(image.dotsPerMeterX()));
        PutU32(phys, static_cast<std::uint32_t>(image.dotsPerMeterY()));
        phys.push_back(1); // per metre
        if (!WriteChunk(out, "pHYs", phys.data(), phys.size())) {
            return false;
        }
    }

    // One IDAT chunk per piece: the zlib header before the first, the Adler-32
    // of all filtered rows after the last.
    const std::size_t pieces = static_cast<std::size_t>((h + kPieceRows - 1) / kPieceRows);
    uLong adler = adler32(0L, Z_NULL, 0);
    std::vector<Piece> batch;
    for (std::size_t first = 0; first < pieces; first += kBatch) {
        const std::size_t n = std::min(kBatch, pieces - first);
        batch.assign(n, Piece{});
        RunPieces(n, [&](std::size_t k) {
            const int y0 = static_cast<int>(first + k) * kPieceRows;
            Compress(image, y0, std::min(h, y0 + kPieceRows), first + k + 1 == pieces, level,
                     batch[k]);
        });
        for (std::size_t k = 0; k < n; ++k) {
            Piece& piece = batch[k];
            if (!piece.ok) {
                return false;
            }
            adler = adler32_combine(adler, piece.adler, static_cast<z_off_t>(piece.length));
            if (first + k == 0) {
                const std::vector<unsigned char> zlib = ZlibHeader(level);
                piece.bytes.insert(piece.bytes.begin(), zlib.begin(), zlib.end());
            }
            if (first + k + 1 == pieces) {
                PutU32(piece.bytes, static_cast<std::uint32_t>(adler));
            }
            if (!WriteChunk(out, "IDAT", piece.bytes.data(), piece.bytes.size())) {
                return false;
            }
        }
    }
    return WriteChunk(out, "IEND", nullptr, 0);
}

} // namespace quiver
