// The window tests run on Qt's offscreen platform: no display needed, also as root in CI.
#include <gtest/gtest.h>

#include "window/window_application.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    VelmoraApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
