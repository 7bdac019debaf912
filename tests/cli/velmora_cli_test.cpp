// velmora end to end: the real engine library on corpus PDFs from real producers, checked with
// pdftotext and qpdf; exit codes and messages for bad input.
#include <gtest/gtest.h>

#include "tests/cli/cli_test_support.h"

namespace {

using namespace cli_test;

// ---- package, list and rebrand on each producer's document ----

struct CorpusRebrand {
    const char* pdf;
    const char* text;      // a text of the document (within one line)
    const char* newText;   // occurs nowhere in the document
    const char* linkPart;  // part of link addresses to replace; "" when the document has no links
    const char* newLinkPart;
};

class RebrandCorpusTest : public ScratchTest, public ::testing::WithParamInterface<CorpusRebrand> {};

TEST_P(RebrandCorpusTest, NewValuesReplaceEveryOccurrenceAndTheFileStaysValid) {
    const CorpusRebrand& c = GetParam();
    const std::string original = kCorpus + "/" + c.pdf;
    // The text gets the key NAME through =NAME, while the link option names no key, so the address
    // part becomes its own key, as the list check and the second --set rely on.
    std::vector<std::string> packageArgs = {"--text", std::string(c.text) + "=NAME"};
    if (*c.linkPart) packageArgs.insert(packageArgs.end(), {"--link", c.linkPart});
    const std::string package = MakePackage(c.pdf, packageArgs);

    const ProcessResult list = Velmora({"list", "--package", package});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;
    // The leading line break pins NAME to the start of a row, so the same word in a later column
    // cannot satisfy the check.
    EXPECT_NE(list.Out.find(std::string("\nNAME\tText\t")), std::string::npos) << list.Out;
    if (*c.linkPart) {
        EXPECT_NE(list.Out.find(std::string("\n") + c.linkPart + "\tLink\t"), std::string::npos) << list.Out;
    }

    std::vector<std::string> args = {"rebrand",
                                     "--package",
                                     package,
                                     "--output",
                                     Path("out.pdf"),
                                     "--set",
                                     std::string("NAME=") + c.newText};
    if (*c.linkPart) args.insert(args.end(), {"--set", std::string(c.linkPart) + "=" + c.newLinkPart});
    const ProcessResult run = Velmora(args);

    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out, "Process complete!\n");
    EXPECT_EQ(run.Err, "");  // no progress when stderr is no terminal
    const std::string before = PdfText(original);
    const std::string after = PdfText(Path("out.pdf"));
    // Without this guard a text that pdftotext does not find in the original would pass the next
    // check as 0 equal to 0.
    ASSERT_GT(Occurrences(before, c.text), 0);
    EXPECT_EQ(Occurrences(after, c.newText), Occurrences(before, c.text)) << after;
    EXPECT_EQ(Occurrences(after, c.text), 0) << after;
    EXPECT_EQ(QpdfCheck(Path("out.pdf")), 0);
    if (*c.linkPart) {
        int oldLinks = 0, newLinks = 0;
        // Each comparison adds 1 or 0, so this counts the addresses that contain the part, not the
        // occurrences within them.
        for (const auto& uri : LinkUris(original)) oldLinks += uri.find(c.linkPart) != std::string::npos;
        for (const auto& uri : LinkUris(Path("out.pdf"))) {
            EXPECT_EQ(uri.find(c.linkPart), std::string::npos) << uri;
            newLinks += uri.find(c.newLinkPart) != std::string::npos;
        }
        EXPECT_GT(oldLinks, 0);
        EXPECT_EQ(newLinks, oldLinks);
    }
}

