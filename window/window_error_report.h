// The application-wide report of errors that no handler caught: the message in an error box, and the
// program goes on. Nothing here ever ends the process.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;
class WindowDialogs;

// The text shown for an error: its message, or a general text where it carries none.
QString UncaughtErrorMessage(std::exception_ptr error);

// Runs handler. An error it raises is shown with dialogs.Error and goes no further, so that no exception
// ever unwinds through Qt's own code.
void RunReportingErrors(WindowDialogs& dialogs, QWidget* parent, const std::function<void()>& handler);
