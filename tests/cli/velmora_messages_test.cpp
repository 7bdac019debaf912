// What velmora tells the user, end to end: the reasons of failures, variables that were not applied
// (warnings, --strict), contents that could not be read whole (nothing drawn over what stayed), link values
// percent-encoded, and the batch and package rules.
#include <algorithm>
#include <cstdlib>

#include "digest/md5.h"
#include "run/uri_encoding.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/minimal_pdf.h"

using namespace cli_test;

namespace {

// Runs the velmora program as a separate process and compares its exit code, its output and the
// files it leaves with fixed expectations. The fixture builds a package in the scratch folder, a
// test hands its path to the program, and the resulting PDF is read back as text, as link targets
// or as raw bytes. Packages built by the fixture share one folder, so a second one takes the place
// of the first. Exit code 0 stands for success, 1 for a failed run, 2 for a wrong command line and
// 3 for variables left unapplied under --strict. The percent-encoding function is also called
// directly, without the program.
const std::string kSamples = SAMPLES_DIR;

// The length counts the data alone: the line breaks after "stream" and before "endstream" are not
// part of it. The data goes in unescaped and unencoded, whatever filter the dictionary names.
std::string Stream(const std::string& dictionary, const std::string& data) {
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

const std::string kVendorText = "BT /F1 12 Tf 20 100 Td (Vendor Name) Tj ET";
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One page that draws a form, which draws the vendor's name and the next form, `depth` forms deep: every
// level shows the name at the same place.
std::string NestedFormsPdf(int depth) {
    // The references inside the strings rely on position: the first element is object 1, the
    // second object 2, and so on. Inserting an element here shifts the later ones and breaks the
    // references to them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << "
        "/F1 4 0 R >> /XObject << /X 6 0 R >> >> /Contents 5 0 R >>",
        kFont, Stream("", "/X Do")};
    for (int level = 0; level < depth; ++level) {
        // Five objects come before the forms, so level 0 is object 6. With a depth of 20 the forms
        // are objects 6 to 25, and level 0 refers to object 7.
        const int self = 6 + level;
        // The innermost form gets no reference, since the object after it would not exist. The
        // same empty string below also drops its "/X Do", which ends the chain.
        const std::string next =
            level + 1 < depth ? " /XObject << /X " + std::to_string(self + 1) + " 0 R >>" : std::string();
        // Each form carries its own resources, so the one name /X means a different form at every
        // level. The fonts have to be repeated for the same reason.
        objects.push_back(
            Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >>" +
                       next + " >>",
                   kVendorText + (next.empty() ? "" : " /X Do")));
    }
    return testsupport::MinimalPdf(objects);
}

// One page whose content stream has a filter no reader knows.
std::string UndecodableContentPdf() {
    // The data is in fact plain page content; only the filter's name makes it undecodable. A
    // reader that ignored the filter would therefore find the vendor's name here.
    return testsupport::MinimalPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >> "
         "/Contents 5 0 R >>",
         kFont, Stream("/Filter /VendorSecretDecode", kVendorText)});
}

// Builds packages for the tests below. Each has the PDF as file.dat and a variables.dat whose
// first line is the PDF's digest, followed by one record per line. A record's fields are separated
// by "^": the fourth is the kind (Text or Link), the fifth the page, the sixth the annotation
// number of a link, and the last the key that --set uses.
class MessagesTest : public ScratchTest {
  protected:
    // A package in "pkg" of the given PDF bytes with the given records.
    std::string WritePackage(const std::string& pdf, const std::vector<std::string>& records) {
        fs::create_directories(Path("pkg"));
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before the next line computes its digest. A named stream still open there could leave
        // part of them unwritten.
        std::ofstream(Path("pkg/file.dat"), std::ios::binary) << pdf;
        std::string variables = DigestToHex(FileDigest(Path("pkg/file.dat"))) + "\n";
        for (const std::string& record : records) variables += record + "\n";
        std::ofstream(Path("pkg/variables.dat"), std::ios::binary) << variables;
        return Path("pkg");
    }
    // The demo package with extra records after its own.
    std::string DemoPackageWith(const std::vector<std::string>& extra) {
        std::vector<std::string> records;
        std::istringstream lines(ReadFile(kSamples + "/variables.dat"));
        std::string line;
        // The old digest line is dropped because WritePackage puts a fresh one in front; kept, it
        // would be taken for a record.
        std::getline(lines, line);  // digest
        while (std::getline(lines, line))
            if (!line.empty()) records.push_back(line);
        records.insert(records.end(), extra.begin(), extra.end());
        return WritePackage(ReadFile(kSamples + "/file.dat"), records);
    }
};

}  // namespace

