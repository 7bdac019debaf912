// The application-wide error report: an error that escapes an event handler is shown, and the program
// goes on.
#include "window/window_error_report.h"

#include <QCoreApplication>
#include <QEvent>
#include <stdexcept>

#include "tests/window/window_test_support.h"
#include "window/window_application.h"

namespace {

// Checks which message the dialogs get when code run by the window throws. ThrowingObject raises a
// standard exception for one event type and a bare number for the next; the application object is
// expected to catch both, while RunReportingErrors does the same for a single callable.
class ThrowingObject final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("Cannot delete PDF instance!");
        if (event->type() == QEvent::User + 1) throw 42;
        return QObject::event(event);
    }
};

TEST(WindowErrorReport, ErrorsEscapingEventHandlersAreShownAndTheProgramGoesOn) {
    auto* application = qobject_cast<VelmoraApplication*>(qApp);
    ASSERT_NE(application, nullptr);
    AnsweringDialogs dialogs;
    application->SetErrorDialogs(&dialogs);
    ThrowingObject target;

    QEvent sent(QEvent::User);
    // A swallowed exception makes sendEvent return false, as if the event was not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent));
    QCoreApplication::postEvent(&target, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::processEvents();
    // The dialogs object is local, so the application must let go of it before the test ends.
    application->SetErrorDialogs(nullptr);

    EXPECT_EQ(dialogs.Errors, (QStringList{QStringLiteral("Cannot delete PDF instance!"),
                                           QStringLiteral("An unexpected error occurred.")}));
}

TEST(WindowErrorReport, HandlerErrorsAreReportedWithTheirMessage) {
    AnsweringDialogs dialogs;
    RunReportingErrors(dialogs, nullptr, [] { throw std::bad_alloc(); });
    RunReportingErrors(dialogs, nullptr,
                       [] { throw std::runtime_error("'x' is not a valid integer value"); });
    RunReportingErrors(dialogs, nullptr, [] {});
    // The bad_alloc gets fixed wording, the other error keeps its own, and the handler that does
    // not throw adds no entry.
    EXPECT_EQ(dialogs.Errors, (QStringList{QStringLiteral("Out of memory!"),
                                           QStringLiteral("'x' is not a valid integer value")}));
}

}  // namespace
