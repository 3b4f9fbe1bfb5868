// A fixed-size window asked into the maximized or full-screen state, as Qt's
// own title bar on Wayland asks for it, is taken back to normal at once and
// keeps its size.

#include "front/window/normal_state_keeper.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include "window/qt_test_support.h"

namespace zarvik {
namespace {

class NormalStateKeeperTest : public ::testing::TestWithParam<Qt::WindowState> {};

TEST_P(NormalStateKeeperTest, TakesTheWindowBackToNormalAtItsSize) {
    QWidget window;
    window.setFixedSize(91, 35);
    NormalStateKeeper keeper(window);
    window.show();
    ASSERT_TRUE(
        testing::wait_for([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));

    window.windowHandle()->setWindowStates(GetParam());
    EXPECT_EQ(window.windowHandle()->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowNoState);
    testing::wait_for([] { return false; }, 200);
    EXPECT_FALSE(window.isMaximized());
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(window.size(), QSize(91, 35));
}

INSTANTIATE_TEST_SUITE_P(States, NormalStateKeeperTest, ::testing::Values(Qt::WindowMaximized, Qt::WindowFullScreen));

}  // namespace
}  // namespace zarvik
