/*
 * Builds the main window and takes the user from loading a package to a written PDF. Loading
 * verifies the package, reads its records into Formats_ and fills two lists, one with the full
 * rows and one with the reduced rows; the check box decides which one is visible. Save and branded
 * preview both go through CollectVariables, which hands the run both lists, the records and the
 * digest taken at load. While running_ is set, the handlers that load, clear, switch, save or
 * preview turn back, so the lists stay as the run found them. The save and preview buttons stay
 * disabled until a load succeeds.
 */
#include "window/FMain.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/files.h"
#include "platform/flag_scope.h"
#include "run/package_check.h"
#include "run/rebrand_run.h"
#include "run/run_rows.h"
#include "window/window_dialogs.h"
#include "window/window_error_report.h"
#include "window/window_list_view.h"
#include "window/window_preview_folder.h"
#include "window/window_progress.h"
#include "window/window_save_path.h"
#include "window/window_screen_fit.h"
#include "window/window_viewer.h"

namespace {

constexpr int kTopStripHeight = 33;
constexpr int kLeftStripWidth = 185;
constexpr int kRightStripWidth = 14;
constexpr int kBottomStripHeight = 48;
constexpr int kButtonWidth = 163;
constexpr int kButtonHeight = 20;
constexpr int kButtonPitch = 27;  // top to top
// Centres the buttons in the left strip: (185 - 163) / 2 leaves 11 pixels on either side.
constexpr int kButtonLeft = (kLeftStripWidth - kButtonWidth) / 2;
constexpr int kFirstButtonTop = 8;
constexpr int kGaugeWidth = 130;
// Stands in for the frame while the window has none yet; FitToScreen uses it only when the
// measured margins are all zero.
constexpr int kAssumedTitleBarHeight = 32;
const QColor kCustomValueColour(255, 255, 221);

// The "\r\n" may stay in the text, because QtWindowDialogs turns it into "\n" before showing it.
const QString kSwitchWarning = QStringLiteral(
    "Change this feature will clean your variables values!\r\n Are you agree to continue with this action?");

// The window's fonts are Windows families; on Linux the metric-compatible sans is the closest in width
// (fontconfig's default for unknown families is wider and would cut captions short).
void SubstituteWindowsFonts() {
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                           QStringLiteral("DejaVu Sans")};
    // A family that already has substitutes is left alone, so existing settings win and building a
    // second window does not append the same names again.
    for (const QString& family : {QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")})
        if (QFont::substitutes(family).isEmpty()) QFont::insertSubstitutions(family, sans);
}

// Paths are QString towards Qt and 8-bit file names towards the run and file code. This and
// DisplayPath are the two directions of that conversion; mixing in another encoding would break
// names with non-ASCII characters.
std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}
QString DisplayPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Places the button by absolute geometry, since the strip has no layout; the caller keeps track of
// top. The parent owns the button, so the returned pointer must not be deleted.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& toolTip,
                        int top, bool enabled) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(toolTip);
    button->setGeometry(kButtonLeft, top, kButtonWidth, kButtonHeight);
    button->setEnabled(enabled);
    return button;
}

void SelectFirstRow(VariableListView& list) {
    QTreeWidgetItem* first = list.topLevelItem(0);
    if (first == nullptr) return;  // an empty list has no row to select
    // The current item takes the keyboard focus within the list, while the selection is set
    // separately on the item.
    list.setCurrentItem(first);
    first->setSelected(true);
    list.scrollToItem(first);
}

bool HasCustomValue(const VariableListView& list) {
    for (int row = 0; row < list.RowCount(); ++row)
        if (!list.CustomValue(row).isEmpty()) return true;
    return false;
}

void ClearCustomValues(VariableListView& list) {
    for (int row = 0; row < list.RowCount(); ++row) list.SetCustomValue(row, QString());
}

}  // namespace

// The order of the calls matters. The controls must exist before they are connected, and the check
// box gets its initial tick before its signal is connected, so that tick does not run the switch
// handler. package_ is declared before previews_ in the class, so it is ready when the preview
// folder is built from it.
TfrmMain::TfrmMain(WindowDialogs& dialogs, DocumentViewer& viewer, std::string programDirectory,
                   QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs),
      viewer_(viewer),
      package_(PackageIn(programDirectory)),
      previews_(std::make_unique<PreviewFolder>(package_.Preview)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora Rebrander"));
    // Done before setFont, so that the substitutes are registered when "MS Sans Serif" is first
    // resolved.
    SubstituteWindowsFonts();
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    CreateControls();
    ConnectHandlers();
    // Sets the wanted client size; FitToScreen reads it back through size() and may change it to
    // suit the screen.
    resize(kClientWidth, kClientHeight);
    FitToScreen();
    FormCreate();
}

