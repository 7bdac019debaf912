// Opening, importing and writing whole documents, checked with qpdf and poppler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine_handle.h"
#include "test_support.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Runs whole documents through open, import and write, and checks the results from outside the
// engine with qpdf, rendered pages and the folder's contents. The parameterized cases come first:
// every corpus PDF plus a generated sample is copied and compared, then a table of good and bad
// inputs is opened. The remaining tests take the output side: when the target is replaced, what is
// refused, and what is left behind after a failure. Each test works in a scratch folder of its
// own, and an engine instance needs its document imported before an output is opened, and an open
// output before the closing call that writes it.
std::vector<std::string> RoundTripCases() {
    std::vector<std::string> cases = {"generated-sample"};
    std::error_code ec;
    // With the error_code form a missing or unreadable corpus folder gives an empty iteration
    // instead of an exception. That matters because this runs while the tests are being
    // registered; the generated sample is then the one case left.
    for (const auto& entry : fs::directory_iterator(CORPUS_DIR, ec)) {
        if (entry.path().extension() == ".pdf") cases.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted to keep the test order stable.
    // Sorting starts at the second element, which leaves the generated sample in front.
    std::sort(cases.begin() + 1, cases.end());
    return cases;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

// Open, import, write without changes: the copy is valid, has the same pages, annotations and outlines, and
// renders to the same pixels.
TEST_P(RoundTrip, CopyIsValidAndLooksTheSame) {
    ScratchFolder scratch;
    fs::path input = fs::path(CORPUS_DIR) / GetParam();
    // This name stands for no corpus file: the path built above is dropped and the sample is
    // written into the scratch folder.
    if (GetParam() == "generated-sample") {
        input = scratch / "sample.pdf";
        WriteSamplePdf(input);
    }
    fs::path output = scratch / "copy.pdf";
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), input));
    ASSERT_TRUE(WriteDocument(engine.get(), output));

    ToolResult check = QpdfCheck(output);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(Summarize(output), Summarize(input));
    std::vector<std::string> before = RenderPages(input, scratch.path());
    std::vector<std::string> after = RenderPages(output, scratch.path());
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the page
    // numbers of the first.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t page = 0; page < before.size(); ++page) {
        // Compared inside EXPECT_TRUE so that a difference reports the page number; EXPECT_EQ
        // would print both rendered pages in full.
        EXPECT_TRUE(after[page] == before[page]) << "page " << page + 1 << " renders differently";
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "a-b.pdf" becomes "a_b_pdf". Names must also be
                             // unique: two corpus files that differ only in punctuation would
                             // collide here.
                             std::string name;
                             for (char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Unchanged streams are copied raw: the page content of the copy is byte for byte the original's.
TEST(Documents, UnchangedStreamsAreCopiedRaw) {
    ScratchFolder scratch;
    fs::path input = scratch / "sample.pdf";
    WriteSamplePdf(input);
    // Compress the sample's streams so that a decode-and-recompress would show.
    ASSERT_EQ(RunTool({"qpdf", "--compress-streams=y", "--recompress-flate", "--compression-level=1",
                       input.string(), (scratch / "packed.pdf").string()})
                  .exitCode,
              0);
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), scratch / "packed.pdf"));
    ASSERT_TRUE(WriteDocument(engine.get(), scratch / "copy.pdf"));
    // Object numbers differ after writing; compare the first page's content through the page's reference.
    auto pageContent = [&](const fs::path& file) {
        // qpdf lists each page with a "content:" line followed by its stream references. For
        // "content:\n    7 0 R" the steps below skip the 8 characters of the label, then the line
        // break and spaces, cut after " R" to get "7 0 R", and keep "7" as the object number. Only
        // the first stream of the first page is looked at.
        ToolResult ref = RunTool({"qpdf", "--show-pages", file.string()});
        std::string text = ref.output;
        std::size_t at = text.find("content:");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return a string.
        EXPECT_NE(at, std::string::npos) << text;
        std::string object = text.substr(at + 8);
        object = object.substr(object.find_first_not_of(" \n"));
        object = object.substr(0, object.find(" R") + 2);
        std::string number = object.substr(0, object.find(' '));
        // The raw form prints the stream as stored, before any filter is undone, so a recompressed
        // stream would differ even if it decodes to the same content.
        return RunTool({"qpdf", "--show-object=" + number, "--raw-stream-data", file.string()}).output;
    };
    std::string original = pageContent(scratch / "packed.pdf");
    // Without this check two empty outputs would count as equal and the comparison would prove
    // nothing.
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(pageContent(scratch / "copy.pdf"), original);
}

