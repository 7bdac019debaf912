// velmora batch: one rebrand per CSV row on worker threads, each in its own engine instance.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/cli/cli_test_support.h"

namespace {

using namespace cli_test;

// Gives each test a package of one PDF with two variables: the text key NAME and a link key that
// is the replaced address part itself. A CSV header names its columns by these keys.
class BatchTest : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        package_ = MakePackage("latex-hyperref.pdf",
                               {"--text", "Theodore Vance=NAME", "--link", "harborlight.example.com"});
    }
    // Overwrites values.csv on each call, but the output folder is the same out, so a test that
    // compares two runs must move the first result away before it calls again.
    ProcessResult Batch(const std::string& csv, const std::string& jobs) {
        std::ofstream(Path("values.csv"), std::ios::binary) << csv;
        return Velmora({"batch", "--package", package_, "--values", Path("values.csv"), "--output-dir",
                        Path("out"), "--jobs", jobs});
    }
    std::string package_;
};

TEST_F(BatchTest, EveryGoodRowIsWrittenWithItsOwnValuesAndBadRowsAreReported) {
    // Rows are numbered from the first line after the header. Row 2 has a quoted comma and no
    // output name, so it becomes row-2.pdf; row 4 leaves the link empty and keeps the default; row
    // 5 repeats row 1's name; row 6 has 1 field instead of 3. The byte order mark must not become
    // part of the key NAME.
    const std::string csv =
        "\xEF\xBB\xBFNAME,harborlight.example.com,output\r\n"
        "Ada Byron,ada.example.com,ada.pdf\r\n"
        "\"Grace, Hopper\",grace.example.com,\r\n"
        "Evil,evil.example.com,../evil.pdf\r\n"
        "Alan Turing,,alan.pdf\r\n"
        "Dup,dup.example.com,ada.pdf\r\n"
        "Short row\r\n";

    const ProcessResult r = Batch(csv, "3");

    EXPECT_EQ(r.ExitCode, 1);
    // The whole text is compared, so the report must be in row order although three threads finish
    // in no fixed order.
    EXPECT_EQ(r.Out,
              "row 1\twritten\tada.pdf\tProcess complete!\n"
              "row 2\twritten\trow-2.pdf\tProcess complete!\n"
              "row 3\tfailed\t../evil.pdf\tthe output file name \"../evil.pdf\" is not a plain file name\n"
              "row 4\twritten\talan.pdf\tProcess complete!\n"
              "row 5\tfailed\tada.pdf\twrites the same file as row 1\n"
              "row 6\tfailed\trow-6.pdf\thas 1 fields, the header 3\n"
              "3 of 6 rows written\n");
    // From inside out, ../evil.pdf would land here, in the scratch folder itself.
    EXPECT_FALSE(fs::exists(Path("evil.pdf")));
    const struct {
        const char* file;
        const char* name;
        const char* host;
    } written[] = {{"ada.pdf", "Ada Byron", "ada.example.com"},
                   {"row-2.pdf", "Grace, Hopper", "grace.example.com"},
                   {"alan.pdf", "Alan Turing", "harborlight.example.com"}};  // empty cell: the default
    for (const auto& w : written) {
        SCOPED_TRACE(w.file);
        const fs::path pdf = Path("out/") + w.file;
        EXPECT_EQ(QpdfCheck(pdf), 0);
        EXPECT_EQ(Occurrences(PdfText(pdf), w.name), 3);
        for (const auto& uri : LinkUris(pdf)) {
            if (uri.rfind("https://", 0) == 0) {
                EXPECT_NE(uri.find(w.host), std::string::npos) << uri;
            }
        }
    }
}

TEST_F(BatchTest, ManyRowsOnManyThreadsGiveTheSameFilesAsOneThread) {
    std::string csv = "NAME\n";
    // i = 1 gives Person A and i = 12 gives Person L. Letters keep the names distinct; with
    // numbers, a search for Person 1 would also match Person 12.
    for (int i = 1; i <= 12; ++i) csv += std::string("Person ") + char('A' + i - 1) + "\n";

    const ProcessResult parallel = Batch(csv, "6");
    // Both runs write row-1.pdf to row-12.pdf into out, so the first set moves aside before the
    // second run replaces it.
    fs::rename(Path("out"), Path("parallel"));
    const ProcessResult serial = Batch(csv, "1");

    ASSERT_EQ(parallel.ExitCode, 0) << parallel.Out << parallel.Err;
    ASSERT_EQ(serial.ExitCode, 0) << serial.Out << serial.Err;
    for (int i = 1; i <= 12; ++i) {
        const std::string file = "row-" + std::to_string(i) + ".pdf";
        SCOPED_TRACE(file);
        EXPECT_EQ(PdfText(Path("parallel/" + file)), PdfText(Path("out/" + file)));
        EXPECT_EQ(Occurrences(PdfText(Path("out/" + file)), std::string("Person ") + char('A' + i - 1)), 3);
    }
}