// Each text must stand in its PDF and each new text must not. Two rows have empty link parts,
// which switches off the link option, the link value and the link checks together.
const CorpusRebrand kCorpusRebrands[] = {
    {"latex-hyperref.pdf", "Theodore Vance", "Mira Solano", "harborlight.example.com", "velmora.example.net"},
    {"writer-unicode.pdf", "Ingrid Solberg", "Mira Solano", "saltmarsh.example.org", "velmora.example.net"},
    {"cairo-links-damaged.pdf", "Bluefin Analytics GmbH", "Velmora Labs AG", "bluefin.example.com",
     "velmora.example.net"},
    {"ghostscript-type3.pdf", "Amelia Hart", "Mira Solano", "copperleaf.example.net", "velmora.example.net"},
    {"reportlab-forms.pdf", "Marcus Ellery", "Mira Solano", "juniperfinch.example.com",
     "velmora.example.net"},
    {"qpdf-multistream.pdf", "Priya Raman", "Mira Solano", "", ""},
    {"qpdf-overlay.pdf", "Amelia Hart", "Mira Solano", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Producers, RebrandCorpusTest, ::testing::ValuesIn(kCorpusRebrands),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique: latex-hyperref.pdf becomes
                             // latex_hyperref. Two PDFs that differ only after the first dot would
                             // clash.
                             std::string name = info.param.pdf;
                             name = name.substr(0, name.find('.'));
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

// ---- rebrand on one package: bad input (a message, a non-zero exit, nothing at the output path), the
// existing output file, duplicates, progress ----

class PackagedRebrandTest : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        package_ = MakePackage("latex-hyperref.pdf", {"--text", "Theodore Vance=NAME"});
    }
    std::string package_;
};

TEST_F(PackagedRebrandTest, EachMistakeIsReportedAndNothingIsWritten) {
    fs::create_directories(Path("empty"));
    fs::create_directories(Path("other"));
    // Each file is usable on its own, but the variables belong to a different PDF than the one
    // beside them, which is the mismatch that the "package of another PDF" case needs.
    fs::copy_file(package_ + "/variables.dat", Path("other/variables.dat"));
    fs::copy_file(kCorpus + "/writer-unicode.pdf", Path("other/file.dat"));
    const std::string out = Path("out.pdf");
    // Code 2 marks a malformed command line, and 1 a well-formed one that names a wrong key,
    // package or output. The cases run in turn against the same package_ and out, so none may
    // alter them.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;  // in stderr, or in stdout for a run that started
    } cases[] = {
        {"unknown key",
         {"--package", package_, "--output", out, "--set", "NOPE=x"},
         1,
         "\"NOPE\" is no variable"},
        {"key in other letter case",
         {"--package", package_, "--output", out, "--set", "name=x"},
         1,
         "did you mean \"NAME\"?"},
        {"malformed --set",
         {"--package", package_, "--output", out, "--set", "NAME"},
         2,
         "not of the form KEY=VALUE"},
        {"no output given", {"--package", package_}, 2, "missing option --output"},
        {"unknown option",
         {"--package", package_, "--output", out, "--colour"},
         2,
         "unknown option --colour"},
        {"no package files",
         {"--package", Path("empty"), "--output", out},
         1,
         "Your variables configuration file don't exists. Please reinstall again!"},
        {"package of another PDF",
         {"--package", Path("other"), "--output", out},
         1,
         "You are attempting to rebrand another file. You can only rebrand a unique rebrandable pdf!"},
        {"output folder missing",
         {"--package", package_, "--output", Path("missing/out.pdf")},
         1,
         "Cannot create the output file!"},
        {"output is the package's PDF",
         {"--package", package_, "--output", package_ + "/file.dat"},
         1,
         "is a file of the package itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "rebrand");

        const ProcessResult r = Velmora(args);

        EXPECT_EQ(r.ExitCode, c.exitCode);
        // Joins both streams, since errors of a started run appear on stdout; the check does not
        // tell which stream carried the message.
        EXPECT_NE((r.Err + r.Out).find(c.message), std::string::npos) << r.Err << r.Out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(Path("missing")));
    }
    // The last case names file.dat as the output, so this shows that the refusal came before the
    // file was damaged.
    EXPECT_EQ(QpdfCheck(package_ + "/file.dat"), 0);
}

