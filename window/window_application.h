// The application object of the window. Every event goes through notify(), which reports an error that
// escaped its handler instead of letting it end the program.
#pragma once

#include <QApplication>

class WindowDialogs;

class VelmoraApplication final : public QApplication {
    Q_OBJECT
  public:
    VelmoraApplication(int& argc, char** argv);

    // Where errors are reported; without one they go to stderr. The dialogs must outlive their use here.
    void SetErrorDialogs(WindowDialogs* dialogs) { errorDialogs_ = dialogs; }

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    WindowDialogs* errorDialogs_ = nullptr;
};