// Defined here rather than in the header because destroying previews_ needs the complete
// PreviewFolder type, which the header only declares.
TfrmMain::~TfrmMain() {
    FormDestroy();
}

void TfrmMain::FitToScreen() {
    const QScreen* display = screen();
    if (display == nullptr) return;
    // Before the window is shown its frame is unknown: the title bar's usual height keeps it reachable.
    const QRect frame = frameGeometry();
    // geometry() leaves the frame out and frameGeometry() includes it, so the differences are the
    // frame's widths on the four sides.
    const QRect client = geometry();
    QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    if (margins.isNull()) margins = QMargins(0, kAssumedTitleBarHeight, 0, 0);
    const QRect fitted = FittedGeometry(display->availableGeometry(), size(), margins);
    resize(fitted.size());
    // move() positions the frame's corner, whereas fitted describes the client area, so the left
    // and top margins are taken off. With the assumed margins, a client area fitted at (0, 32)
    // moves the window to (0, 0).
    move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once shown, the window's frame is known (where the platform tells it): fit again with it.
    if (!fittedWhenShown_) {
        // Set once and never reset, so hiding and showing the window again keeps the place and
        // size the user gave it.
        fittedWhenShown_ = true;
        FitToScreen();
    }
}

// Stacks three strips: the hint on top, the buttons and lists in the middle, and Clear at the
// bottom. Only the middle one stretches, so extra height goes to the lists. The widgets end up
// owned by the window through their parents.
void TfrmMain::CreateControls() {
    auto* client = new QWidget(this);
    auto* rows = new QVBoxLayout(client);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* topStrip = new QWidget(client);
    topStrip->setFixedHeight(kTopStripHeight);
    auto* topLayout = new QHBoxLayout(topStrip);
    topLayout->setContentsMargins(8, 0, 8, 0);
    bsSkinStdLabel1 = new QLabel(
        QStringLiteral("Hints: Press F2 or click to edit custom values. If you leave any variables empty, it "
                       "will be replaced by the default value."),
        topStrip);
    bsSkinStdLabel1->setObjectName(QStringLiteral("bsSkinStdLabel1"));
    topLayout->addWidget(bsSkinStdLabel1);
    rows->addWidget(topStrip);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(CreateButtonStrip());
    // Both lists share one place; exactly one of them is visible.
    auto* listArea = new QGridLayout;
    listArea->setContentsMargins(0, 0, 0, 0);
    lvwLinks = new VariableListView(client);
    lvwLinks->setObjectName(QStringLiteral("lvwLinks"));
    lvwLinks2 = new VariableListView(client);
    lvwLinks2->setObjectName(QStringLiteral("lvwLinks2"));
    listArea->addWidget(lvwLinks, 0, 0);
    listArea->addWidget(lvwLinks2, 0, 0);
    // The stretch of 1 gives the lists all the spare width, as the button strip has a fixed width
    // and the right margin is plain spacing.
    middle->addLayout(listArea, 1);
    middle->addSpacing(kRightStripWidth);
    rows->addLayout(middle, 1);

    auto* bottomStrip = new QWidget(client);
    bottomStrip->setFixedHeight(kBottomStripHeight);
    btnClear = new QPushButton(QStringLiteral("Clear"), bottomStrip);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setToolTip(QStringLiteral("Clear variable list"));
    // Starts at the left edge of the lists, x = 185. The top is (48 - 20) / 2 = 14, and the width
    // is half a button, 81 after integer division.
    btnClear->setGeometry(kLeftStripWidth, (kBottomStripHeight - kButtonHeight) / 2, kButtonWidth / 2,
                          kButtonHeight);
    rows->addWidget(bottomStrip);
    setCentralWidget(client);

    MainStatusPanel = new QLabel(this);
    MainStatusPanel->setObjectName(QStringLiteral("MainStatusPanel"));
    MainGauge = new QProgressBar(this);
    MainGauge->setObjectName(QStringLiteral("MainGauge"));
    MainGauge->setFixedWidth(kGaugeWidth);
    // With a range of 0 to 100 the value is the percentage itself, which "%p%" prints.
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setFormat(QStringLiteral("%p%"));
    MainGauge->setTextVisible(true);
    statusBar()->addWidget(MainStatusPanel, 1);
    statusBar()->addPermanentWidget(MainGauge);
    statusBar()->setSizeGripEnabled(false);
}