TEST_F(PackagedRebrandTest, FailedRunKeepsTheFileThatWasThere) {
    // A page number that is no integer ends the run in the engine stage.
    std::string variables = ReadFile(package_ + "/variables.dat");
    // Keeps the first line of variables.dat, up to and including its line break, and replaces all
    // records with one. Its fields are separated by ^, and the fifth holds "first" where the page
    // number belongs.
    variables = variables.substr(0, variables.find('\n') + 1) + "1^Theodore Vance^x^Text^first^^NAME\n";
    std::ofstream(package_ + "/variables.dat", std::ios::binary | std::ios::trunc) << variables;
    std::ofstream(Path("out.pdf")) << "my earlier copy";

    const ProcessResult failed = Velmora({"rebrand", "--package", package_, "--output", Path("out.pdf")});

    EXPECT_EQ(failed.ExitCode, 1);
    EXPECT_EQ(failed.Out, "'first' is not a valid integer value\n");
    // The old text must be intact byte for byte, so the output path may not be emptied or replaced
    // before the run has succeeded.
    EXPECT_EQ(ReadFile(Path("out.pdf")), "my earlier copy");
    for (const auto& entry : fs::directory_iterator(dir_)) {  // no temporary left behind
        EXPECT_TRUE(entry.path().filename() == "pkg" || entry.path().filename() == "out.pdf") << entry.path();
    }
}

TEST_F(PackagedRebrandTest, SuccessfulRunReplacesTheExistingFile) {
    std::ofstream(Path("out.pdf")) << "my earlier copy";

    const ProcessResult r =
        Velmora({"rebrand", "--package", package_, "--output", Path("out.pdf"), "--set", "NAME=Ada"});

    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(QpdfCheck(Path("out.pdf")), 0);
    EXPECT_EQ(Occurrences(PdfText(Path("out.pdf")), "Ada"), 3);
}

TEST_F(PackagedRebrandTest, KeepDuplicatesSetsEveryRecordOfTheKey) {
    // Without merging, --set goes to every full-list row of the key: both pages change.
    const ProcessResult r = Velmora({"rebrand", "--package", package_, "--output", Path("out.pdf"), "--set",
                                     "NAME=Ada", "--keep-duplicates"});

    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const std::string text = PdfText(Path("out.pdf"));
    EXPECT_EQ(Occurrences(text, "Ada"), 3);
    EXPECT_EQ(Occurrences(text, "Theodore Vance"), 0);
}

TEST_F(PackagedRebrandTest, ProgressAppearsOnATerminalAndIsWipedAtTheEnd) {
    // Progress is drawn only when stderr is a terminal, which RunProcess does not offer because it
    // captures stderr in a file.
    const ProcessResult r = RunProcessWithTerminalStderr(
        {VELMORA_BIN, "rebrand", "--package", package_, "--output", Path("out.pdf"), "--set", "NAME=Ada"});

    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "Process complete!\n");
    EXPECT_NE(r.Err.find("Replacing variables... [##############################] 100%"), std::string::npos)
        << r.Err;
    // The carriage return goes back to the first column and the escape sequence erases to the end
    // of the line, so whatever is printed next starts on an empty line.
    EXPECT_EQ(r.Err.substr(r.Err.size() - 4), "\r\033[K");
}

// ---- list: verification first ----

TEST_F(ScratchTest, ListVerifiesThePackageWithTheWindowsMessages) {
    // The first text has no =KEY, so the text is its own key; WAVE=W gives the text WAVE the key
    // W. The expected list shows both forms.
    const std::string package =
        MakePackage("latex-hyperref.pdf", {"--text", "Theodore Vance", "--text", "WAVE=W"});
    fs::create_directories(Path("only-variables"));
    fs::copy_file(package + "/variables.dat", Path("only-variables/variables.dat"));

    const ProcessResult ok = Velmora({"list", "--package", package});
    const ProcessResult noPdf = Velmora({"list", "--package", Path("only-variables")});

    EXPECT_EQ(ok.ExitCode, 0) << ok.Err;
    // Compared in full, so columns, row order and the merging of repeated texts are fixed:
    // Theodore Vance is on two pages but has one row, with page 1.
    EXPECT_EQ(ok.Out,
              "KEY\tTYPE\tPAGE\tDEFAULT VALUE\tTAGGED TEXT\n"
              "Theodore Vance\tText\t1\tTheodore Vance\tTheodore Vance\n"
              "W\tText\t1\tWAVE\tWAVE\n");
    EXPECT_EQ(noPdf.ExitCode, 1);
    EXPECT_EQ(noPdf.Err, "velmora: Your rebrandable pdf don't exists. Please reinstall again!\n");
    // Verification comes before output, so not even the header row may be printed.
    EXPECT_EQ(noPdf.Out, "");
}

