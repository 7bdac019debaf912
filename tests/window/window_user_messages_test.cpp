// What the window tells the user: variables a run could not apply, failed saves with their reason,
// previews that cannot be shown, and the preview folder when the package folder is read-only. And the
// "Edit custom values" column taking the room of an enlarged window.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <filesystem>

#include "digest/md5.h"
#include "platform/files.h"
#include "tests/window/window_test_support.h"

namespace {

// Takes the power to ignore file permissions from this thread while it lives, so that a read-only folder
// is read-only also for root (the tests run as root in CI).
class WithoutPermissionOverride {
  public:
    // Pid 0 in the header stands for the calling thread. The sets found here stay untouched in
    // saved_, because the reduced sets are a copy, so the destructor puts back exactly what was
    // there.
    WithoutPermissionOverride() {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Both capabilities have numbers below 32, so their bits sit in the first element. Only
        // the effective set loses them; the permitted set still holds them, and without that the
        // destructor could not raise them again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &header_, saved_); }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

  private:
    // Version 3 of the interface splits the capability bits over two data elements, which is why
    // saved_ and reduced are arrays of two.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

class WindowMessagesTest : public WindowTest {
  protected:
    void SaveAs(const std::string& name) {
        // The answer must be queued before the click, because the click runs the whole save and
        // asks for the file name on the way.
        dialogs.SaveAnswers.push_back(QFile::decodeName(PathIn(name).c_str()));
        Button("btnSaveRebrandablePDF")->click();
    }
};

// The fifth field is the page and, for a link, the sixth is the annotation number on that page.
// Both records apply to the demo PDF; the failing records further down name other pages or
// annotations.
const char* const kDemoRecords[] = {
    "1^Olivia Brandt^Your Name^Text^1^^Olivia Brandt",
    "1^https://www.mailpilot.example.com/signup?aff=VENDOR123^YOUR-ID^Link^2^1^VENDOR123",
};

}  // namespace

TEST_F(WindowMessagesTest, ClearEmptiesBothListsAndTheWindowStaysLoaded) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    // The typed value gives Clear something beyond the loaded rows to discard; if it survived, the
    // preview below would differ from the vendor's file.
    UniqueList()->SetCustomValue(0, QStringLiteral("typed"));
    Button("btnClear")->click();
    EXPECT_EQ(FullList()->RowCount(), 0);
    EXPECT_EQ(UniqueList()->RowCount(), 0);
    EXPECT_TRUE(UniqueList()->isVisible());
    for (const char* name : {"btnClear", "btnPreviewOriginal", "btnPreviewBranded", "btnSaveRebrandablePDF"})
        EXPECT_TRUE(Button(name)->isEnabled()) << name;

    // What the user sees is what the run uses: the preview is the vendor's PDF unchanged.
    Button("btnPreviewBranded")->click();
    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    EXPECT_EQ(PdfText(PathIn("test.pdf")), PdfText(PathIn("file.dat")));
}

TEST_F(WindowMessagesTest, VariablesNotAppliedAreListedInOneMessageAfterTheRun) {
    CopyDemoPdf();
    WriteVariables({
        kDemoRecords[0],
        "1^Olivia Brandt^Your Name^Text^3^^Olivia Brandt",  // not on page 3
        "1^https://www.mailpilot.example.com/signup?aff=VENDOR123^YOUR-ID^Link^2^3^VENDOR123",  // no link
        "1^https://www.example-hosting.com/?aff=VENDOR123^YOUR-ID^Link^2^99^VENDOR123",         // none at all
    });
    CreateWindow();
    Load();
    SaveAs("out.pdf");

    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    ASSERT_TRUE(FileExists(PathIn("out.pdf")));
    ASSERT_EQ(dialogs.Informations.size(), 1);
    const QString message = dialogs.Informations.front();
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("The rebranded PDF was written, but 3 variables were not applied")))
        << message.toStdString();
    for (const char* line :
         {"text \"Olivia Brandt\" on page 3: the text is not on its page",
          "link \"https://www.mailpilot.example.com/signup?aff=VENDOR123\" on page 2: annotation "
          "3 is not a link",
          "link \"https://www.example-hosting.com/?aff=VENDOR123\" on page 2: there is no "
          "annotation 99"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(line))) << line << "\n" << message.toStdString();
    // Of the four records only the applied one names page 1; the others name pages 3, 2 and 2, so
    // this phrase could come from no other.
    EXPECT_FALSE(message.contains(QStringLiteral("on page 1"))) << "the applied variable is not listed";

    // A run that applies everything says nothing more.
    dialogs.Informations.clear();
    WriteVariables({kDemoRecords[0], kDemoRecords[1]});
    Load();
    SaveAs("all.pdf");
    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    EXPECT_TRUE(dialogs.Informations.isEmpty()) << dialogs.Informations.join(QLatin1Char('\n')).toStdString();
}

