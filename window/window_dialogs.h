// The window's talks with the user: the message box (information, the OK/Cancel warning and the error
// report) and the save dialog. Behind an interface so that tests can answer them.
#pragma once

#include <QString>

class QWidget;

class WindowDialogs {
  public:
    virtual ~WindowDialogs() = default;

    // Information box with one OK button.
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // Warning box with OK and Cancel; true for OK (Cancel and Esc count as Cancel).
    virtual bool WarningOkCancel(QWidget* parent, const QString& text) = 0;
    // The report of an error that no handler caught.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // The save dialog, opened in directory with fileName filled in. Returns the name the user confirmed
    // (without any extension added), or an empty text when the dialog was cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& directory, const QString& fileName) = 0;
};

// The dialogs of the desktop: QMessageBox and QFileDialog.
class QtWindowDialogs final : public WindowDialogs {
  public:
    void Information(QWidget* parent, const QString& text) override;
    bool WarningOkCancel(QWidget* parent, const QString& text) override;
    void Error(QWidget* parent, const QString& text) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& filter,
                         const QString& directory, const QString& fileName) override;
};
