// The start of velmora-rebrander: its folder argument, and no abort without a display.
#include "window/window_start.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "platform/program_dir.h"
#include "tests/support/run_program.h"
#include "window/window_screen_fit.h"

TEST(WindowStart, TheArgumentNamesThePackageFolderOrAFileInIt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString();
    // The file has to exist for the third call below: a path to a file gives the folder around it,
    // while a path to nothing is an error.
    std::ofstream(dir + "/variables.dat") << "digest\n";

    // One string serves every call here. The check after the three accepted forms shows that none
    // of them wrote to it.
    std::string error;
    EXPECT_EQ(PackageFolderFromArguments({}, error), ProgramDirectory());
    EXPECT_EQ(PackageFolderFromArguments({dir}, error), dir);
    EXPECT_EQ(PackageFolderFromArguments({dir + "/variables.dat"}, error), dir);
    EXPECT_TRUE(error.empty()) << error;

    // A refused argument gives an empty folder name and a message. Two arguments are refused for
    // their number alone, since dir by itself was accepted above.
    EXPECT_EQ(PackageFolderFromArguments({dir + "/missing"}, error), "");
    EXPECT_EQ(error, "no folder or file \"" + dir + "/missing\"");
    EXPECT_EQ(PackageFolderFromArguments({dir, dir}, error), "");
    EXPECT_EQ(error, "one package folder at most, not 2 arguments");
}

TEST(WindowStart, WithoutADisplayTheProgramSaysSoAndExitsWithOne) {
    // QT_QPA_PLATFORM goes too: a value such as offscreen, inherited from this process, would let
    // Qt start without a display.
    const testsupport::ToolResult result = testsupport::RunTool(
        {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", WINDOW_PROGRAM});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("velmora-rebrander: no display to open the window on (neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set)."),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("velmora --help"), std::string::npos) << result.output;

    const testsupport::ToolResult help = testsupport::RunTool({WINDOW_PROGRAM, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("Usage: velmora-rebrander [DIR | DIR/variables.dat]", 0), 0u) << help.output;
    // Exit code 2 tells a bad argument from the missing display's 1. The Qt option and its value
    // must not count as folders, or the message would be the one about too many arguments.
    const testsupport::ToolResult wrong =
        testsupport::RunTool({WINDOW_PROGRAM, "-platform", "offscreen", "/nonexistent/folder"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.output.find("no folder or file \"/nonexistent/folder\""), std::string::npos)
        << wrong.output;
}

TEST(WindowScreenFit, TheWindowAndItsTitleBarStayInsideTheAvailableArea) {
    const QMargins titleBar(0, 32, 0, 0);
    const QSize wanted(792, 504);
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        // Room enough: the wanted size, centred.
        {QRect(0, 0, 1920, 1080), QRect(564, 304, 792, 504)},
        // 1280x900 at 2x scaling with a 30-pixel panel on top: 640x420 left for the window and its title.
        {QRect(0, 30, 640, 420), QRect(0, 62, 640, 388)},
        // A second screen to the right.
        {QRect(1920, 0, 800, 600), QRect(1924, 64, 792, 504)},
    };
    for (const auto& c : cases) {
        // The fitted rectangle excludes the title bar. In the first case the frame is 504 + 32 =
        // 536 high, so its top is (1080 - 536) / 2 = 272 and the window starts at 272 + 32 = 304.
        const QRect fitted = FittedGeometry(c.available, wanted, titleBar);
        EXPECT_EQ(fitted, c.expected) << c.available.x() << "," << c.available.y() << " "
                                      << c.available.width() << "x" << c.available.height();
        // Adding the margins back gives the whole frame. In the second case it fills the available
        // area exactly, which contains() still accepts.
        EXPECT_TRUE(c.available.contains(fitted.marginsAdded(titleBar)));
    }
}
