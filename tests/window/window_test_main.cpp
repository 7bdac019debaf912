// The window tests run on Qt's offscreen platform: no display needed, also as root in CI.
#include <gtest/gtest.h>

#include <QString>

#include "window/window_application.h"

int main(int argc, char** argv) {
    // A test may pick the offscreen platform's screens (offscreen:configfile=...); any other platform is not
    // for tests.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    VelmoraApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