// Each of the three failures must give one message with the same words as the status bar. The
// messages are cleared between the saves, so that each comparison with a one-element list covers
// one save.
TEST_F(WindowMessagesTest, FailedSaveShowsItsReasonInTheStatusBarAndInAMessage) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    const std::string target = PathIn("missing/out.pdf");
    dialogs.SaveAnswers.push_back(QFile::decodeName(target.c_str()));
    Button("btnSaveRebrandablePDF")->click();

    const QString expected = QStringLiteral("Cannot create the output file! ") +
                             QFile::decodeName(target.c_str()) + QStringLiteral(": the folder ") +
                             QFile::decodeName(PathIn("missing").c_str()) + QStringLiteral(" does not exist");
    EXPECT_EQ(StatusText(), expected);
    EXPECT_EQ(dialogs.Informations, QStringList{expected});

    // The branded PDF replaced after the load: the run's own digest check refuses it.
    WriteFile("file.dat", "no PDF any more");
    dialogs.Informations.clear();
    SaveAs("out.pdf");
    EXPECT_EQ(StatusText(),
              QStringLiteral("You are attempting to rebrand another file. You can only rebrand a "
                             "unique rebrandable pdf!"));
    EXPECT_EQ(dialogs.Informations, QStringList{StatusText()});

    // A package whose PDF is bad from the start: the engine's words for it, naming the file.
    const std::string badDigest = DigestToHex(BytesDigest("no PDF any more", 15));
    WriteVariables({"1^Olivia Brandt^Your Name^Text^1^^Olivia Brandt"}, &badDigest);
    Load();
    dialogs.Informations.clear();
    SaveAs("out.pdf");
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Cannot open the branded PDF! ") +
                                        QFile::decodeName(PathIn("file.dat").c_str()) + QStringLiteral(": ")))
        << StatusText().toStdString();
    EXPECT_EQ(dialogs.Informations, QStringList{StatusText()});
}

TEST_F(WindowMessagesTest, AViewerThatCannotStartIsReported) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    viewer.Starts = false;
    for (const char* button : {"btnPreviewBranded", "btnPreviewOriginal"}) {
        SCOPED_TRACE(button);
        dialogs.Informations.clear();
        Button(button)->click();
        ASSERT_EQ(dialogs.Informations.size(), 1);
        EXPECT_TRUE(dialogs.Informations.front().startsWith(
            QStringLiteral("No PDF viewer could be started to show the preview. It is ") +
            QFile::decodeName(PathIn("test.pdf").c_str())))
            << dialogs.Informations.front().toStdString();
    }
}

TEST_F(WindowMessagesTest, AFailedCopyForTheBrandedPreviewIsReportedAndNothingIsOpened) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    // A folder where the preview goes: the copy cannot be renamed over it.
    std::filesystem::create_directory(PathIn("test.pdf"));
    // This button shows a plain copy of the branded PDF, so the copying is what fails here.
    // Renaming a file onto a folder gives EISDIR, whose system text ends the expected message.
    Button("btnPreviewOriginal")->click();
    EXPECT_TRUE(viewer.Opened.isEmpty());
    ASSERT_EQ(dialogs.Informations.size(), 1);
    EXPECT_EQ(dialogs.Informations.front(),
              QStringLiteral("The branded PDF could not be copied for the preview. ") +
                  QFile::decodeName(PathIn("test.pdf").c_str()) + QStringLiteral(": Is a directory"));
}

TEST_F(WindowMessagesTest, PreviewsOfAReadOnlyPackageGoToAPrivateTemporaryFolder) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    // 0555 takes away the write bit, so no file can be created in the package folder, while
    // reading and entering it still work.
    ASSERT_EQ(chmod(Dir().c_str(), 0555), 0);
    {
        // The scope covers just the two clicks, the code that must meet the read-only folder. The
        // capabilities come back at its end.
        const WithoutPermissionOverride readOnlyForEveryone;
        Button("btnPreviewBranded")->click();
        Button("btnPreviewOriginal")->click();
    }
    // Write permission returns before the checks, so an ASSERT that ends the test early cannot
    // leave behind a folder whose contents cannot be deleted.
    chmod(Dir().c_str(), 0755);

    EXPECT_EQ(StatusText(), QStringLiteral("Process complete!"));
    EXPECT_TRUE(dialogs.Informations.isEmpty()) << dialogs.Informations.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(viewer.Opened.size(), 2);
    EXPECT_EQ(viewer.Opened[0], viewer.Opened[1]);
    const std::string preview = QFile::encodeName(viewer.Opened[0]).toStdString();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 would
    // mean that the path begins with the package folder.
    EXPECT_NE(preview.rfind(Dir(), 0), 0u) << preview;
    EXPECT_EQ(std::filesystem::path(preview).filename(), "test.pdf");
    EXPECT_EQ(PdfText(preview), PdfText(PathIn("file.dat")));
    struct stat folder {};
    ASSERT_EQ(stat(std::filesystem::path(preview).parent_path().c_str(), &folder), 0);
    // 0077 selects the permission bits of group and others: a folder with mode 0700 gives 0, one
    // with 0755 gives 0055 and fails.
    EXPECT_EQ(folder.st_mode & 0077, 0u) << "the folder is the user's alone";
    EXPECT_FALSE(FileExists(PathIn("test.pdf")));
}

TEST_F(WindowMessagesTest, TheCustomValueColumnTakesTheRoomOfAnEnlargedWindow) {
    CopyDemoPackage();
    CreateWindow();
    Load();
    // Wide enough for every column's contents, then wider still.
    window->resize(1400, window->height());
    // Resizing reaches the layout and the header through events; without handling them here the
    // sizes read below could be the old ones.
    QCoreApplication::processEvents();
    QHeaderView* columns = UniqueList()->header();
    const int column = VariableListView::ColumnOf(kCustomValue);
    // length() is the sum of all section sizes, so equality means neither unused room nor
    // overflow. Only from this starting point must the column grow by the full 300 pixels added
    // below.
    EXPECT_EQ(columns->length(), UniqueList()->viewport()->width()) << "the room is taken already";
    const int before = columns->sectionSize(column);
    const int othersBefore = columns->length() - before;
    window->resize(window->width() + 300, window->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(columns->sectionSize(column), before + 300);
    EXPECT_EQ(columns->length() - columns->sectionSize(column), othersBefore)
        << "the other columns keep theirs";
    EXPECT_EQ(columns->length(), UniqueList()->viewport()->width());
}
