// Save and the two previews, run on the demo package with the real engine library.
#include <QCoreApplication>
#include <QFile>

#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/window/window_test_support.h"
#include "window/window_save_path.h"

namespace {

// The PDF with every stream uncompressed, so that link addresses can be searched.
std::string UncompressedPdf(const std::string& path) {
    const std::string plain = path + ".qdf";
    testsupport::RunTool({"qpdf", "--qdf", "--object-streams=disable", path, plain}, false);
    return testsupport::ReadBytes(plain);
}

class WindowRunTest : public LoadedDemoWindowTest {
  protected:
    // Unique-list rows of the demo, in order.
    enum DemoKey { kName, kCompany, kSite, kMail, kAffiliate };
};

TEST(WindowSavePath, AppendsPdfUnlessTheNameEndsInItIgnoringCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/out", "/tmp/out.pdf"},         {"/tmp/out.pdf", "/tmp/out.pdf"},
        {"/tmp/out.PDF", "/tmp/out.PDF"},     {"/tmp/out.Pdf", "/tmp/out.Pdf"},
        {"/tmp/out.txt", "/tmp/out.txt.pdf"}, {"/tmp/out.pdf.bak", "/tmp/out.pdf.bak.pdf"},
        {"/tmp/out.", "/tmp/out..pdf"},       {"/tmp/outpdf", "/tmp/outpdf.pdf"},
        {"/tmp/.pdf", "/tmp/.pdf"},           {"", ""},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(WithPdfExtension(QString::fromUtf8(chosen)), QString::fromUtf8(expected)) << chosen;
}

TEST_F(WindowRunTest, SaveWithAnEmptyFullListAsksForALoadAndOpensNoDialog) {
    Button("btnClear")->click();
    Button("btnSaveRebrandablePDF")->click();
    EXPECT_EQ(dialogs.Informations, QStringList{QStringLiteral("Please load the branded pdf!")});
    EXPECT_TRUE(dialogs.SaveRequests.empty());
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(WindowRunTest, CancelledSaveDialogChangesNothing) {
    const QString before = StateSnapshot();
    Button("btnSaveRebrandablePDF")->click();
    ASSERT_EQ(dialogs.SaveRequests.size(), 1u);
    const SaveRequest& request = dialogs.SaveRequests.front();
    EXPECT_EQ(request.Title, QStringLiteral("Save rebranded pdf"));
    EXPECT_EQ(request.Filter, QStringLiteral("PDF files(*.pdf)"));
    EXPECT_EQ(QFile::encodeName(request.Directory).toStdString(), Dir());  // first time: the program folder
    EXPECT_EQ(request.FileName, QString());
    EXPECT_EQ(StateSnapshot(), before);
    EXPECT_EQ(StatusText(), QString());
    EXPECT_EQ(Gauge()->value(), 0);
    EXPECT_EQ(window->OutputPath(), "");
}

// The whole job: values typed in the unique list, saved without the extension over an older file.
TEST_F(WindowRunTest, SaveWritesTheRebrandedPdfWithTheTypedValues) {
    UniqueList()->SetCustomValue(kName, QStringLiteral("Jane Example"));
    UniqueList()->SetCustomValue(kCompany, QStringLiteral("Example Works"));
    UniqueList()->SetCustomValue(kSite, QStringLiteral("www.jane.example.net"));
    UniqueList()->SetCustomValue(kAffiliate, QStringLiteral("JANE42"));
    const std::string target = PathIn("rebranded.pdf");
    WriteFile("rebranded.pdf", "an older file");
    dialogs.SaveAnswers.push_back(QFile::decodeName(PathIn("rebranded").c_str()));
    Button("btnSaveRebrandablePDF")->click();

    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    EXPECT_EQ(Gauge()->maximum(), 100);
    EXPECT_EQ(Gauge()->value(), 0);
    EXPECT_EQ(window->OutputPath(), target);
    const std::string text = PdfText(target);
    ASSERT_FALSE(text.empty());
    for (const char* shown : {"Jane Example", "Example Works", "www.jane.example.net",
                              "you@your-site.example.org"})  // no custom value: the default
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    for (const char* gone : {"Olivia Brandt", "Brightfield Media", "brightfield-media.example.com"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    const std::string pdf = UncompressedPdf(target);
    EXPECT_NE(pdf.find("aff=JANE42"), std::string::npos);
    EXPECT_EQ(pdf.find("VENDOR123"), std::string::npos);

    // The records of the run stay: every record of a key got the unique list's value.
    ASSERT_EQ(window->Formats().Count(), 15);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(window->Formats().Record(i).Value, "Jane Example");

    // The next save opens in the folder of the last one, with its name.
    Button("btnSaveRebrandablePDF")->click();
    ASSERT_EQ(dialogs.SaveRequests.size(), 2u);
    EXPECT_EQ(QFile::encodeName(dialogs.SaveRequests[1].Directory).toStdString() + "/", Dir());
    EXPECT_EQ(dialogs.SaveRequests[1].FileName, QStringLiteral("rebranded.pdf"));
}

TEST_F(WindowRunTest, RebrandedPreviewOfAnEmptyFullListIsAnUnchangedCopy) {
    WriteFile("test.pdf", "a stale preview");
    Button("btnClear")->click();
    Button("btnPreviewBranded")->click();
    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    const std::string preview = PathIn("test.pdf");
    EXPECT_EQ(viewer.Opened, QStringList{QFile::decodeName(preview.c_str())});
    const std::string text = PdfText(preview);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, PdfText(PathIn("file.dat")));
}

TEST_F(WindowRunTest, FailedRebrandedPreviewOpensNothingAndLeavesNoStalePreview) {
    WriteFile("test.pdf", "a stale preview");
    WriteFile("file.dat", "no PDF any more");
    Button("btnPreviewBranded")->click();
    // The run checks the digest again on the bytes it reads: the replaced file is refused.
    EXPECT_EQ(StatusText(),
              QStringLiteral("You are attempting to rebrand another file. You can only rebrand a "
                             "unique rebrandable pdf!"));
    EXPECT_EQ(dialogs.Informations, QStringList{StatusText()});
    EXPECT_EQ(Gauge()->maximum(), 100);
    EXPECT_EQ(Gauge()->value(), 0);
    EXPECT_FALSE(FileExists(PathIn("test.pdf")));
    EXPECT_TRUE(viewer.Opened.isEmpty());
}

TEST_F(WindowRunTest, BrandedPreviewCopiesTheBrandedPdfAndOpensTheCopy) {
    WriteFile("test.pdf", "a stale preview");
    Button("btnPreviewOriginal")->click();
    EXPECT_EQ(testsupport::ReadBytes(PathIn("test.pdf")), testsupport::ReadBytes(PathIn("file.dat")));
    EXPECT_EQ(viewer.Opened, QStringList{QFile::decodeName(PathIn("test.pdf").c_str())});
    EXPECT_EQ(StatusText(), QString());  // no run
}

// While the run handles waiting events (once per row), clicks that would change the lists, the records
// or start another run are ignored.
TEST_F(WindowRunTest, ClicksDuringARunChangeNothing) {
    UniqueList()->SetCustomValue(kName, QStringLiteral("Jane Example"));
    const QStringList fullBefore = Captions(*FullList());
    const QStringList uniqueBefore = Captions(*UniqueList());
    bool clickedDuringRun = false;
    QString statusDuringRun;
    std::pair<int, int> gaugeDuringRun;
    dialogs.SaveAnswers.push_back(QFile::decodeName(PathIn("out.pdf").c_str()));
    dialogs.OnSaveDialog = [&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                clickedDuringRun = window->RunInProgress();
                statusDuringRun = StatusText();
                gaugeDuringRun = {Gauge()->maximum(), Gauge()->value()};
                Button("btnOpenPDF")->click();
                Button("btnClear")->click();
                CheckBox()->click();
                Button("btnSaveRebrandablePDF")->click();
                Button("btnPreviewBranded")->click();
                Button("btnPreviewOriginal")->click();
            },
            Qt::QueuedConnection);
    };
    Button("btnSaveRebrandablePDF")->click();

    EXPECT_TRUE(clickedDuringRun);
    // Events are handled first while the records are built, on the first row.
    EXPECT_EQ(statusDuringRun, QStringLiteral("Preparing variables to replace..."));
    EXPECT_EQ(gaugeDuringRun, std::make_pair(15, 1));
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    EXPECT_EQ(dialogs.SaveRequests.size(), 1u);
    EXPECT_TRUE(viewer.Opened.isEmpty());
    EXPECT_FALSE(FileExists(PathIn("test.pdf")));
    EXPECT_TRUE(dialogs.Warnings.isEmpty());
    EXPECT_TRUE(CheckBox()->isChecked());
    EXPECT_TRUE(UniqueList()->isVisible());
    EXPECT_EQ(Captions(*FullList()), fullBefore);
    EXPECT_EQ(Captions(*UniqueList()), uniqueBefore);
    EXPECT_EQ(UniqueList()->CustomValue(kName), QStringLiteral("Jane Example"));
    ASSERT_EQ(window->Formats().Count(), 15);
    EXPECT_EQ(window->Formats().Record(0).Value, "Jane Example");
    EXPECT_NE(PdfText(PathIn("out.pdf")).find("Jane Example"), std::string::npos);

    // After the run the controls work again.
    Button("btnClear")->click();
    EXPECT_EQ(FullList()->RowCount(), 0);
}

}  // namespace
