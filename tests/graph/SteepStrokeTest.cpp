// The direct fill of long vertical strokes must give QPainter's pixels: piece
// by piece for every column step and direction, clipped ends included, and for
// whole noisy paints at 1920 x 1080.
#include "graph/SteepStroke.h"
#include "support/GraphTestSupport.h"

#include <gtest/gtest.h>

namespace quiver::test {
namespace {

constexpr QRgb kGreen = qRgb(0, 255, 0);

// The piece drawn by the fill where it takes it and by QPainter where not,
// against QPainter alone; `filled` tells which way it went.
void ExpectSamePixels(QPoint a, QPoint b, QSize size, bool expectFilled) {
    QImage painted(size, QImage::Format_RGB32), filled(size, QImage::Format_RGB32);
    painted.fill(Qt::black);
    filled.fill(Qt::black);
    const QPen pen(QColor(kGreen), 1);
    {
        QPainter p(&painted);
        p.setPen(pen);
        p.drawLine(a, b);
    }
    bool took = false;
    {
        QPainter p(&filled);
        p.setPen(pen);
        took = FillSteepStroke(p, filled, a.x(), a.y(), b.x(), b.y(), kGreen);
        if (!took) {
            p.drawLine(a, b);
        }
    }
    EXPECT_EQ(took, expectFilled) << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
    EXPECT_TRUE(filled == painted) << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
}

TEST(SteepStroke, PiecesEqualQPainterForEveryStepDirectionAndLength) {
    const QSize size(8, 1100);
    // Every length a 1080-row plot can hold, for column steps -1, 0 and +1,
    // drawn downwards and upwards; (2,1)-(3,20) fills column 2 rows 1-19 and
    // column 3 row 20, long pieces of that kind often stay in one column.
    for (int rows = 0; rows <= 1080; ++rows) {
        for (int step : {-1, 0, 1}) {
            const QPoint top(3, 5), bottom(3 + step, 5 + rows);
            const bool filled = step == 0 || rows >= 2;
            ExpectSamePixels(top, bottom, size, filled);
            ExpectSamePixels(bottom, top, size, filled);
        }
    }
    // Pieces that leave the image, or step more than one column, stay with QPainter.
    const struct {
        QPoint a, b;
    } others[] = {
        {{3, -4}, {4, 30}}, {{3, 30}, {2, 1200}}, {{0, 10}, {-1, 40}}, {{7, 10}, {8, 40}},
        {{3, 10}, {5, 40}}, {{3, 10}, {4, 11}},   {{3, 10}, {2, 10}},
    };
    for (const auto& o : others) {
        ExpectSamePixels(o.a, o.b, size, false);
    }
}

TEST(SteepStroke, PainterStatesItCannotMatchAreLeftToQPainter) {
    QImage image(16, 64, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setPen(QPen(QColor(kGreen), 1));
    EXPECT_FALSE(FillSteepStroke(p, image, 3, 1, 3, 40, qRgb(255, 0, 0))) << "another colour";
    p.setClipRect(0, 0, 8, 8);
    EXPECT_FALSE(FillSteepStroke(p, image, 3, 1, 3, 40, kGreen)) << "clipping";
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing);
    EXPECT_FALSE(FillSteepStroke(p, image, 3, 1, 3, 40, kGreen)) << "antialiasing";
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(kGreen), 2));
    EXPECT_FALSE(FillSteepStroke(p, image, 3, 1, 3, 40, kGreen)) << "wide pen";
}

