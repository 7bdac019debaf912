// What the window tests share: dialogs and a viewer that the tests answer and that record what was asked,
// a package folder of its own per test (the demo package or a variables file written by the test), and
// the window on it with its controls found by name.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "window/FMain.h"
#include "window/window_dialogs.h"
#include "window/window_list_view.h"
#include "window/window_viewer.h"

struct SaveRequest {
    QString Title;
    QString Filter;
    QString Directory;
    QString FileName;
};

class AnsweringDialogs final : public WindowDialogs {
  public:
    QStringList Informations;
    QStringList Warnings;
    QStringList Errors;
    std::vector<SaveRequest> SaveRequests;

    bool WarningAnswer = true;           // OK
    std::deque<QString> SaveAnswers;     // names to confirm, in order; empty: the dialog is cancelled
    std::function<void()> OnSaveDialog;  // runs while the save dialog is "open"

    void Information(QWidget*, const QString& text) override { Informations << text; }
    bool WarningOkCancel(QWidget*, const QString& text) override {
        Warnings << text;
        return WarningAnswer;
    }
    void Error(QWidget*, const QString& text) override { Errors << text; }
    QString SaveFileName(QWidget*, const QString& title, const QString& filter, const QString& directory,
                         const QString& fileName) override;
};

class RecordingViewer final : public DocumentViewer {
  public:
    QStringList Opened;
    bool Starts = true;  // false: no viewer can be started
    bool Open(const QString& path) override {
        if (!Starts) return false;
        Opened << path;
        return true;
    }
};

// The window on a package folder of its own.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Dir() const;  // the package folder, with its trailing '/'
    std::string PathIn(const std::string& name) const { return Dir() + name; }
    void CopyDemoPackage();          // file.dat and variables.dat of the demo
    void CopyDemoPdf();              // file.dat only
    std::string DemoDigest() const;  // digest line of the demo's file.dat
    // Writes variables.dat: the digest line (the demo's when digestLine is null) and the records.
    void WriteVariables(const std::vector<std::string>& records, const std::string* digestLine = nullptr);
    void WriteFile(const std::string& name, const std::string& bytes);

    void CreateWindow();  // (again) a window on the folder
    void Load() { Button("btnOpenPDF")->click(); }

    QPushButton* Button(const char* name) const;
    QCheckBox* CheckBox() const;
    VariableListView* FullList() const;
    VariableListView* UniqueList() const;
    QString StatusText() const;
    QProgressBar* Gauge() const;

    // The captions of a list, top to bottom.
    static QStringList Captions(const VariableListView& list);
    static QStringList CustomValues(const VariableListView& list);
    // Everything the user can see of the window's state, to compare before and after a refused action.
    QString StateSnapshot() const;

    AnsweringDialogs dialogs;
    RecordingViewer viewer;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TfrmMain> window;
};

// The window on a copy of the demo package, loaded.
class LoadedDemoWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        CopyDemoPackage();
        CreateWindow();
        Load();
    }
};

// pdftotext's text of a PDF (empty when it cannot be read).
std::string PdfText(const std::string& path);
