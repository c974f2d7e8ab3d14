#include "ui/common/ImageToolBar.h"
#include "graph/GraphImages.h"

#include <QAction>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(ImageToolBar, ImageCountIgnoresTheRemainder) {
    std::vector<QPixmap> list;
    ASSERT_TRUE(CImageToolBar::BuildImageList(GraphToolbarNormalImage(), 99, list));
    EXPECT_EQ(list.size(), 6u); // 597 / 99
    ASSERT_TRUE(CImageToolBar::BuildImageList(GraphToolbarHotImage(), 99, list));
    EXPECT_EQ(list.size(), 3u); // 395 / 99
    EXPECT_EQ(list[0].size(), QSize(99, 28));
    EXPECT_FALSE(CImageToolBar::BuildImageList(QImage(), 99, list));
    EXPECT_FALSE(CImageToolBar::BuildImageList(QImage(50, 28, QImage::Format_RGB32), 99, list));
}

TEST(ImageToolBar, BottomLeftPixelIsTheTransparentColour) {
    QImage row(20, 4, QImage::Format_RGB32);
    row.fill(qRgb(10, 20, 30));
    row.setPixel(0, 3, qRgb(1, 2, 3)); // bottom-left
    row.setPixel(5, 1, qRgb(1, 2, 3));
    row.setPixel(15, 0, qRgb(1, 2, 3));
    std::vector<QPixmap> list;
    ASSERT_TRUE(CImageToolBar::BuildImageList(row, 10, list));
    ASSERT_EQ(list.size(), 2u);
    const QImage a = list[0].toImage();
    EXPECT_EQ(qAlpha(a.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(a.pixel(5, 1)), 0);
    EXPECT_EQ(a.pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(qAlpha(list[1].toImage().pixel(5, 0)), 0);
}

TEST(ImageToolBar, ButtonsTakeTheirImagesInOrderAndAFailedListStops) {
    CImageToolBar bar;
    QAction a, b, c, d;
    bar.AddImageButton(&a);
    bar.addSeparator();
    bar.AddImageButton(&b);
    bar.AddImageButton(&c);
    bar.AddImageButton(&d);
    EXPECT_TRUE(bar.SetTrueColorImages(99, GraphToolbarNormalImage(), GraphToolbarHotImage(),
                                       GraphToolbarNormalImage()));
    EXPECT_FALSE(a.icon().isNull());
    // Only the first three buttons have a hot image.
    EXPECT_EQ(bar.hotImages().size(), 3u);
    EXPECT_FALSE(bar.SetTrueColorImages(99, GraphToolbarNormalImage(),
                                        QImage(10, 28, QImage::Format_RGB32), QImage()));
}

} // namespace
} // namespace quiver
