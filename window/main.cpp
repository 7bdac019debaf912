// The window program: one window on the package in the program directory. It takes no arguments.
#include <cstdio>
#include <exception>

#include "window/FMain.h"
#include "window/window_application.h"
#include "window/window_dialogs.h"
#include "window/window_error_report.h"
#include "window/window_screenshot.h"
#include "window/window_viewer.h"

int main(int argc, char** argv) {
    VelmoraApplication application(argc, argv);
    QtWindowDialogs dialogs;
    application.SetErrorDialogs(&dialogs);
    DesktopDocumentViewer viewer;
    try {
        TfrmMain frmMain(dialogs, viewer);
        frmMain.show();
        if (const QString target = ScreenshotTarget(); !target.isEmpty())
            return SaveScreenshot(frmMain, target);
        return application.exec();
    } catch (...) {
        // Only the start can get here (the program folder unknown, say): say why instead of aborting.
        const QString message = UncaughtErrorMessage(std::current_exception());
        std::fprintf(stderr, "velmora-rebrander: %s\n", message.toLocal8Bit().constData());
        dialogs.Error(nullptr, message);
        return 1;
    }
}
