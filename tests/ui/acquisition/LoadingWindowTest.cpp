// The loading window: where it is placed and its one progress bar.
#include "ui/acquisition/LoadingWindow.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace quiver {
namespace {

TEST(LoadingWindow, DownloadPlacesItCentredOnTheViewFourHeightsBelowItsTop) {
    EXPECT_EQ(LoadingWindowDownloadPosition(QRect(100, 50, 800, 600), QSize(200, 30)),
              QPoint(400, 170));
    EXPECT_EQ(LoadingWindowDownloadPosition(QRect(0, 0, 201, 100), QSize(200, 10)), QPoint(0, 40));
    EXPECT_EQ(CenteredPosition(QRect(100, 50, 800, 600), QSize(200, 30)), QPoint(400, 335));
}

TEST(LoadingWindow, TitledLoadingWithOneBarFillingIt) {
    QWidget owner;
    owner.resize(640, 480);
    LoadingWindowSlot slot(&owner);
    EXPECT_FALSE(slot.Exists());
    CLoadingWindow* window = slot.Ensure();
    EXPECT_EQ(slot.Ensure(), window);
    EXPECT_EQ(window->windowTitle(), "Loading...");
    window->SetRange(0, 20);
    window->ShowNow();
    window->SetPosition(7);
    EXPECT_EQ(window->Position(), 7);
    EXPECT_EQ(window->bar()->geometry(), window->rect());
    EXPECT_TRUE(window->bar()->isVisible());
    slot.Destroy();
    EXPECT_FALSE(slot.Exists());
}

TEST(LoadingWindow, SlotForgetsAWindowItsOwnerDeleted) {
    auto* owner = new QWidget;
    LoadingWindowSlot slot(owner);
    slot.Ensure();
    delete owner;
    EXPECT_FALSE(slot.Exists());
    slot.Destroy();
}

} // namespace
} // namespace quiver
