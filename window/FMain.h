// The main window: loads the package of the program directory (the branded PDF "file.dat" and its
// variables file "variables.dat"), lists its variables for the user's own values, and writes rebranded
// copies (saved, or previewed in the desktop's viewer) through the run of rebrand_run.h.
#pragma once

#include <QBrush>
#include <QFont>
#include <QMainWindow>
#include <QStyle>
#include <memory>
#include <string>

#include "platform/program_dir.h"
#include "run/package_check.h"
#include "run/rebrand_run.h"
#include "variables/UGeneral.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class DocumentViewer;
class PreviewFolder;
class VariableListView;
class WindowDialogs;

class TfrmMain final : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 792;
    static constexpr int kClientHeight = 504;

    // The window works on the package in programDirectory (with or without its trailing separator).
    TfrmMain(WindowDialogs& dialogs, DocumentViewer& viewer,
             std::string programDirectory = ProgramDirectory(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    const TFormats& Formats() const { return *Formats_; }
    const std::string& BrandedPDFPath() const { return BrandedPDFPath_; }
    const std::string& OutputPath() const { return OutputPath_; }
    // True while a run is at work (and handles waiting events); clicks that would change the lists or
    // start another run are ignored then.
    bool RunInProgress() const { return running_; }

  public slots:
    void btnOpenPDFClick();
    void btnClearClick();
    void chkRemoveDuplicatedClick();
    void btnExitClick();
    void btnSaveRebrandablePDFClick();
    void btnPreviewBrandedClick();
    void btnPreviewOriginalClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateButtonStrip();
    void ConnectHandlers();
    void FormCreate();
    void FormDestroy();
    bool VerifyPackage();
    void LoadVariables();
    void lvwLinksCanEditCell(int row, int column, bool& allow) const;
    void lvwLinksDrawItemProp(int row, int subItem, QStyle::State state, QBrush& brush, QFont& font,
                              QString& text) const;
    RunResult CollectVariables(const std::string& path, bool deleteTargetFirst);
    // After a run: a message listing the variables it could not apply, when it wrote the PDF.
    void ReportUnapplied(const RunResult& result);
    // The preview file to write now; empty (after a message saying why) when there is none.
    std::string PreviewPath();
    // Opens a preview this run wrote; a message when no viewer can be started.
    void OpenPreview(const std::string& path);
    // Sizes the window to the area of its screen that windows may use, and places it inside.
    void FitToScreen();
    void ShowVisibleList();
    // Connects a control's signal to a handler whose uncaught errors go to the error report.
    template <typename Sender, typename Signal>
    void Handle(Sender* sender, Signal signal, void (TfrmMain::*handler)());

    WindowDialogs& dialogs_;
    DocumentViewer& viewer_;
    const PackagePaths package_;  // the package in the program directory
    std::unique_ptr<PreviewFolder> previews_;

    std::string BrandedPDFPath_;
    std::string expectedDigest_;  // of the package last loaded
    std::string OutputPath_;
    std::unique_ptr<TFormats> Formats_;
    bool Toggling = false;
    bool running_ = false;
    bool fittedWhenShown_ = false;
    std::string lastSavePath_;  // the path chosen last in the save dialog

    QLabel* bsSkinStdLabel1 = nullptr;
    QPushButton* btnOpenPDF = nullptr;
    QPushButton* btnPreviewOriginal = nullptr;
    QPushButton* btnPreviewBranded = nullptr;
    QPushButton* btnSaveRebrandablePDF = nullptr;
    QPushButton* btnExit = nullptr;
    QCheckBox* chkRemoveDuplicated = nullptr;
    QLabel* bsSkinStdLabel2 = nullptr;
    QCheckBox* chkFitLongValues = nullptr;
    VariableListView* lvwLinks = nullptr;
    VariableListView* lvwLinks2 = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* MainStatusPanel = nullptr;
    QProgressBar* MainGauge = nullptr;
};