// One row of the Opening table. The input is made by a function, not stored as a path, because it
// has to be built in the scratch folder of the running test, which does not exist yet when the
// table is registered.
struct OpenCase {
    std::string name;
    std::function<fs::path(const ScratchFolder&)> make;  // gives the path to open
    // Given to the engine on opening and, for documents that open, to qpdf when it checks the
    // copy.
    const char* password;
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpenCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const OpenCase& openCase, std::ostream* out) {
    *out << openCase.name;
}

fs::path Sample(const ScratchFolder& scratch) {
    fs::path file = scratch / "sample.pdf";
    WriteSamplePdf(file);
    return file;
}

// Encrypts the sample with a 256-bit key. The owner password is fixed and differs from the user
// password in every case; an empty user password gives a file that is encrypted but opens without
// asking.
fs::path Encrypted(const ScratchFolder& scratch, const std::string& userPassword) {
    fs::path file = scratch / "encrypted.pdf";
    ToolResult made = RunTool(
        {"qpdf", "--encrypt", userPassword, "owner", "256", "--", Sample(scratch).string(), file.string()});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return file;
}

// The xref offsets point nowhere: qpdf must rebuild the table.
fs::path DamagedXref(const ScratchFolder& scratch) {
    std::string bytes = ReadBytes(Sample(scratch));
    // The leading line break keeps the search from stopping at "startxref", where "xref" follows a
    // "t".
    std::size_t xref = bytes.rfind("\nxref");
    std::size_t trailer = bytes.find("trailer", xref);
    std::size_t start = bytes.rfind("startxref");
    // Digits are changed in place, so the table keeps its length and layout while its numbers
    // become wrong: an entry "0000000015 00000 n" turns into "0000000077 00000 n". Zeros stay as
    // they are.
    for (std::size_t i = xref + 1; i < trailer; ++i) {
        if (bytes[i] >= '1' && bytes[i] <= '9') bytes[i] = '7';
    }
    // The new text is 20 characters long, 10 for the keyword line and 10 for the number line, so
    // it overwrites the old offset and whatever followed it within those 20 bytes.
    bytes.replace(start, 20, "startxref\n999999999\n");
    fs::path file = scratch / "damaged.pdf";
    WriteBytes(file, bytes);
    return file;
}

// The catalog lost its page tree.
fs::path NoPageTree(const ScratchFolder& scratch) {
    std::string bytes = ReadBytes(Sample(scratch));
    // Old and new key are both 7 characters long, so every byte offset in the file stays right and
    // the missing page tree is the only damage.
    bytes.replace(bytes.find("/Pages "), 7, "/Pagez ");
    fs::path file = scratch / "nopages.pdf";
    WriteBytes(file, bytes);
    return file;
}

fs::path WithBytes(const ScratchFolder& scratch, const std::string& bytes) {
    fs::path file = scratch / "file.pdf";
    WriteBytes(file, bytes);
    return file;
}

// Larger than the engine accepts; sparse, so it costs no space.
fs::path Huge(const ScratchFolder& scratch) {
    fs::path file = scratch / "huge.pdf";
    WriteBytes(file, "%PDF-1.4\n");
    // 2 << 30 is 2147483648, so the file ends one byte past 2 GiB. The part added by resizing
    // reads as zeros; the header written before it makes the file start like a PDF.
    fs::resize_file(file, (2ull << 30) + 1);
    return file;
}

class Opening : public ::testing::TestWithParam<OpenCase> {};

