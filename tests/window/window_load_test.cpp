// Start state, loading and verifying the package, and the two lists it fills.
#include <QHeaderView>
#include <QTest>

#include "tests/window/window_test_support.h"

namespace {

// Builds the main window over a scratch package and checks what loading does to it. A loading test
// first writes the package files it needs, then creates the window and calls Load, and reads the
// result from the lists, the buttons and the recorded dialogs. Failed verification arrives as an
// information message with one of the texts below, whereas an empty variables file arrives as an
// error. A StateSnapshot taken before and after a load shows whether the window was left alone.
const QString kNoVariables =
    QStringLiteral("Your variables configuration file don't exists. Please reinstall again!");
const QString kNoPdf = QStringLiteral("Your rebrandable pdf don't exists. Please reinstall again!");
// Shown both for a PDF that does not match the digest and for a digest line that is not the exact
// text, such as one in capitals.
const QString kMismatch = QStringLiteral(
    "You are attempting to rebrand another file. You can only rebrand a unique rebrandable pdf!");

class WindowLoadTest : public WindowTest {};

TEST_F(WindowLoadTest, StartsWithTheUniqueListAndOnlyLoadClearAndExitEnabled) {
    CreateWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Rebrander"));
    EXPECT_EQ(window->size(), QSize(TfrmMain::kClientWidth, TfrmMain::kClientHeight));
    EXPECT_TRUE(CheckBox()->isChecked());
    EXPECT_EQ(CheckBox()->text(), QStringLiteral("Remove duplicated variables"));
    EXPECT_TRUE(UniqueList()->isVisible());
    EXPECT_FALSE(FullList()->isVisible());

    struct Expected {
        const char* name;
        const char* caption;
        const char* toolTip;
        bool enabled;
    };
    const Expected buttons[] = {
        {"btnOpenPDF", "Load branded  PDF", "Load branded pdf", true},
        {"btnPreviewOriginal", "Preview branded PDF", "Preview branded PDF", false},
        {"btnPreviewBranded", "Preview rebranded PDF", "Preview rebranded PDF with variables replaced",
         false},
        {"btnSaveRebrandablePDF", "Save rebranded PDF", "Save your rebranded version of the PDF ", false},
        {"btnExit", "Exit", "Exit application", true},
        {"btnClear", "Clear", "Clear variable list", true},
    };
    for (const Expected& expected : buttons) {
        QPushButton* button = Button(expected.name);
        EXPECT_EQ(button->text(), QString::fromLatin1(expected.caption)) << expected.name;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(expected.toolTip)) << expected.name;
        EXPECT_EQ(button->isEnabled(), expected.enabled) << expected.name;
    }
    const char* leftStrip[] = {"btnOpenPDF", "btnPreviewOriginal", "btnPreviewBranded",
                               "btnSaveRebrandablePDF", "btnExit"};
    for (int i = 0; i < 5; ++i) {
        // Five equal buttons at steps of 27; with a height of 20 that leaves 7 between neighbours.
        EXPECT_EQ(Button(leftStrip[i])->size(), QSize(163, 20)) << leftStrip[i];
        if (i > 0) {
            EXPECT_EQ(Button(leftStrip[i])->y() - Button(leftStrip[i - 1])->y(), 27) << leftStrip[i];
        }
    }
    for (const VariableListView* list : {FullList(), UniqueList()}) {
        const QStringList shown{QStringLiteral("Tagged text and links"), QStringLiteral("Default values"),
                                QStringLiteral("Edit custom values"), QStringLiteral("Type"),
                                QStringLiteral("Page")};
        for (int column = 0; column < shown.size(); ++column) {
            EXPECT_EQ(list->headerItem()->text(column), shown[column]);
            EXPECT_FALSE(list->isColumnHidden(column));
        }
        // A row has seven values and the first five are shown; the link handle and the key stay in
        // the row for the code to read back.
        EXPECT_TRUE(list->isColumnHidden(5));
        EXPECT_TRUE(list->isColumnHidden(6));
        // kItemType counts sub-items and the caption fills a column of its own, so the index has
        // to go through ColumnOf.
        EXPECT_EQ(list->header()->sectionSize(VariableListView::ColumnOf(kItemType)), 150);
        EXPECT_TRUE(list->header()->sectionsMovable());
    }
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(Gauge()->minimum(), 0);
    EXPECT_EQ(Gauge()->maximum(), 100);
    EXPECT_EQ(Gauge()->value(), 0);
    EXPECT_EQ(Gauge()->format(), QStringLiteral("%p%"));
    EXPECT_EQ(Gauge()->width(), 130);
    EXPECT_EQ(window->Formats().Count(), 0);
}

