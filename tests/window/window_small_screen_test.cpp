// The window on a small screen (small_screen.json: 640x450, as 1280x900 at 2x scaling): it opens inside the
// area windows may use, title bar included.
#include <QScreen>

#include "tests/window/window_test_support.h"

TEST_F(WindowTest, TheWindowFitsTheAvailableAreaOfASmallScreen) {
    CreateWindow();
    const QRect available = window->screen()->availableGeometry();
    ASSERT_LT(available.width(), TfrmMain::kClientWidth) << "the screen of small_screen.json";
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " on " << available.width() << "x" << available.height();
    EXPECT_GE(frame.top(), available.top()) << "the title bar is reachable";
}
