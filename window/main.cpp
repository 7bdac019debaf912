// The window program: one window on a package folder (its argument, or the program's own folder).
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "window/FMain.h"
#include "window/window_application.h"
#include "window/window_dialogs.h"
#include "window/window_error_report.h"
#include "window/window_screenshot.h"
#include "window/window_start.h"
#include "window/window_viewer.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(WindowUsage(), stdout);
            return 0;
        }
    }
    ExitClearlyWithoutDisplay();
    VelmoraApplication application(argc, argv);
    WindowStarted();
    QtWindowDialogs dialogs;
    application.SetErrorDialogs(&dialogs);
    DesktopDocumentViewer viewer;
    try {
        std::vector<std::string> args;
        const QStringList arguments = QApplication::arguments();  // without Qt's own options
        for (qsizetype i = 1; i < arguments.size(); ++i)
            args.push_back(arguments[i].toLocal8Bit().toStdString());
        std::string error;
        const std::string folder = PackageFolderFromArguments(args, error);
        if (folder.empty()) {
            std::fprintf(stderr, "velmora-rebrander: %s\n%s", error.c_str(), WindowUsage());
            return 2;
        }
        TfrmMain frmMain(dialogs, viewer, folder);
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