TEST_F(MessagesTest, FailuresCarryTheirReasonAfterTheMessage) {
    const std::string package = DemoPackageWith({});
    fs::create_directories(Path("folder.pdf"));
    std::ofstream(Path("text.pdf")) << "just some text, no PDF\n";
    std::ofstream(Path("nopages.pdf"), std::ios::binary) << testsupport::MinimalPdf({"<< /Type /Catalog >>"});
    // Each expected text is a fragment that must occur in the output, not the whole of it. The
    // text file case stops after the second path and its colon, which leaves the wording of the
    // reason open.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* shown;  // stdout for a run, stderr otherwise
    } cases[] = {
        {"output folder missing",
         {"rebrand", "--package", package, "--output", Path("missing/out.pdf")},
         "Cannot create the output file! {dir}/missing/out.pdf: the folder {dir}/missing does not exist"},
        {"output is a folder",
         {"rebrand", "--package", package, "--output", Path("folder.pdf")},
         "Cannot create the output file! {dir}/folder.pdf: is a folder"},
        {"scan of a folder",
         {"scan", Path("folder.pdf")},
         "cannot open \"{dir}/folder.pdf\" as a PDF: {dir}/folder.pdf: is a folder, not a file"},
        {"scan of a missing file",
         {"scan", Path("gone.pdf")},
         "cannot open \"{dir}/gone.pdf\" as a PDF: {dir}/gone.pdf: No such file or directory"},
        {"scan of a text file",
         {"scan", Path("text.pdf")},
         "cannot open \"{dir}/text.pdf\" as a PDF: {dir}/text.pdf: "},
        {"scan of a PDF without pages",
         {"scan", Path("nopages.pdf")},
         "cannot open \"{dir}/nopages.pdf\" as a PDF: {dir}/nopages.pdf: has no pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = c.shown;
        // The scratch folder is known only at run time, so the table writes {dir} for it. The loop
        // runs until none is left, as a message can name the path twice; 5 is the length of
        // "{dir}".
        for (size_t at; (at = shown.find("{dir}")) != std::string::npos;) shown.replace(at, 5, dir_.string());
        const ProcessResult r = Velmora(c.args);
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_NE((r.Out + r.Err).find(shown), std::string::npos) << r.Out << r.Err;
    }
}