// The spans of pieces cut by the top or bottom of the image, written, against
// QPainter: every column step and direction, ends from just outside to far
// beyond, the bottom row of a cut top-left to bottom-right piece both ways.
TEST(SteepStroke, CutPiecesGiveQPainterPixelsInsideTheImage) {
    const QSize size(8, 48);
    const QPen pen(QColor(kGreen), 1);
    QImage painted(size, QImage::Format_RGB32), filled(size, QImage::Format_RGB32);
    int lastRight = 0, lastLeft = 0;
    auto check = [&](QPoint a, QPoint b) {
        painted.fill(Qt::black);
        filled.fill(Qt::black);
        {
            QPainter p(&painted);
            p.setPen(pen);
            p.drawLine(a, b);
        }
        StrokeSpan spans[2];
        int count = 0;
        const bool taken = SteepStrokeSpans(a.x(), a.y(), b.x(), b.y(), size, spans, count);
        // Pieces of one row with a step stay with QPainter, as inside the image.
        ASSERT_EQ(taken, a.x() == b.x() || std::abs(b.y() - a.y()) >= 2)
            << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
        if (!taken) {
            return;
        }
        for (int k = 0; k < count; ++k) {
            for (int y = spans[k].top; y <= spans[k].bottom; ++y) {
                filled.setPixel(spans[k].x, y, kGreen);
            }
        }
        EXPECT_TRUE(filled == painted) << a.x() << "," << a.y() << " to " << b.x() << "," << b.y();
        if (a.x() == 3 && b.x() == 4 && a.y() < 0 && b.y() >= 0 && b.y() < size.height()) {
            (painted.pixel(4, b.y()) == kGreen ? lastRight : lastLeft)++;
        }
    };
    for (int step : {-1, 0, 1}) {
        for (int top = -2600; top < 0; top += top < -300 ? 37 : 1) {
            for (int bottom : {0, 1, 2, 7, 23, 46, 47, 48, 49, 300, 5000}) {
                check({3, top}, {3 + step, bottom});
                check({3 + step, bottom}, {3, top});
            }
        }
        for (int top : {0, 5, 30, 46}) {
            for (int bottom : {48, 49, 60, 800, 65000}) {
                check({3, top}, {3 + step, bottom});
            }
        }
    }
    EXPECT_GT(lastRight, 0);
    EXPECT_GT(lastLeft, 0);
    // Missing the image: nothing to write; too far, or more than a column: QPainter's.
    StrokeSpan spans[2];
    int count = 1;
    EXPECT_TRUE(SteepStrokeSpans(3, -40, 4, -2, size, spans, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(SteepStrokeSpans(3, -70000, 4, 10, size, spans, count));
    EXPECT_FALSE(SteepStrokeSpans(3, -10, 5, 10, size, spans, count));
}

// A batch writes the union of the spans it gathered, apart or overlapping,
// and nothing else.
TEST(SteepStroke, BatchWritesTheUnionOfItsSpans) {
    QImage batched(40, 64, QImage::Format_RGB32), direct(40, 64, QImage::Format_RGB32);
    batched.fill(Qt::black);
    direct.fill(Qt::black);
    const StrokeSpan spans[] = {{0, 3, 9},    {0, 10, 12},  {0, 30, 30}, {0, 31, 60}, {1, 5, 5},
                                {1, 0, 63},   {17, 20, 22}, {17, 2, 4},  {17, 8, 8},  {17, 1, 40},
                                {39, 63, 63}, {39, 0, 0},   {38, 7, 50}, {16, 9, 9}};
    CStrokeBatch batch;
    batch.Begin(&batched, kGreen);
    for (const StrokeSpan& s : spans) {
        batch.Add(s);
        for (int y = s.top; y <= s.bottom; ++y) {
            direct.setPixel(s.x, y, kGreen);
        }
    }
    batch.End();
    EXPECT_TRUE(batched == direct);
}

struct NullHost : IGraphHost {
    void Invalidate(const QRect&, bool) override {}
    void StartTimer(GraphTimer) override {}
    void StopTimer(GraphTimer) override {}
};

// Full view, a zoom over the middle half and a line scroll of a noisy record,
// with the fill and with QPainter alone.
std::vector<QImage> NoisyPaints(const CQMDoc& doc) {
    DisplayState display = doc.display();
    CGraphModel model(doc.record(), display);
    NullHost host;
    model.SetHost(&host);
    const QSize size(1920, 1080);
    std::vector<QImage> shots;
    PaintModel(model, size);
    model.ResetZoom();
    shots.push_back(PaintModel(model, size));
    const PlotRect r = model.state().plot();
    const int w = r.right - r.left, h = r.bottom - r.top;
    model.MousePress(r.left + w / 4, r.top + h / 4);
    model.MouseMove(r.left + w / 2, r.top + h / 2);
    model.MouseMove(r.left + 3 * w / 4, r.top + 3 * h / 4);
    model.MouseRelease(r.left + 3 * w / 4, r.top + 3 * h / 4);
    shots.push_back(PaintModel(model, size));
    model.HScroll(ScrollAction::LineRight, 0, r.left + w / 2);
    shots.push_back(PaintModel(model, size));
    return shots;
}

TEST(SteepStroke, NoisyPaintsEqualQPainterOnes) {
    CQMDoc doc;
    doc.ReplaceRecord(MakeRecord(300000, Noisy));
    ASSERT_TRUE(SteepStrokeFill());
    const std::vector<QImage> filled = NoisyPaints(doc);
    SetSteepStrokeFill(false);
    const std::vector<QImage> painted = NoisyPaints(doc);
    SetSteepStrokeFill(true);
    ASSERT_EQ(filled.size(), painted.size());
    for (std::size_t k = 0; k < filled.size(); ++k) {
        EXPECT_TRUE(filled[k] == painted[k]) << "paint " << k;
    }
}

} // namespace
} // namespace quiver::test
