#include "graph/PngEncoder.h"

#include <QImageWriter>

#include <zlib.h>

#include <array>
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

    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return false;
    }
    constexpr std::size_t kChunk = 256 * 1024;
    std::vector<unsigned char> compressed(kChunk);
    std::vector<unsigned char> row(1 + 3 * static_cast<std::size_t>(w));
    bool ok = true;
    const auto drain = [&](int flush) {
        do {
            z.next_out = compressed.data();
            z.avail_out = static_cast<uInt>(compressed.size());
            const int status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) {
                return false;
            }
            const std::size_t produced = compressed.size() - z.avail_out;
            if (produced > 0 && !WriteChunk(out, "IDAT", compressed.data(), produced)) {
                return false;
            }
        } while (z.avail_out == 0);
        return true;
    };
    std::vector<unsigned char> above(3 * static_cast<std::size_t>(w), 0);
    for (int y = 0; y < h && ok; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        row[0] = 2; // Up: each byte less the same byte of the row above
        unsigned char* p = row.data() + 1;
        unsigned char* q = above.data();
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            const auto r = static_cast<unsigned char>(qRed(c));
            const auto g = static_cast<unsigned char>(qGreen(c));
            const auto b = static_cast<unsigned char>(qBlue(c));
            *p++ = static_cast<unsigned char>(r - q[0]);
            *p++ = static_cast<unsigned char>(g - q[1]);
            *p++ = static_cast<unsigned char>(b - q[2]);
            q[0] = r;
            q[1] = g;
            q[2] = b;
            q += 3;
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        ok = drain(Z_NO_FLUSH);
    }
    ok = ok && drain(Z_FINISH);
    deflateEnd(&z);
    return ok && WriteChunk(out, "IEND", nullptr, 0);
}

} // namespace quiver