TEST_F(MessagesTest, ATextVariableOnAPageThatIsNotThereEndsTheRunWithTheEngineReason) {
    // Page 9 lies outside the four-page document, and that ends the run. A text that is merely
    // missing from an existing page gives only a warning, as a later test shows with page 3.
    const std::string package = DemoPackageWith({"1^Olivia Brandt^Your Name^Text^9^^Olivia Brandt"});
    const ProcessResult r = Velmora({"rebrand", "--package", package, "--output", Path("out.pdf")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out,
              "The rebranded PDF could not be created! there is no page 9: the document has 4 pages\n");
    EXPECT_FALSE(fs::exists(Path("out.pdf")));
}

// A disk that fills up while the PDF is written: a file size limit makes the write fail the same way.
TEST_F(MessagesTest, AWriteThatFailsSaysWhy) {
    const std::string package = DemoPackageWith({});
    // Going over the limit normally kills a process with SIGXFSZ. The shell ignores that signal,
    // and an ignored signal stays ignored across exec, so the write returns an error that the
    // program can report. The first argument after the script becomes $0, here the program's path,
    // and the rest become "$@". Because of exec, the exit code is the program's own.
    const ProcessResult r =
        RunProcess({"/bin/sh", "-c", "ulimit -f 16; trap '' XFSZ; exec \"$0\" \"$@\"", VELMORA_BIN, "rebrand",
                    "--package", package, "--output", Path("out.pdf")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Out, "Cannot write the rebranded PDF! " + Path("out.pdf") + ": File too large\n") << r.Err;
    EXPECT_FALSE(fs::exists(Path("out.pdf")));
    // A search from the end that may start only at position 0 finds the text just when the name
    // begins with it. A leftover such as ".out.pdf" plus a suffix would thus be caught, while
    // "out.pdf" itself would not match.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".out.pdf", 0), std::string::npos)
            << "no temporary file left";
}

TEST_F(MessagesTest, VariablesNotAppliedAreWarningsAndStrictMakesThemAFailure) {
    // Both records point at pages that exist but name something that is not there: a text missing
    // from page 3, and annotation 3 of page 2, which is no link. They fail one by one, without
    // ending the run.
    const std::string package = DemoPackageWith({
        "1^Olivia Brandt^Your Name^Text^3^^Olivia Brandt",
        "1^https://www.example-hosting.com/?aff=VENDOR123^YOUR-ID^Link^2^3^VENDOR123",
    });
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "without --strict");
        std::vector<std::string> args = {"rebrand",
                                         "--package",
                                         package,
                                         "--output",
                                         Path("out.pdf"),
                                         "--set",
                                         "Olivia Brandt=Jane Example",
                                         "--set",
                                         "VENDOR123=JANE42"};
        if (strict) args.push_back("--strict");
        const ProcessResult r = Velmora(args);
        EXPECT_EQ(r.ExitCode, strict ? 3 : 0);
        // Only the exit code depends on --strict. The success message, the warnings and the
        // written PDF are expected to be the same in both rounds.
        EXPECT_EQ(r.Out, "Process complete!\n");
        EXPECT_EQ(
            r.Err,
            "velmora: warning: not applied: text \"Olivia Brandt\" on page 3: the text is not on its page\n"
            "velmora: warning: not applied: link \"https://www.example-hosting.com/?aff=VENDOR123\" on page "
            "2: "
            "annotation 3 is not a link\n");
        EXPECT_EQ(QpdfCheck(Path("out.pdf")), 0) << "the PDF is written all the same";
        EXPECT_EQ(Occurrences(PdfText(Path("out.pdf")), "Olivia Brandt"), 0);
    }
}