QWidget* TfrmMain::CreateButtonStrip() {
    // Created without a parent; it gets one when the layout holding it is added to the layout of
    // the client widget.
    auto* strip = new QWidget;
    strip->setFixedWidth(kLeftStripWidth);
    // Each later button adds the pitch to top inside its own call, giving tops of 8, 35, 62, 89
    // and 116. Inserting a button therefore shifts everything below it.
    int top = kFirstButtonTop;
    btnOpenPDF = MakeButton(strip, "btnOpenPDF", QStringLiteral("Load branded  PDF"),
                            QStringLiteral("Load branded pdf"), top, true);
    btnPreviewOriginal = MakeButton(strip, "btnPreviewOriginal", QStringLiteral("Preview branded PDF"),
                                    QStringLiteral("Preview branded PDF"), top += kButtonPitch, false);
    btnPreviewBranded = MakeButton(strip, "btnPreviewBranded", QStringLiteral("Preview rebranded PDF"),
                                   QStringLiteral("Preview rebranded PDF with variables replaced"),
                                   top += kButtonPitch, false);
    btnSaveRebrandablePDF =
        MakeButton(strip, "btnSaveRebrandablePDF", QStringLiteral("Save rebranded PDF"),
                   QStringLiteral("Save your rebranded version of the PDF "), top += kButtonPitch, false);
    btnExit = MakeButton(strip, "btnExit", QStringLiteral("Exit"), QStringLiteral("Exit application"),
                         top += kButtonPitch, true);

    chkRemoveDuplicated = new QCheckBox(QStringLiteral("Remove duplicated variables"), strip);
    chkRemoveDuplicated->setObjectName(QStringLiteral("chkRemoveDuplicated"));
    // Adds 6 extra pixels to part the options from the buttons: 116 + 33 = 149. top stays there,
    // and the label and the second check box are placed from it, at 167 and 189.
    chkRemoveDuplicated->setGeometry(kButtonLeft, top += kButtonPitch + 6, kLeftStripWidth - kButtonLeft, 17);
    chkRemoveDuplicated->setChecked(true);
    bsSkinStdLabel2 = new QLabel(QStringLiteral("(recommended)"), strip);
    bsSkinStdLabel2->setObjectName(QStringLiteral("bsSkinStdLabel2"));
    bsSkinStdLabel2->setGeometry(kButtonLeft + 20, top + 18, kButtonWidth - 20, 15);
    chkFitLongValues = new QCheckBox(QStringLiteral("Fit long values into their line"), strip);
    chkFitLongValues->setObjectName(QStringLiteral("chkFitLongValues"));
    chkFitLongValues->setToolTip(QStringLiteral(
        "A value that would push its line past its end is condensed and made a little smaller"));
    chkFitLongValues->setGeometry(kButtonLeft, top + 40, kLeftStripWidth - kButtonLeft, 17);
    return strip;
}

// The handler pointer is captured by value because the lambda outlives this call. Passing this as
// the context object makes Qt drop the connection when the window is destroyed. The lambda takes
// no arguments, so the bool sent by clicked and toggled is discarded. The template can live in
// this source file because it is used nowhere else.
template <typename Sender, typename Signal>
void TfrmMain::Handle(Sender* sender, Signal signal, void (TfrmMain::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { RunReportingErrors(dialogs_, this, [&] { (this->*handler)(); }); });
}

void TfrmMain::ConnectHandlers() {
    Handle(btnOpenPDF, &QPushButton::clicked, &TfrmMain::btnOpenPDFClick);
    Handle(btnPreviewOriginal, &QPushButton::clicked, &TfrmMain::btnPreviewOriginalClick);
    Handle(btnPreviewBranded, &QPushButton::clicked, &TfrmMain::btnPreviewBrandedClick);
    Handle(btnSaveRebrandablePDF, &QPushButton::clicked, &TfrmMain::btnSaveRebrandablePDFClick);
    Handle(btnExit, &QPushButton::clicked, &TfrmMain::btnExitClick);
    Handle(btnClear, &QPushButton::clicked, &TfrmMain::btnClearClick);
    // toggled, not clicked: like the check box it stands for, it also reports a state set from code.
    Handle(chkRemoveDuplicated, &QCheckBox::toggled, &TfrmMain::chkRemoveDuplicatedClick);

    // Both lists get the same two callbacks, so editing and colouring do not depend on which one
    // is visible.
    for (VariableListView* list : {lvwLinks, lvwLinks2}) {
        list->SetCanEditCell(
            [this](int row, int column, bool& allow) { lvwLinksCanEditCell(row, column, allow); });
        list->SetDrawItemProp(
            [this](int row, int subItem, QStyle::State state, QBrush& brush, QFont& font, QString& text) {
                lvwLinksDrawItemProp(row, subItem, state, brush, font, text);
            });
    }
}

