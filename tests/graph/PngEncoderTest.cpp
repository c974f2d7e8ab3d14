// The graph's PNG writer: its files read back as the very pixels written.
#include "graph/PngEncoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <random>

namespace quiver {
namespace {

QImage ReadBack(const QByteArray& bytes) {
    QImage read;
    EXPECT_TRUE(read.loadFromData(bytes, "PNG"));
    return read.convertToFormat(QImage::Format_RGB32);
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
    }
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