// Forms nested deeper than the search goes, each drawing the name at one place: replacing the levels that
// were searched would print the new name over the old one of the levels below. Nothing is replaced.
TEST_F(MessagesTest, TextInContentsNotReadWholeIsLeftAsItIsAndReported) {
    // The reason is the part of the warning that differs between the cases. The first PDF nests 40
    // forms, 8 more than the 32 levels named in its message.
    const struct {
        const char* name;
        std::string pdf;
        const char* reason;
    } cases[] = {
        {"forms nested 40 deep", NestedFormsPdf(40), "templates nested deeper than 32 levels"},
        {"content that cannot be decoded", UndecodableContentPdf(), "its data could not be decoded whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("pkg"));
        const std::string package = WritePackage(c.pdf, {"1^Vendor Name^Your Name^Text^1^^Vendor Name"});
        // The text of the untouched PDF serves as the baseline, so the comparison after the run
        // holds however much of the damaged or deeply nested content the text extraction can show.
        const std::string before = PdfText(package + "/file.dat");
        const ProcessResult r = Velmora({"rebrand", "--package", package, "--output", Path("out.pdf"),
                                         "--set", "Vendor Name=NEWNAME", "--strict"});
        EXPECT_EQ(r.ExitCode, 3) << r.Out << r.Err;
        EXPECT_EQ(r.Out, "Process complete!\n");
        // Matching at position 0 makes this the first thing on stderr, so no other warning may
        // come before it. The text stops at the opening bracket, behind which the reason follows.
        EXPECT_EQ(r.Err.rfind(
                      "velmora: warning: not applied: text \"Vendor Name\" on page 1: its page could not be "
                      "read whole, so it was left as it is (",
                      0),
                  0u)
            << r.Err;
        EXPECT_NE(r.Err.find(c.reason), std::string::npos) << r.Err;
        EXPECT_EQ(PdfText(Path("out.pdf")), before);
        // The raw bytes and the extracted text are both searched, since either can miss the name:
        // compressed streams hide it from a byte search, and extraction leaves out what it cannot
        // read.
        EXPECT_EQ(ReadFile(Path("out.pdf")).find("NEWNAME"), std::string::npos);
        EXPECT_EQ(PdfText(Path("out.pdf")).find("NEWNAME"), std::string::npos)
            << "nothing drawn over the old text";
    }
    // Within the depth the search goes, every level is replaced.
    fs::remove_all(Path("pkg"));
    const std::string package =
        WritePackage(NestedFormsPdf(20), {"1^Vendor Name^Your Name^Text^1^^Vendor Name"});
    // With --strict an exit code of 0 also proves that no variable was left unapplied.
    const ProcessResult r = Velmora({"rebrand", "--package", package, "--output", Path("out.pdf"), "--set",
                                     "Vendor Name=NEWNAME", "--strict"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // NestedFormsPdf(20) draws the name once per level, so 20 new names and no old one mean that
    // each level was changed exactly once.
    EXPECT_EQ(Occurrences(PdfText(Path("out.pdf")), "NEWNAME"), 20);
    EXPECT_EQ(Occurrences(PdfText(Path("out.pdf")), "Vendor Name"), 0);
}

TEST(UriEncoding, OnlyWhatCannotStandInAUriIsPercentEncoded) {
    // A percent sign stays as typed, so "50%25" does not turn into "50%2525". The byte 0xFC alone
    // is not valid UTF-8 and is read as the character U+00FC, whose UTF-8 form is the two bytes C3
    // BC. In that literal the escape ends before "r" because "r" is no hexadecimal digit.
    const std::pair<std::string, std::string> cases[] = {
        {"JANE42", "JANE42"},
        {"a b", "a%20b"},
        {"x\"<>\\^`{|}y", "x%22%3C%3E%5C%5E%60%7B%7C%7Dy"},
        {"tab\there\x7f", "tab%09here%7F"},
        {"Jürgen", "J%C3%BCrgen"},     // UTF-8
        {"J\xfcrgen", "J%C3%BCrgen"},  // Windows-1252 read as such, written as UTF-8
        {"50%25&x=1#top?/:@!$'()*+,;=~-._", "50%25&x=1#top?/:@!$'()*+,;=~-._"},  // as typed
        {"", ""},
    };
    for (const auto& [value, encoded] : cases) EXPECT_EQ(PercentEncodeForUri(value), encoded) << value;
}

TEST_F(MessagesTest, LinkValuesArePercentEncodedAndTextsKeepWhatWasTyped) {
    const std::string package = DemoPackageWith({});
    // The second key occurs both in a link and in a visible text, so a single value shows both
    // treatments in one run: encoded in the URI, unchanged on the page.
    const ProcessResult r = Velmora({"rebrand", "--package", package, "--output", Path("out.pdf"), "--set",
                                     "VENDOR123=Jürgen <42>", "--set",
                                     "www.brightfield-media.example.com=www.jürgen example.net"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::vector<std::string> uris = LinkUris(Path("out.pdf"));
    EXPECT_EQ(std::count(uris.begin(), uris.end(),
                         "https://www.mailpilot.example.com/signup?aff=J%C3%BCrgen%20%3C42%3E"),
              1);
    EXPECT_EQ(std::count(uris.begin(), uris.end(), "https://www.j%C3%BCrgen%20example.net/"), 1);
    EXPECT_NE(PdfText(Path("out.pdf")).find("www.jürgen example.net"), std::string::npos)
        << "the text as typed";
}

TEST_F(MessagesTest, ARepeatedSetForOneKeyIsAnError) {
    const std::string package = DemoPackageWith({});
    const ProcessResult r = Velmora({"rebrand", "--package", package, "--output", Path("out.pdf"), "--set",
                                     "VENDOR123=A", "--set", "VENDOR123=B"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("--set \"VENDOR123\" is given twice"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(Path("out.pdf")));
}

TEST_F(MessagesTest, BatchAddsPdfToNamesAndLeavesNoEmptyFolderWhenEveryRowFailed) {
    const std::string package = DemoPackageWith({});
    // The header names the variable that each further column sets. "first" has no extension and
    // gets one, while "second.PDF" keeps its own, which shows that the check ignores case.
    std::ofstream(Path("values.csv")) << "output,VENDOR123\nfirst,A\nsecond.PDF,B\n";
    ProcessResult r =
        Velmora({"batch", "--package", package, "--values", Path("values.csv"), "--output-dir", Path("out")});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_TRUE(fs::exists(Path("out/first.pdf")));
    EXPECT_TRUE(fs::exists(Path("out/second.PDF")));
    EXPECT_NE(r.Out.find("row 1\twritten\tfirst.pdf\tProcess complete!"), std::string::npos) << r.Out;

    // Every row fails (the branded PDF went bad after the check): the new folder does not stay behind.
    std::ofstream(Path("bad.csv")) << "output,VENDOR123\nx,\"a,b\",extra\n";
    // The quotes keep "a,b" together as one value, so the only row has three fields under a header
    // of two columns.
    r = Velmora({"batch", "--package", package, "--values", Path("bad.csv"), "--output-dir", Path("none")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Out.find("0 of 1 rows written"), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(Path("none")));
    // A folder that was there before stays.
    r = Velmora({"batch", "--package", package, "--values", Path("bad.csv"), "--output-dir", Path("out")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(fs::is_directory(Path("out")));

    // Not-applied variables: a warning per row, exit 3 with --strict.
    const std::string broken = DemoPackageWith({"1^Olivia Brandt^Your Name^Text^3^^Olivia Brandt"});
    // The package folder was just rewritten with a record that cannot be applied, so both
    // variables naming it now lead to the same changed package.
    r = Velmora({"batch", "--package", broken, "--values", Path("values.csv"), "--output-dir", Path("strict"),
                 "--strict"});
    EXPECT_EQ(r.ExitCode, 3) << r.Out << r.Err;
    // Rows are counted from 1 without the header, so row 2 is "second.PDF". The warning carries
    // the row number, since each row is a rebranding of its own.
    EXPECT_NE(
        r.Err.find(
            "velmora: warning: row 2: not applied: text \"Olivia Brandt\" on page 3: the text is not on "
            "its page\n"),
        std::string::npos)
        << r.Err;
}

TEST_F(MessagesTest, PackageRefusesToReplaceAPackageWithoutForceAndNeedsSomethingToFind) {
    const std::vector<std::string> make = {
        "package", kCorpus + "/latex-hyperref.pdf", "--output-dir", Path("pkg"), "--text", "Theodore Vance"};
    ASSERT_EQ(Velmora(make).ExitCode, 0);
    const std::string variables = ReadFile(Path("pkg/variables.dat"));

    // Another document and another text are used, so a replacement is bound to change
    // variables.dat. With the same input, the comparisons below could not tell a refused run from
    // one that replaced the package.
    std::vector<std::string> again = {
        "package", kCorpus + "/writer-unicode.pdf", "--output-dir", Path("pkg"), "--text", "Ingrid Solberg"};
    ProcessResult r = Velmora(again);
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("\"" + Path("pkg/file.dat") + "\" exists already; --force replaces the package"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(ReadFile(Path("pkg/variables.dat")), variables);

    again.push_back("--force");
    r = Velmora(again);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(ReadFile(Path("pkg/variables.dat")), variables);

    r = Velmora({"package", kCorpus + "/latex-hyperref.pdf", "--output-dir", Path("empty")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("no variables to find: give at least one --text or --link"), std::string::npos)
        << r.Err;
    // The arguments are rejected before the output folder is created.
    EXPECT_FALSE(fs::exists(Path("empty")));
}
