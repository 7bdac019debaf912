/*
 * Gives each window test a temporary package folder, puts demo or handwritten files in it, opens
 * the window on it and reads back what the window shows. The order matters: SetUp makes the folder
 * that Dir() and PathIn() depend on, and CreateWindow makes the window that the control lookups
 * search. The dialogs and the viewer belong to the fixture, so their recordings outlive a replaced
 * window. Answers for a dialog must be set before the click that opens it.
 */
#include "tests/window/window_test_support.h"

#include <QFile>
#include <QTest>
#include <fstream>

#include "digest/md5.h"
#include "platform/files.h"
#include "tests/support/run_program.h"

QString AnsweringDialogs::SaveFileName(QWidget*, const QString& title, const QString& filter,
                                       const QString& directory, const QString& fileName) {
    // Recorded before the hook runs, so a cancelled request counts as well and the hook can
    // already see it.
    SaveRequests.push_back({title, filter, directory, fileName});
    // The hook comes before the answers are looked at, so it may still queue one for this very
    // request.
    if (OnSaveDialog) OnSaveDialog();
    // A null name stands for a cancelled dialog. Each queued answer is used once: with one answer,
    // a second save is cancelled.
    if (SaveAnswers.empty()) return QString();
    QString answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

void WindowTest::SetUp() {
    folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder->isValid());
}

void WindowTest::TearDown() {
    // The window goes first, while its folder still exists; destroying the QTemporaryDir deletes
    // the folder with its contents.
    window.reset();
    folder.reset();
}

std::string WindowTest::Dir() const {
    return QFile::encodeName(folder->path()).toStdString() + "/";
}

void WindowTest::CopyDemoPdf() {
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(CopyFileReplace(DEMO_PACKAGE_DIR "/file.dat", PathIn("file.dat")));
}

void WindowTest::CopyDemoPackage() {
    CopyDemoPdf();
    ASSERT_TRUE(CopyFileReplace(DEMO_PACKAGE_DIR "/variables.dat", PathIn("variables.dat")));
}

std::string WindowTest::DemoDigest() const {
    // Taken from the demo's own file, not from the copy, so it stays the same when a test
    // overwrites file.dat in its folder.
    return DigestToHex(FileDigest(DEMO_PACKAGE_DIR "/file.dat"));
}

void WindowTest::WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(PathIn(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

void WindowTest::WriteVariables(const std::vector<std::string>& records, const std::string* digestLine) {
    // Only a null pointer selects the demo's digest; a pointer to an empty string writes an empty
    // first line. Two records give three lines, each ended by CR LF.
    std::string text = (digestLine != nullptr ? *digestLine : DemoDigest()) + "\r\n";
    for (const std::string& record : records) text += record + "\r\n";
    WriteFile("variables.dat", text);
}

void WindowTest::CreateWindow() {
    // The old window is destroyed before the next is built, so two never work on the same folder
    // at once.
    window.reset();
    window = std::make_unique<TfrmMain>(dialogs, viewer, Dir());
    window->show();
    // Showing a window takes effect through events. Waiting here lets tests check visibility and
    // click straight away.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
}

QPushButton* WindowTest::Button(const char* name) const {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

QCheckBox* WindowTest::CheckBox() const {
    return window->findChild<QCheckBox*>(QStringLiteral("chkRemoveDuplicated"));
}

VariableListView* WindowTest::FullList() const {
    return window->findChild<VariableListView*>(QStringLiteral("lvwLinks"));
}

VariableListView* WindowTest::UniqueList() const {
    return window->findChild<VariableListView*>(QStringLiteral("lvwLinks2"));
}

QString WindowTest::StatusText() const {
    return window->findChild<QLabel*>(QStringLiteral("MainStatusPanel"))->text();
}

QProgressBar* WindowTest::Gauge() const {
    return window->findChild<QProgressBar*>(QStringLiteral("MainGauge"));
}

QStringList WindowTest::Captions(const VariableListView& list) {
    QStringList captions;
    for (int row = 0; row < list.RowCount(); ++row) captions << list.topLevelItem(row)->text(0);
    return captions;
}

QStringList WindowTest::CustomValues(const VariableListView& list) {
    QStringList values;
    for (int row = 0; row < list.RowCount(); ++row) values << list.CustomValue(row);
    return values;
}

QString WindowTest::StateSnapshot() const {
    QStringList parts;
    // The hidden list is included, so a change behind the visible one also shows up in a
    // comparison.
    for (const VariableListView* list : {FullList(), UniqueList()}) {
        parts << QStringLiteral("[%1 visible=%2]").arg(list->objectName()).arg(list->isVisible());
        for (int row = 0; row < list->RowCount(); ++row) {
            const ListRow cells = list->RowAt(row);
            QStringList shown{QString::fromStdString(cells.Caption)};
            for (const std::string& cell : cells.SubItems) shown << QString::fromStdString(cell);
            parts << shown.join(QLatin1Char('|'));
        }
    }
    parts << QStringLiteral("checked=%1").arg(CheckBox()->isChecked());
    for (const char* name : {"btnOpenPDF", "btnPreviewOriginal", "btnPreviewBranded", "btnSaveRebrandablePDF",
                             "btnExit", "btnClear"})
        parts << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(Button(name)->isEnabled());
    // The records are kept apart from the list rows and can outlast them, as after Clear, so they
    // are compared separately.
    parts << QStringLiteral("records=%1").arg(window->Formats().Count());
    for (int i = 0; i < window->Formats().Count(); ++i) {
        const TFormat& record = window->Formats().Record(i);
        parts << QString::fromStdString(record.TaggedText + "=" + record.Value);
    }
    return parts.join(QLatin1Char('\n'));
}

std::string PdfText(const std::string& path) {
    const testsupport::ToolResult pdftotext = testsupport::RunTool({"pdftotext", path, "-"}, false);
    // A failed run and an empty output look alike to the caller. A test that expects some text to
    // be gone should first check that the result is not empty, or it would pass on an unreadable
    // PDF.
    return pdftotext.exitCode == 0 ? pdftotext.output : std::string();
}
