// The graph's PNG writer: its files read back as the very pixels written.
#include "graph/PngEncoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <sched.h>
#include <zlib.h>

namespace quiver {
namespace {

QImage ReadBack(const QByteArray& bytes) {
    QImage read;
    EXPECT_TRUE(read.loadFromData(bytes, "PNG"));
    return read.convertToFormat(QImage::Format_RGB32);
}

// Whether the IDAT chunks hold one complete zlib stream of `raw` bytes whose
// checksum holds: a reader may stop at the last row without checking it.
bool IdatIsOneStream(const QByteArray& png, std::size_t raw) {
    std::vector<unsigned char> stream;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData() + at);
        const std::size_t n = (std::size_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (png.mid(at + 4, 4) == "IDAT") {
            stream.insert(stream.end(), p + 8, p + 8 + n);
        }
        at += static_cast<qsizetype>(n) + 12;
    }
    std::vector<unsigned char> out(raw + 1);
    uLongf length = static_cast<uLongf>(out.size());
    return uncompress(out.data(), &length, stream.data(), static_cast<uLong>(stream.size())) ==
               Z_OK &&
           length == raw;
}

TEST(PngEncoder, ReadsBackAsThePixelsWritten) {
    std::mt19937 rng(3);
    struct Case {
        const char* what;
        QSize size;
        bool noise;
    } cases[] = {
        {"one pixel", {1, 1}, true},
        {"odd sides", {3, 5}, true},
        {"noise over several deflate chunks", {700, 500}, true},
        {"flat, as the graph's areas are", {1280, 960}, false},
        {"the last row of a band", {5, 64}, true},
        {"one row past a band", {5, 65}, true},
        {"more bands than are encoded at once", {37, 64 * 16 + 65}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage image(c.size, QImage::Format_RGB32);
        image.fill(qRgb(239, 239, 239));
        if (c.noise) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    image.setPixel(x, y, qRgb(rng() & 255, rng() & 255, rng() & 255));
                }
            }
        } else {
            for (int y = 100; y < 800; ++y) {
                image.setPixel(640, y, qRgb(255, 0, 0));
            }
        }
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        QByteArray bytes;
        QBuffer out(&bytes);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(WritePng(out, image));
        const QImage read = ReadBack(bytes);
        ASSERT_EQ(read.size(), image.size());
        EXPECT_EQ(read, image);
        EXPECT_EQ(read.dotsPerMeterX(), 3780);
        EXPECT_TRUE(IdatIsOneStream(bytes, static_cast<std::size_t>(image.height()) *
                                               (1 + 3 * static_cast<std::size_t>(image.width()))));
    }
}

// The bands are compressed on the usable processors; the file does not
// depend on how many there are.
TEST(PngEncoder, TheSameBytesOnOneProcessorAsOnAll) {
    QImage image(300, 64 * 5 + 7, QImage::Format_RGB32);
    std::mt19937 rng(5);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, (rng() & 7) == 0 ? qRgb(rng() & 255, 0, 255) : qRgb(0, 0, 0));
        }
    }
    const auto encode = [&image] {
        QByteArray bytes;
        QBuffer out(&bytes);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(WritePng(out, image));
        return bytes;
    };
    const QByteArray all = encode();
    cpu_set_t mine;
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const QByteArray single = encode();
    ASSERT_EQ(sched_setaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(single, all);
}

// What it does not encode itself goes to QImageWriter; nothing to write and a
// device that refuses are failures.
TEST(PngEncoder, OtherFormatsNullImagesAndFailedWrites) {
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 128));
    QByteArray bytes;
    QBuffer out(&bytes);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(WritePng(out, alpha));
    QImage read;
    ASSERT_TRUE(read.loadFromData(bytes, "PNG"));
    EXPECT_EQ(read.pixel(1, 1), alpha.pixel(1, 1));

    EXPECT_FALSE(WritePng(out, QImage()));
    QBuffer closed;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    EXPECT_FALSE(WritePng(closed, image)) << "a device not open for writing";
}

} // namespace
} // namespace quiver