TEST_F(BatchTest, RowsWritingOverThePackagesOwnFilesAreRefusedAndTheOthersKeepTheirValues) {
    // Output names that lead to the package's files: links beside them in the package folder.
    fs::create_symlink("file.dat", package_ + "/one.pdf");
    // This link holds the package path, while the one above holds a bare name that resolves inside
    // the package folder; both spellings must be recognised as package files.
    fs::create_symlink(package_ + "/variables.dat", package_ + "/three.pdf");
    const std::string csv =
        "NAME,output\n"
        "Row One,one.pdf\n"
        "Row Two,two.pdf\n"
        "Row Three,three.pdf\n"
        "Row Four,four.pdf\n";
    std::ofstream(Path("values.csv"), std::ios::binary) << csv;
    const std::string before = testsupport::ReadBytes(package_ + "/file.dat");

    const ProcessResult r = Velmora({"batch", "--package", package_, "--values", Path("values.csv"),
                                     "--output-dir", package_, "--jobs", "2"});

    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Out.find("row 1\tfailed\tone.pdf\t"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("row 3\tfailed\tthree.pdf\t"), std::string::npos) << r.Out;
    EXPECT_EQ(Occurrences(r.Out, "is a file of the package itself"), 2) << r.Out;
    EXPECT_NE(r.Out.find("2 of 4 rows written"), std::string::npos) << r.Out;
    EXPECT_EQ(testsupport::ReadBytes(package_ + "/file.dat"), before);
    EXPECT_EQ(Velmora({"list", "--package", package_}).ExitCode, 0);
    EXPECT_EQ(Occurrences(PdfText(package_ + "/two.pdf"), "Row Two"), 3);
    EXPECT_EQ(Occurrences(PdfText(package_ + "/four.pdf"), "Row Four"), 3);
    // Row 1 was refused, and its value must not carry over into a later row.
    EXPECT_EQ(Occurrences(PdfText(package_ + "/four.pdf"), "Row One"), 0);
}

TEST_F(BatchTest, AStoppedBatchLeavesNoTemporaryFileAndSaysWhichRowsWereWritten) {
    std::string csv = "NAME\n";
    for (int i = 1; i <= 300; ++i) csv += "Person " + std::to_string(i) + "\n";
    std::ofstream(Path("values.csv"), std::ios::binary) << csv;
    const std::vector<std::string> batch = {
        VELMORA_BIN,        "batch",        "--package", package_, "--values",
        Path("values.csv"), "--output-dir", Path("out"), "--jobs", "4"};
    // prefix goes before the batch command and suffix after it. timeout with --preserve-status
    // passes on the program's own exit status, so SIGTERM (15) must give 143 and SIGINT (2) 130,
    // while the program's own --timeout gives 124.
    const struct {
        const char* name;
        std::vector<std::string> prefix, suffix;
        int exitCode;
    } stops[] = {
        {"timeout", {}, {"--timeout", "0.4"}, 124},
        {"SIGTERM", {"/usr/bin/timeout", "--preserve-status", "-s", "TERM", "0.4"}, {}, 128 + SIGTERM},
        {"SIGINT", {"/usr/bin/timeout", "--preserve-status", "-s", "INT", "0.4"}, {}, 128 + SIGINT},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        // Files of the previous stop would otherwise be counted as this run's.
        fs::remove_all(Path("out"));
        std::vector<std::string> args = stop.prefix;
        args.insert(args.end(), batch.begin(), batch.end());
        args.insert(args.end(), stop.suffix.begin(), stop.suffix.end());

        const ProcessResult r = RunProcess(args);

        if (r.ExitCode == 0) continue;  // a machine fast enough for all rows in time stops nothing
        EXPECT_EQ(r.ExitCode, stop.exitCode) << r.Err;
        std::vector<std::string> files;
        // The iterator throws when the folder is missing, so the stop must come after out was
        // created, even if no row is finished.
        for (const auto& entry : fs::directory_iterator(Path("out")))
            files.push_back(entry.path().filename());
        for (const std::string& file : files) EXPECT_NE(file.front(), '.') << "left behind: " << file;
        // The number of files must equal the number reported: 87 files need the text "87 of 300
        // rows written".
        const std::string reported = std::to_string(files.size()) + " of 300 rows written";
        EXPECT_NE(r.Err.find(reported), std::string::npos) << r.Err;
        if (!files.empty()) {
            EXPECT_EQ(QpdfCheck(Path("out/" + files.front())), 0);
        }
    }
}

TEST_F(BatchTest, HeaderProblemsStopBeforeAnythingIsWritten) {
    // Exit code 1 stands for a CSV whose content is refused, 2 for a bad command line. The cases
    // share one scratch folder, so out must stay absent through all of them.
    const struct {
        const char* csv;
        const char* jobs;
        int exitCode;
        const char* message;
    } cases[] = {
        {"NAME,Unknown\nA,B\n", "1", 1, "\"Unknown\" is no variable"},
        {"NAME,NAME\nA,B\n", "1", 1, "appears twice"},
        {"", "1", 1, "no header row"},
        {"NAME\n\"open\n", "1", 1, "unclosed quote"},
        {"NAME\nA\n", "0", 2, "--jobs needs a whole number"},
        {"NAME\nA\n", "two", 2, "--jobs needs a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv);
        const ProcessResult r = Batch(c.csv, c.jobs);
        EXPECT_EQ(r.ExitCode, c.exitCode);
        EXPECT_NE(r.Err.find(c.message), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

}  // namespace