TEST_F(WindowLoadTest, LoadsTheDemoPackageIntoBothListsAndEnablesEveryButton) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    EXPECT_TRUE(dialogs.Informations.isEmpty());
    EXPECT_EQ(window->BrandedPDFPath(), PathIn("file.dat"));
    EXPECT_EQ(window->Formats().Count(), 15);
    EXPECT_EQ(FullList()->RowCount(), 15);
    // Fifteen records fall under five keys, so the unique list has a row for the first record of
    // each.
    EXPECT_EQ(Captions(*UniqueList()),
              (QStringList{"Olivia Brandt", "Brightfield Media", "www.brightfield-media.example.com",
                           "olivia@brightfield-media.example.com",
                           "https://www.mailpilot.example.com/signup?aff=VENDOR123"}));
    // The row shape: caption, default value, empty custom value, type, page, link handle, key.
    const ListRow link = FullList()->RowAt(9);
    EXPECT_EQ(link.Caption, "https://www.mailpilot.example.com/signup?aff=VENDOR123");
    EXPECT_EQ(link.SubItems, (std::array<std::string, 6>{"YOUR-ID", "", "Link", "2", "1", "VENDOR123"}));
    for (const char* name : {"btnClear", "btnPreviewOriginal", "btnPreviewBranded", "btnSaveRebrandablePDF"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
}

// Every failed verification shows its message and leaves a loaded window exactly as it was.
TEST_F(WindowLoadTest, FailedVerificationShowsItsMessageAndChangesNothing) {
    const std::string demoDigest = DemoDigest();
    std::string upper = demoDigest;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string trailingBlank = demoDigest + " ";
    struct Case {
        const char* what;
        std::function<void()> breakPackage;
        QString message;
    };
    // The lambdas hold references to the local strings and run later, in the loop, so these
    // strings have to outlive the table. The last two cases keep the right PDF and change only how
    // the digest is spelled, by one blank or by letter case, and that is enough for a mismatch.
    const std::vector<Case> cases = {
        {"no variables.dat", [&] { std::remove(PathIn("variables.dat").c_str()); }, kNoVariables},
        {"no file.dat", [&] { std::remove(PathIn("file.dat").c_str()); }, kNoPdf},
        {"another PDF", [&] { WriteFile("file.dat", "%PDF-1.4\n%%EOF\n"); }, kMismatch},
        {"digest with a trailing blank", [&] { WriteVariables({"1^a^b^Text^1^^a"}, &trailingBlank); },
         kMismatch},
        {"digest in capitals", [&] { WriteVariables({"1^a^b^Text^1^^a"}, &upper); }, kMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the package broken, so it is copied anew and the recorded messages
        // are dropped.
        CopyDemoPackage();
        dialogs = AnsweringDialogs();
        CreateWindow();
        Load();
        // A load that went through would discard this typed value, so the snapshot also catches a
        // reload that filled in the same rows.
        UniqueList()->SetCustomValue(0, QStringLiteral("typed before"));
        const QString before = StateSnapshot();
        c.breakPackage();
        Load();
        EXPECT_EQ(dialogs.Informations, QStringList{c.message});
        EXPECT_EQ(StateSnapshot(), before);
        EXPECT_TRUE(dialogs.Errors.isEmpty());
    }
}

TEST_F(WindowLoadTest, FailedFirstLoadKeepsTheButtonsDisabled) {
    CopyDemoPdf();
    CreateWindow();
    Load();
    // With the PDF in place, variables.dat is the one file absent, which selects this message.
    EXPECT_EQ(dialogs.Informations, QStringList{kNoVariables});
    EXPECT_FALSE(Button("btnSaveRebrandablePDF")->isEnabled());
    EXPECT_FALSE(Button("btnPreviewBranded")->isEnabled());
}

TEST_F(WindowLoadTest, DigestOnlyFileLoadsEmptyListsAndEnablesEveryButton) {
    CopyDemoPdf();
    // No records, so the file has its digest line alone. This is a successful load: the buttons
    // depend on the load and not on whether there are rows.
    WriteVariables({});
    CreateWindow();
    Load();
    EXPECT_TRUE(dialogs.Informations.isEmpty());
    EXPECT_EQ(FullList()->RowCount(), 0);
    EXPECT_EQ(UniqueList()->RowCount(), 0);
    for (const char* name : {"btnClear", "btnPreviewOriginal", "btnPreviewBranded", "btnSaveRebrandablePDF"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;
}

TEST_F(WindowLoadTest, KeysDifferingInCaseShareOneUniqueRowAndEmptyKeysToo) {
    CopyDemoPdf();
    // The last field is the key, and the first record with a key wins the unique row. "Author",
    // "AUTHOR" and "author" meet in "Olivia", the two empty keys in "first empty", and the two
    // spellings of "Über" in the last, so seven records give three rows. The page numbers differ
    // and play no part.
    WriteVariables({"1^Olivia^Ann^Text^1^^Author", "1^OLIVIA^Ann^Text^2^^AUTHOR",
                    "1^olivia^Ann^Text^4^^author", "1^first empty^x^Text^1^^", "1^second empty^y^Text^2^^",
                    "1^Über^z^Text^1^^Über", "1^ÜBER^z^Text^2^^ÜBER"});
    CreateWindow();
    Load();
    EXPECT_EQ(Captions(*FullList()),
              (QStringList{"Olivia", "OLIVIA", "olivia", "first empty", "second empty", "Über", "ÜBER"}));
    // Letter case is ignored beyond ASCII too, and the key's bytes come back from the list unchanged.
    EXPECT_EQ(Captions(*UniqueList()), (QStringList{"Olivia", "first empty", "Über"}));
    EXPECT_EQ(UniqueList()->RowAt(2).Key(), "Über");
    EXPECT_EQ(UniqueList()->RowAt(0).Key(), "Author");
}

TEST_F(WindowLoadTest, ReloadingDiscardsTypedValuesInBothLists) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    // Different rows get a value in each list, so that clearing one list alone would be noticed.
    FullList()->SetCustomValue(0, QStringLiteral("full"));
    UniqueList()->SetCustomValue(1, QStringLiteral("unique"));
    Load();
    for (const VariableListView* list : {FullList(), UniqueList()})
        for (const QString& value : CustomValues(*list)) EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(FullList()->RowCount(), 15);
}

// An empty variables file has no digest line: the error report shows it, the window keeps its state and
// goes on working.
TEST_F(WindowLoadTest, EmptyVariablesFileGoesToTheErrorReportAndTheWindowKeepsWorking) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    const QString before = StateSnapshot();
    WriteFile("variables.dat", "");
    Load();
    // ASSERT, because front() on an empty list below is not allowed.
    ASSERT_EQ(dialogs.Errors.size(), 1);
    EXPECT_TRUE(dialogs.Errors.front().contains(QStringLiteral("empty")))
        << dialogs.Errors.front().toStdString();
    EXPECT_TRUE(dialogs.Informations.isEmpty());
    EXPECT_EQ(StateSnapshot(), before);

    CopyDemoPackage();
    Load();
    // The dialogs were not reset, so a count still at 1 means that this load raised no further
    // error.
    EXPECT_EQ(dialogs.Errors.size(), 1);
    EXPECT_EQ(FullList()->RowCount(), 15);
}

TEST_F(WindowLoadTest, ExitClosesTheWindow) {
    CreateWindow();
    Button("btnExit")->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowLoadTest, HeaderClickSortsAndASecondClickReverses) {
    CopyDemoPdf();
    WriteVariables({"1^bravo^x^Text^1^^b", "1^alpha^x^Text^1^^a", "1^charlie^x^Text^1^^c"});
    CreateWindow();
    Load();
    VariableListView& list = *UniqueList();
    EXPECT_EQ(Captions(list), (QStringList{"bravo", "alpha", "charlie"}));  // the file's order at first
    auto clickHeader = [&](int column) {
        // The position is relative to the viewport that receives the click; 5 more lands inside
        // the section instead of on its edge.
        const int x = list.header()->sectionViewportPosition(column) + 5;
        QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    };
    clickHeader(0);
    EXPECT_EQ(Captions(list), (QStringList{"alpha", "bravo", "charlie"}));
    clickHeader(0);
    EXPECT_EQ(Captions(list), (QStringList{"charlie", "bravo", "alpha"}));
}

}  // namespace
