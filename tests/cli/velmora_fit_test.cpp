// --fit on the command line: batch fits exactly as rebrand does, --verbose says what was fitted and which
// fonts drew each value.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/cli/cli_test_support.h"

namespace {

using namespace cli_test;

class FitCommandTest : public ScratchTest {
  protected:
    void SetUp() override {
        ScratchTest::SetUp();
        package_ = MakePackage("latex-hyperref.pdf", {"--text", "Tom=NAME"});
    }
    ProcessResult Rebrand(const std::string& value, const std::string& out, std::vector<std::string> flags) {
        std::vector<std::string> args = {"rebrand", "--package", package_,       "--output",
                                         Path(out), "--set",     "NAME=" + value};
        args.insert(args.end(), flags.begin(), flags.end());
        return Velmora(args);
    }
    std::string package_;
};

// What --verbose says about fitting: its lines without those that name the fonts that drew each value.
std::string FitLines(const std::string& err) {
    return std::regex_replace(err, std::regex("drew .*\n"), "");
}

TEST_F(FitCommandTest, VerboseNamesTheFontsThatDrewEachValue) {
    // The CMR10 subset draws "Tom"; it has no Z or ë, so its twin Latin Modern draws "Zoë" whole.
    const ProcessResult own = Rebrand("Tom", "own.pdf", {"--verbose"});
    ASSERT_EQ(own.ExitCode, 0) << own.Err;
    EXPECT_EQ(own.Err, "drew \"Tom\" on page 1 with CMR10 (the document's font)\n");
    const ProcessResult twin = Rebrand("Zo\xc3\xab", "twin.pdf", {"--verbose"});
    ASSERT_EQ(twin.ExitCode, 0) << twin.Err;
    EXPECT_EQ(twin.Err, "drew \"Zo\xc3\xab\" on page 1 with LMRoman10-Regular (its design twin)\n");
    // Without --verbose nothing is said.
    EXPECT_EQ(Rebrand("Tom", "quiet.pdf", {}).Err, "");
}

// pdfTeX's bitmap Type 3 font has no name: the log says so, and the face that draws what it lacks is the one
// whose letters have its widths (Latin Modern), not a sans.
TEST_F(FitCommandTest, VerboseNamesAFontWithoutANameAndTheFaceItsWidthsChose) {
    const std::string package = MakePackage("latex-type3-base14.pdf", {"--force", "--text", "lease=WORD"});
    const auto rebrand = [&](const std::string& value, const std::string& out) {
        return Velmora(
            {"rebrand", "--package", package, "--output", Path(out), "--set", "WORD=" + value, "--verbose"});
    };
    const ProcessResult own = rebrand("sale", "own.pdf");
    ASSERT_EQ(own.ExitCode, 0) << own.Err;
    EXPECT_EQ(own.Err, "drew \"sale\" on page 1 with [unnamed] (the document's font)\n");
    const ProcessResult twin = rebrand("Zo\xc3\xab", "twin.pdf");
    ASSERT_EQ(twin.ExitCode, 0) << twin.Err;
    EXPECT_EQ(twin.Err, "drew \"Zo\xc3\xab\" on page 1 with LMRoman10-Regular (its design twin)\n");
}

TEST_F(FitCommandTest, VerboseSaysWhatWasFittedOnStderr) {
    const ProcessResult fitted = Rebrand("Toms", "fit.pdf", {"--fit", "--verbose"});
    ASSERT_EQ(fitted.ExitCode, 0) << fitted.Err;
    EXPECT_EQ(fitted.Out, "Process complete!\n");
    EXPECT_TRUE(
        std::regex_match(FitLines(fitted.Err), std::regex("fitted \"Toms\" on page 1: horizontal scaling "
                                                          "[0-9]+\\.[0-9]%, size [0-9]+\\.[0-9]%\n")))
        << fitted.Err;

    const ProcessResult tooLong = Rebrand("Thomas", "long.pdf", {"--fit", "--verbose"});
    EXPECT_TRUE(std::regex_match(FitLines(tooLong.Err),
                                 std::regex("fitted \"Thomas\" on page 1: horizontal scaling "
                                            "85\\.0%, size 85\\.0%; still [0-9]+\\.[0-9] pt too long\n")))
        << tooLong.Err;

    // Without --fit nothing is fitted, so --verbose has nothing to say about fitting.
    const ProcessResult plain = Rebrand("Thomas", "plain.pdf", {"--verbose"});
    ASSERT_EQ(plain.ExitCode, 0);
    EXPECT_EQ(FitLines(plain.Err), "");
    EXPECT_NE(ReadFile(Path("plain.pdf")), ReadFile(Path("long.pdf")));
}

TEST_F(FitCommandTest, BatchWritesWhatRebrandWritesWithAndWithoutFit) {
    std::ofstream(Path("values.csv"), std::ios::binary) << "NAME,output\nThomas,thomas.pdf\nAl,al.pdf\n";
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "--fit" : "without --fit");
        std::vector<std::string> batch = {"batch",
                                          "--package",
                                          package_,
                                          "--values",
                                          Path("values.csv"),
                                          "--output-dir",
                                          Path(fit ? "fit" : "plain")};
        if (fit) batch.push_back("--fit");
        const ProcessResult r = Velmora(batch);
        ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        for (const char* value : {"Thomas", "Al"}) {
            const std::string name = std::string(value) == "Al" ? "al.pdf" : "thomas.pdf";
            ASSERT_EQ(Rebrand(value, "single.pdf",
                              fit ? std::vector<std::string>{"--fit"} : std::vector<std::string>{})
                          .ExitCode,
                      0);
            EXPECT_EQ(ReadFile(Path(std::string(fit ? "fit/" : "plain/") + name)),
                      ReadFile(Path("single.pdf")))
                << value;
        }
    }
    EXPECT_NE(ReadFile(Path("fit/thomas.pdf")), ReadFile(Path("plain/thomas.pdf")));
    EXPECT_EQ(ReadFile(Path("fit/al.pdf")), ReadFile(Path("plain/al.pdf")));  // nothing to fit
}

}  // namespace