TEST_F(ScratchTest, PackageRefusesTextsAndLinksThatAreNotThere) {
    // The ^ in a^b is the field separator of variables.dat, so storing that text would shift the
    // fields after it.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"text on no page", {"--text", "Nobody Here"}, 1, "\"Nobody Here\" is on no page"},
        {"link part in no address", {"--link", "nowhere.example"}, 1, "contains \"nowhere.example\""},
        {"separator in a text", {"--text", "a^b"}, 1, "cannot store"},
        {"no output folder", {}, 2, "missing option --output-dir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"package", kCorpus + "/latex-hyperref.pdf"};
        // The case is recognised by its name, so renaming it in the table would also give it
        // --output-dir and change what it tests.
        if (std::string(c.name) != "no output folder") args.insert(args.end(), {"--output-dir", Path("pkg")});
        args.insert(args.end(), c.args.begin(), c.args.end());

        const ProcessResult r = Velmora(args);

        EXPECT_EQ(r.ExitCode, c.exitCode);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Path("pkg/variables.dat")));
        EXPECT_FALSE(fs::exists(Path("pkg/file.dat")));
    }
}

// ---- scan: valid JSON whose texts agree with pdftotext and whose --find counts agree with the corpus ----

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    // Read while GoogleTest registers the tests, before any test body runs, so a new row in the
    // table adds a test without a change here.
    std::istringstream table(ReadFile(kCorpus + "/cases.tsv"));
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        // Takes what stands before the first tab; a line without a tab is taken whole, because
        // find then returns npos. Blank lines would add a test with an empty file name.
        if (!line.empty()) files.push_back(line.substr(0, line.find('\t')));
    }
    return files;
}

class ScanCorpusTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScanCorpusTest, JsonAgreesWithPdftotextAndTheSearchTable) {
    // The comparison is in the Python script, which gets the program, the corpus folder and one
    // PDF name. Only its exit code decides; its stderr explains a failure.
    const ProcessResult r = RunProcess({"/usr/bin/python3", CHECK_SCAN, VELMORA_BIN, kCorpus, GetParam()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ScanCorpusTest, ::testing::ValuesIn(CorpusFiles()), [](const auto& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
});

TEST(ScanTest, PlainListingShowsRecordsLinksAndMatches) {
    const ProcessResult r = Velmora({"scan", "--find", "Theodore Vance", kCorpus + "/latex-hyperref.pdf"});

    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("page 1\n"), std::string::npos);
    EXPECT_NE(r.Out.find("  link handle=0 uri=\"https://www.harborlight.example.com/contact\"\n"),
              std::string::npos);
    EXPECT_NE(r.Out.find("  find \"Theodore Vance\" count=2\n"), std::string::npos);
    EXPECT_NE(r.Out.find("  link handle=2 uri=\"https://www.harborlight.example.com\"\n"), std::string::npos);
}

TEST(ScanTest, BadArgumentsAndUnreadableFiles) {
    // Code 2 is for arguments refused as such, 1 for a file that cannot be opened as a PDF:
    // cases.tsv exists but is no PDF, and the last path does not exist.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"scan"}, 2, "exactly one PDF"},
        {{"scan", "--find", "", kCorpus + "/latex-hyperref.pdf"}, 2, "non-empty"},
        {{"scan", "--jsn", kCorpus + "/latex-hyperref.pdf"}, 2, "unknown option --jsn"},
        {{"scan", kCorpus + "/cases.tsv"}, 1, "cannot open"},
        {{"scan", "/nonexistent.pdf"}, 1, "cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult r = Velmora(c.args);
        EXPECT_EQ(r.ExitCode, c.exitCode);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
    }
}

// ---- help and usage ----

TEST(UsageTest, HelpForEveryCommandAndUsageErrors) {
    const ProcessResult general = Velmora({"--help"});
    EXPECT_EQ(general.ExitCode, 0);
    // rfind with position 0 can match only at the start, so this means that the output begins with
    // the usage line.
    EXPECT_EQ(general.Out.rfind("Usage: velmora <command>", 0), 0u);
    for (const char* command : {"list", "rebrand", "batch", "scan", "package"}) {
        SCOPED_TRACE(command);
        const ProcessResult help = Velmora({command, "--help"});
        EXPECT_EQ(help.ExitCode, 0);
        EXPECT_EQ(help.Out.rfind(std::string("Usage: velmora ") + command, 0), 0u);
        EXPECT_EQ(Velmora({command, "--no-such-option"}).ExitCode, 2);
    }
    EXPECT_EQ(Velmora({}).ExitCode, 2);
    EXPECT_EQ(Velmora({"frobnicate"}).ExitCode, 2);
}

// ---- the libraries the program loads ----

// A package is a folder from a vendor, and users run velmora from inside one: libraries of the names the
// program and its engine need, found in the current folder, are never loaded.
TEST_F(ScratchTest, LibrariesInTheCurrentFolderAreNeverLoaded) {
    // Text files under library names: a loader that picked one up would stop with an error, and
    // the run below would not exit with 0.
    for (const char* name :
         {"libstdc++.so.6", "libc.so.6", "libdynapdf.so", "libqpdf.so.29", "libfontconfig.so.1"})
        std::ofstream(Path(name)) << "not a library\n";
    const fs::path before = fs::current_path();
    // The child inherits this folder. The change affects the whole test process, so it is undone
    // right after the run and before the checks; relative program or corpus paths would no longer
    // resolve here.
    fs::current_path(dir_);
    const ProcessResult r = Velmora({"scan", "--find", "Theodore Vance", kCorpus + "/latex-hyperref.pdf"});
    fs::current_path(before);

    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("  find \"Theodore Vance\" count=2\n"), std::string::npos) << r.Out;
}

