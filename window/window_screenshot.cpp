/*
 * Optionally fills the window by pressing its own load button, then renders the widget to a PNG
 * and turns the outcome into an exit status.
 */
#include "window/window_screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>

#include "window/FMain.h"
#include "window/window_list_view.h"

QString ScreenshotTarget() {
    return qEnvironmentVariable("VELMORA_SCREENSHOT");
}

int SaveScreenshot(TfrmMain& window, const QString& target) {
    if (qEnvironmentVariable("VELMORA_SCREENSHOT_LOADED") == QStringLiteral("1")) {
        if (auto* load = window.findChild<QPushButton*>(QStringLiteral("btnOpenPDF"))) load->click();
        // Comes after the load because SetCustomValue does nothing while row 0 does not exist.
        if (auto* unique = window.findChild<VariableListView*>(QStringLiteral("lvwLinks2")))
            unique->SetCustomValue(0, QStringLiteral("Jane Example"));
    }
    // Lets pending layout and paint events finish before the grab.
    QCoreApplication::processEvents();
    if (!window.grab().save(target, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", target.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
