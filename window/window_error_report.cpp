/*
 * An exception becomes text by being thrown again and sorted by type; the runner passes whatever
 * its handler threw through that step and on to the dialog.
 */
#include "window/window_error_report.h"

#include <new>
#include <stdexcept>

#include "window/window_dialogs.h"

QString UncaughtErrorMessage(std::exception_ptr error) {
    try {
        // error must hold an exception: rethrowing a null pointer is undefined.
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory!");
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        // An empty what() falls through to the general text, as a non-standard exception does.
        if (!message.isEmpty()) return message;
    } catch (...) {
    }
    return QStringLiteral("An unexpected error occurred.");
}

void RunReportingErrors(WindowDialogs& dialogs, QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        const QString message = UncaughtErrorMessage(std::current_exception());
        try {
            dialogs.Error(parent, message);
        } catch (...) {
            // The report itself failed (out of memory, most likely): keep running regardless.
        }
    }
}