TEST_P(Opening, OpensExactlyTheReadableDocuments) {
    ScratchFolder scratch;
    fs::path input = GetParam().make(scratch);
    EngineHandle engine;
    ASSERT_NE(pdfCreateNewPDFA(engine.get(), ""), 0);
    int32_t opened = pdfOpenImportFileA(engine.get(), input.c_str(), 0, GetParam().password);
    // A refused open must also leave nothing behind to import, so the import that follows has to
    // fail too.
    if (!GetParam().opens) {
        EXPECT_LT(opened, 0);
        EXPECT_LT(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 0);
        return;
    }
    ASSERT_GE(opened, 0);
    // Every case that opens is made from the same sample, whether plain, damaged or encrypted, so
    // the 2 pages and 4 annotations below hold for all of them.
    EXPECT_EQ(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 2);
    EXPECT_EQ(pdfGetPageCount(engine.get()), 2);
    EXPECT_EQ(pdfGetAnnotCount(engine.get()), 4);
    fs::path output = scratch / "copy.pdf";
    ASSERT_TRUE(WriteDocument(engine.get(), output));
    ToolResult check = QpdfCheck(output, GetParam().password);  // the copy keeps the encryption
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// The two "secret" rows use the same kind of file and differ only in the password given, so
// together they show that the password decides. Row names become test names and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Documents, Opening,
    ::testing::Values(
        OpenCase{"Missing", [](const ScratchFolder& s) { return s / "absent.pdf"; }, "", false},
        OpenCase{"Folder", [](const ScratchFolder& s) { return s.path(); }, "", false},
        OpenCase{"Empty", [](const ScratchFolder& s) { return WithBytes(s, ""); }, "", false},
        OpenCase{"Text", [](const ScratchFolder& s) { return WithBytes(s, "just some text\nnot a PDF\n"); },
                 "", false},
        OpenCase{"Huge", Huge, "", false}, OpenCase{"NoPageTree", NoPageTree, "", false},
        OpenCase{"Plain", Sample, "", true}, OpenCase{"DamagedXref", DamagedXref, "", true},
        OpenCase{"EmptyUserPassword", [](const ScratchFolder& s) { return Encrypted(s, ""); }, "", true},
        OpenCase{"NeedsPassword", [](const ScratchFolder& s) { return Encrypted(s, "secret"); }, "", false},
        OpenCase{"PasswordGiven", [](const ScratchFolder& s) { return Encrypted(s, "secret"); }, "secret",
                 true}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// Import adopts the opened document only into a document without pages, at scale 1.
TEST(Documents, ImportNeedsAnOpenFileAndAnEmptyDocument) {
    ScratchFolder scratch;
    fs::path input = Sample(scratch);
    EngineHandle engine;
    EXPECT_LT(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 0);  // nothing opened
    ASSERT_GE(pdfOpenImportFileA(engine.get(), input.c_str(), 0, ""), 0);
    // The refused scale must not use up the opened file: the next import succeeds without opening
    // it again.
    EXPECT_LT(pdfImportPDFFile(engine.get(), 1, 0.5, 1.0), 0);
    EXPECT_EQ(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 2);
    EXPECT_NE(pdfHaveOpenDoc(engine.get()), 0);
    // Opened once more so that the refusal below is due to the existing pages and not to a missing
    // import file.
    ASSERT_GE(pdfOpenImportFileA(engine.get(), input.c_str(), 0, ""), 0);
    EXPECT_LT(pdfImportPDFFile(engine.get(), 1, 1.0, 1.0), 0);  // the document has pages already
    EXPECT_EQ(pdfGetPageCount(engine.get()), 2);
}

// Lists bare names in sorted order, so a test can compare the whole folder with a fixed list. A
// temporary file left behind shows up as an extra name.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Output, ReplacesTheTargetWithTheCompleteFileOnly) {
    ScratchFolder scratch;
    fs::path input = Sample(scratch);
    fs::path target = scratch / "out.pdf";
    WriteBytes(target, "earlier file");
    // Mode 0640, set so that the check after the write can tell that the new file took over the
    // permissions of the one it replaced.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), input));
    ASSERT_NE(pdfOpenOutputFileA(engine.get(), target.c_str()), 0);
    EXPECT_EQ(ReadBytes(target), "earlier file");  // nothing replaced before the write
    ASSERT_NE(pdfCloseFile(engine.get()), 0);
    EXPECT_EQ(QpdfCheck(target).exitCode, 0);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<fs::path>{"out.pdf", "sample.pdf"}));
    // The instance is reusable afterwards.
    EXPECT_EQ(pdfHaveOpenDoc(engine.get()), 0);
    ASSERT_TRUE(ImportDocument(engine.get(), input));
    EXPECT_TRUE(WriteDocument(engine.get(), scratch / "again.pdf"));
}