// ---- the demo package that ships beside the window ----

TEST_F(ScratchTest, DemoPackageRebrandsEveryVariable) {
    const std::string samples = SAMPLES_DIR;
    if (!fs::exists(samples + "/file.dat")) GTEST_SKIP() << "the demo package is not in samples/ yet";
    const ProcessResult list = Velmora({"list", "--package", samples});
    ASSERT_EQ(list.ExitCode, 0) << list.Err;

    // Every text variable gets a value of its own; the link key gets a new affiliate id.
    std::vector<std::string> args = {"rebrand", "--package", samples, "--output", Path("demo.pdf")};
    std::vector<std::pair<std::string, std::string>> texts;  // old text, new value
    std::istringstream lines(list.Out);
    std::string line;
    std::getline(lines, line);  // header
    // n counts every row, link rows too, so letters may be skipped: if the row with n = 1 is a
    // link, the text values end in A, C, D. Distinct values let the final counts be checked text
    // by text.
    for (int n = 0; std::getline(lines, line); ++n) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        // getline yields no field after a trailing tab, so a row with an empty last column has 4
        // fields and fails the check below.
        for (std::string field; std::getline(fields, field, '\t');) columns.push_back(field);
        ASSERT_EQ(columns.size(), 5u) << line;
        const std::string value =
            columns[1] == "Text" ? "Velmora Value " + std::string(1, char('A' + n)) : "NEWID42";
        // Column 4 is the tagged text, which is what pdftotext finds in the old file; the key in
        // column 0 may differ from it.
        if (columns[1] == "Text") texts.emplace_back(columns[4], value);
        args.insert(args.end(), {"--set", columns[0] + "=" + value});
    }
    // Without text rows the loop at the end would check nothing and still pass.
    ASSERT_FALSE(texts.empty());

    const ProcessResult run = Velmora(args);

    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Out, "Process complete!\n");
    EXPECT_EQ(QpdfCheck(Path("demo.pdf")), 0);
    const std::string before = PdfText(samples + "/file.dat");
    const std::string after = PdfText(Path("demo.pdf"));
    for (const auto& [old, value] : texts) {
        SCOPED_TRACE(old);
        EXPECT_EQ(Occurrences(after, value), Occurrences(before, old));
        EXPECT_EQ(Occurrences(after, old), 0);
    }
    int newIds = 0;
    // The id must follow aff= in an address; the new value elsewhere in a link does not count.
    for (const auto& uri : LinkUris(Path("demo.pdf"))) newIds += uri.find("aff=NEWID42") != std::string::npos;
    EXPECT_GT(newIds, 0);
}

}  // namespace
