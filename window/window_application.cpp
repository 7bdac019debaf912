/*
 * Delivers events inside a try block, so that an exception leaving a handler becomes a message and
 * the event loop carries on.
 */
#include "window/window_application.h"

#include <cstdio>

#include "window/window_dialogs.h"
#include "window/window_error_report.h"

VelmoraApplication::VelmoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VelmoraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString message = UncaughtErrorMessage(std::current_exception());
        // Until SetErrorDialogs has been called there is no dialog to use, so the message goes to
        // stderr.
        if (errorDialogs_ != nullptr) {
            RunReportingErrors(*errorDialogs_, activeWindow(),
                               [&] { errorDialogs_->Error(activeWindow(), message); });
        } else {
            std::fprintf(stderr, "velmora-rebrander: %s\n", message.toLocal8Bit().constData());
        }
        return false;
    }
}