// Completes the start state: one list is hidden to match the ticked box, and an empty record set
// is created so that Formats() and the first load have an object to work on.
void TfrmMain::FormCreate() {
    ShowVisibleList();
    Toggling = false;
    Formats_ = std::make_unique<TFormats>();
}

void TfrmMain::FormDestroy() {
    Formats_.reset();
}

// A ticked box shows lvwLinks2, with the reduced rows; an unticked one shows lvwLinks, with the
// full rows. Only visibility changes here, not the contents.
void TfrmMain::ShowVisibleList() {
    lvwLinks->setVisible(!chkRemoveDuplicated->isChecked());
    lvwLinks2->setVisible(chkRemoveDuplicated->isChecked());
}

// The steps run from check to load to enabling. A failed check returns early and an exception from
// loading leaves through Handle, so in both cases the buttons are not enabled by this click.
void TfrmMain::btnOpenPDFClick() {
    if (running_) return;
    BrandedPDFPath_ = package_.BrandedPDF;
    if (!VerifyPackage()) return;
    LoadVariables();
    for (QPushButton* button : {btnClear, btnPreviewOriginal, btnPreviewBranded, btnSaveRebrandablePDF})
        button->setEnabled(true);
}

bool TfrmMain::VerifyPackage() {
    // An empty or unreadable variables file raises here and goes on to the error report.
    const PackageCheck result = ::VerifyPackage(package_, &expectedDigest_);
    if (result == PackageCheck::Ok) return true;
    dialogs_.Information(this, QString::fromStdString(PackageCheckMessage(result)));
    return false;
}

void TfrmMain::LoadVariables() {
    // Read first, so that a file that fails to load leaves the lists and records as they were.
    auto loaded = std::make_unique<TFormats>();
    loaded->LoadAll(package_.Variables);

    lvwLinks->clear();
    lvwLinks2->clear();
    Formats_->ClearAll();
    Formats_ = std::move(loaded);
    const std::vector<ListRow> fullRows = FullListRows(*Formats_);
    for (const ListRow& row : fullRows) lvwLinks->AppendRow(row);
    // The second list is derived from the rows of the first, so both describe the same load.
    for (const ListRow& row : UniqueListRows(fullRows)) lvwLinks2->AppendRow(row);
}

void TfrmMain::lvwLinksCanEditCell(int /*row*/, int column, bool& allow) const {
    // Only ever withdraws permission: for the custom value column, allow keeps the value the list
    // passed in. Columns are compared here through ColumnOf, while the drawing callback below gets
    // the sub-item index directly.
    if (column != VariableListView::ColumnOf(kCustomValue)) allow = false;
}

void TfrmMain::lvwLinksDrawItemProp(int /*row*/, int subItem, QStyle::State /*state*/, QBrush& brush,
                                    QFont& /*font*/, QString& /*text*/) const {
    if (subItem == kCustomValue) brush = kCustomValueColour;
}

void TfrmMain::btnClearClick() {
    if (running_) return;
    // Both lists: what the user sees is what the next run uses.
    lvwLinks->clear();
    lvwLinks2->clear();
}

void TfrmMain::chkRemoveDuplicatedClick() {
    if (Toggling) return;
    // setChecked below emits toggled again and so re-enters this handler; with the flag held, that
    // inner call returns at once instead of asking a second time.
    const FlagScope toggling(Toggling);
    if (running_) {
        // The lists belong to the run until it ends: the switch is undone.
        chkRemoveDuplicated->setChecked(!chkRemoveDuplicated->isChecked());
        return;
    }
    const bool customValues = HasCustomValue(*lvwLinks) || HasCustomValue(*lvwLinks2);
    // The question is asked only when there is something to lose. On Cancel the visible list needs
    // no repair, since ShowVisibleList has not run yet.
    if (customValues && !dialogs_.WarningOkCancel(this, kSwitchWarning)) {
        chkRemoveDuplicated->setChecked(!chkRemoveDuplicated->isChecked());  // back to where it was
        return;
    }
    ClearCustomValues(*lvwLinks);
    ClearCustomValues(*lvwLinks2);
    ShowVisibleList();
    SelectFirstRow(*lvwLinks);
    SelectFirstRow(*lvwLinks2);
}

void TfrmMain::btnExitClick() {
    close();
}

