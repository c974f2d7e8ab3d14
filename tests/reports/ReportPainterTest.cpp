// Putting report pages on a device: the font cell heights, texts placed by the
// top of their cell, the graph's picture on the page, and failures of the
// printing system reported as failures.
#include "reports/ReportPainter.h"
#include "reports/GraphPagePainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quiver {
namespace {

class SolidGraph : public IGraphPagePainter {
public:
    explicit SolidGraph(QSize size) : size_(size) {}
    QImage RenderGraphImage() override {
        ++calls;
        QImage image(size_, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }
    int calls = 0;

private:
    QSize size_;
};

QImage WhitePage(PageMetrics m) {
    QImage image(m.width, m.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// First and last rows holding a pixel darker than mid-grey; -1 when none.
std::pair<int, int> InkRows(const QImage& image) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

TEST(ReportFont, CellHeightIsTheRequestedHeight) {
    for (int cell : {12, 40, 175, 350}) {
        const QFont font = ReportFont(cell);
        EXPECT_EQ(font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(font.weight(), QFont::Weight(200));
        const QFontMetrics metrics(font);
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), cell, 2) << "cell height " << cell;
        EXPECT_LT(font.pixelSize(), cell) << "the em is smaller than the cell";
    }
}

TEST(ReportPainter, TextIsPlacedByTheTopOfItsCell) {
    const PageMetrics m{400, 200};
    PageDescription page;
    page.metrics = m;
    page.texts.push_back({10, 50, 60, "Test Report", false});
    QImage image = WhitePage(m);
    QPainter painter(&image);
    ReportPainter(nullptr).PaintPage(painter, page);
    painter.end();

    const auto [top, bottom] = InkRows(image);
    ASSERT_GE(top, 0) << "nothing was drawn";
    // Capitals start a little below the cell's top and end above its bottom.
    EXPECT_GE(top, 50);
    EXPECT_LT(top, 50 + 20);
    EXPECT_LE(bottom, 50 + 60);
}

TEST(ReportPainter, WhiteBandHidesTheGraphPictureOnListPages) {
    const PageMetrics m{300, 700}; // band of 140 pixels, picture of 400
    PageDescription page;
    page.metrics = m;
    page.graph = GraphPlacement::CornerClipped;
    page.graphClip = {0, 0, 300, 140};
    page.hasWhiteBand = true;
    page.whiteBand = page.graphClip;
    SolidGraph graph(QSize(250, 400));
    QImage image = WhitePage(m);
    QPainter painter(&image);
    ReportPainter(&graph).PaintPage(painter, page);
    painter.end();
    for (int y = 0; y < m.height; y += 10) {
        ASSERT_EQ(image.pixelColor(100, y), QColor(Qt::white)) << "y " << y;
    }
}

TEST(ReportPainter, GraphPagePictureIsStretchedToThePageAndRenderedOncePerJob) {
    const PageMetrics m{300, 500};
    PageDescription page;
    page.metrics = m;
    page.graph = GraphPlacement::Stretched;
    SolidGraph graph(QSize(64, 40));
    ReportPainter painter(&graph);
    for (int i = 0; i < 2; ++i) {
        QImage image = WhitePage(m);
        QPainter p(&image);
        painter.PaintPage(p, page);
        p.end();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(299, 499), QColor(Qt::red));
    }
    EXPECT_EQ(graph.calls, 1);
}

TEST(ReportPainter, FailureToStartThePrintJobIsReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPdfWriter writer(dir.filePath("missing-folder/report.pdf"));
    DisplayState state;
    const ReportSource source{.kind = PrintKind::Graph, .state = &state, .dateText = "24/12/26"};
    QString error;
    EXPECT_FALSE(ReportPainter(nullptr).PrintPages(writer, source, 1, 1, &error));
    EXPECT_EQ(error, QString::fromLatin1(kPrintStartFailed));
}

} // namespace
} // namespace quiver