TEST(Output, RefusesWhatCannotBeCreated) {
    ScratchFolder scratch;
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), Sample(scratch)));
    EXPECT_EQ(pdfOpenOutputFileA(engine.get(), (scratch / "no-folder" / "out.pdf").c_str()), 0);
    EXPECT_EQ(pdfOpenOutputFileA(engine.get(), scratch.path().c_str()), 0);
    EXPECT_EQ(pdfOpenOutputFileA(engine.get(), (scratch.path().string() + "/").c_str()), 0);
    EXPECT_EQ(pdfOpenOutputFileA(engine.get(), ""), 0);
    EXPECT_EQ(pdfCloseFile(engine.get()), 0);  // no output open
    // None of the refused paths may leave a file or folder behind.
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<fs::path>{"sample.pdf"}));
}

TEST(Output, LeavesSpecialFilesAtTheTargetAlone) {
    ScratchFolder scratch;
    const fs::path fifo = scratch / "fifo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", scratch / "device.pdf");
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), Sample(scratch)));
    // The device is tried both through a symbolic link and directly. For the FIFO the refusal also
    // has to come without waiting: a plain blocking open for writing would hang, as nobody reads
    // from it.
    for (const fs::path& target : {fifo, scratch / "device.pdf", fs::path("/dev/null")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(pdfOpenOutputFileA(engine.get(), target.c_str()), 0);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A FIFO put in place of the target while the document is written is not replaced either.
    const fs::path later = scratch / "later.pdf";
    ASSERT_NE(pdfOpenOutputFileA(engine.get(), later.c_str()), 0);
    // mkfifo fails if the name exists, so its success also shows that opening the output created
    // nothing under the target's name.
    ASSERT_EQ(::mkfifo(later.c_str(), 0600), 0);
    EXPECT_EQ(pdfCloseFile(engine.get()), 0);
    EXPECT_TRUE(fs::is_fifo(later));
    EXPECT_EQ(FilesIn(scratch.path()),
              (std::vector<fs::path>{"device.pdf", "fifo.pdf", "later.pdf", "sample.pdf"}));
}

// Lowers the file size limit for the length of a scope: writes beyond it fail like a full disk does, also
// for root.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // EFBIG, so it has to be set before the limit is lowered.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit goes down. The hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler does, so no write can meet the low limit
        // with the default action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(Output, FailedWriteLeavesTheTargetAndNoTemporaryFile) {
    ScratchFolder scratch;
    fs::path target = scratch / "out.pdf";
    WriteBytes(target, "earlier file");
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), Sample(scratch)));
    ASSERT_NE(pdfOpenOutputFileA(engine.get(), target.c_str()), 0);
    {
        // The limit holds for the whole process, so its scope covers just the closing call that
        // writes the file; the checks below run with the old limit.
        FileSizeLimit limit(512);
        EXPECT_EQ(pdfCloseFile(engine.get()), 0);
    }
    EXPECT_EQ(ReadBytes(target), "earlier file");
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<fs::path>{"out.pdf", "sample.pdf"}));
}

TEST(Output, DeletingTheInstanceBeforeWritingLeavesNothing) {
    ScratchFolder scratch;
    EngineHandle engine;
    ASSERT_TRUE(ImportDocument(engine.get(), Sample(scratch)));
    ASSERT_NE(pdfOpenOutputFileA(engine.get(), (scratch / "out.pdf").c_str()), 0);
    // Delete also clears the handle's pointer, so the destructor does not delete the instance a
    // second time.
    EXPECT_NE(engine.Delete(), 0);
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<fs::path>{"sample.pdf"}));
}

}  // namespace
}  // namespace enginetest