void TfrmMain::btnSaveRebrandablePDFClick() {
    if (running_) return;
    // lvwLinks holds the full rows whichever list is visible, so an empty one means nothing is
    // loaded or the lists were cleared.
    if (lvwLinks->RowCount() == 0) {
        dialogs_.Information(this, QStringLiteral("Please load the branded pdf!"));
        return;
    }
    QString directory = DisplayPath(package_.Directory);
    QString fileName;
    // A later save starts from the previous choice: "/tmp/out/a.pdf" gives the directory
    // "/tmp/out" and the name "a.pdf". The first save starts in the package folder with no name.
    if (!lastSavePath_.empty()) {
        const QFileInfo last(DisplayPath(lastSavePath_));
        directory = last.absolutePath();
        fileName = last.fileName();
    }
    const QString chosen = dialogs_.SaveFileName(this, QStringLiteral("Save rebranded pdf"),
                                                 QStringLiteral("PDF files(*.pdf)"), directory, fileName);
    if (chosen.isEmpty()) return;
    // Remembered before the run, so a retry after a failed run offers the same name again.
    lastSavePath_ = LocalPath(WithPdfExtension(chosen));
    const RunResult result = CollectVariables(lastSavePath_, false);
    if (!result.Written) {
        dialogs_.Information(this, QString::fromStdString(result.Status));
        return;
    }
    ReportUnapplied(result);
}

void TfrmMain::btnPreviewBrandedClick() {
    if (running_) return;
    const std::string preview = PreviewPath();
    if (preview.empty()) return;
    // The old preview goes first, so that a failed run never leaves a stale one to be opened.
    const RunResult result = CollectVariables(preview, true);
    if (!result.Written) {
        dialogs_.Information(this, QString::fromStdString(result.Status));
        return;
    }
    // Comes before opening the viewer, so the user learns which variables are missing before
    // looking at the result.
    ReportUnapplied(result);
    OpenPreview(preview);
}

void TfrmMain::btnPreviewOriginalClick() {
    if (running_) return;
    const std::string preview = PreviewPath();
    if (preview.empty()) return;
    std::string reason;
    // The viewer is given a copy, so it never opens the package's own file.
    if (!CopyFileReplace(BrandedPDFPath_, preview, &reason)) {
        // Whatever the preview file holds now is not the branded PDF: it is not opened.
        dialogs_.Information(this, QStringLiteral("The branded PDF could not be copied for the preview. ") +
                                       DisplayPath(reason));
        return;
    }
    OpenPreview(preview);
}

// Reports the failure itself, so the callers just return on an empty path without a message of
// their own.
std::string TfrmMain::PreviewPath() {
    std::string reason;
    std::string path = previews_->PreviewPath(reason);
    if (path.empty())
        dialogs_.Information(
            this, QStringLiteral("There is no folder to write the preview to: ") + DisplayPath(reason));
    return path;
}

void TfrmMain::OpenPreview(const std::string& path) {
    // When no viewer starts, the written file stays where it is and the message gives its path.
    if (viewer_.Open(DisplayPath(path))) return;
    dialogs_.Information(this, QStringLiteral("No PDF viewer could be started to show the preview. It is ") +
                                   DisplayPath(path) +
                                   QStringLiteral("; open it with a PDF viewer of your choice."));
}

void TfrmMain::ReportUnapplied(const RunResult& result) {
    if (!result.Written || result.NotApplied.empty()) return;
    dialogs_.Information(this, DisplayPath(UnappliedMessage(result.NotApplied)));
}

// The one way into the run, for saving and for previewing. The switches are read at this moment,
// so they apply as the user last left them. OutputPath_ is set before the run and therefore also
// names the target of a failed attempt.
RunResult TfrmMain::CollectVariables(const std::string& path, bool deleteTargetFirst) {
    // Tied to the scope, so the flag is also released when the run throws; otherwise the handlers
    // would go on ignoring clicks.
    const FlagScope running(running_);
    OutputPath_ = path;
    RunSettings settings;
    settings.BrandedPDFPath = BrandedPDFPath_;
    settings.ExpectedDigest = expectedDigest_;  // the run hashes the very bytes it hands to the engine
    settings.OutputPath = path;
    settings.RemoveDuplicates = chkRemoveDuplicated->isChecked();
    settings.FitLongValues = chkFitLongValues->isChecked();
    settings.DeleteTargetFirst = deleteTargetFirst;
    WindowProgress progress(*MainStatusPanel, *MainGauge);
    return ::CollectVariables(lvwLinks->Rows(), lvwLinks2->Rows(), settings, *Formats_, progress);
}
