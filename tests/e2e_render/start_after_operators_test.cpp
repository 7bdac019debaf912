// Where a new value starts when operators stand between the records of its line: a font change, a Td, marked
// content, horizontal scaling, rise and character spacing. Each line of a hand-written page draws
// "Look for the " and "Limited Edition" as separate records with one of them in between; velmora rebrand
// replaces "Limited Edition", and the new first word must start where "Limited" started (pdftotext -bbox).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/e2e_render/page_inspection.h"
#include "tests/support/minimal_pdf.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e_render;

const char* const kLines[] = {
    "/F2 11 Tf ( Limited Edition) Tj /F1 11 Tf",       // the font changes, the match starts after a space
    "50 0 Td (Limited Edition) Tj",                    // the text position moves inside the line
    "/Span <</MCID 1>> BDC (Limited Edition) Tj EMC",  // marked content around the match
    "120 Tz (Limited Edition) Tj 100 Tz",              // horizontal scaling
    "3 Ts (Limited Edition) Tj 0 Ts",                  // rise
    "1 Tc (Limited Edition) Tj 0 Tc",                  // character spacing
    "[-250 (Limited Edition)] TJ",                     // a TJ that opens with a displacement
};

std::string PageContent() {
    std::string content;
    int y = 700;
    for (const char* between : kLines) {
        content += "BT /F1 11 Tf 50 " + std::to_string(y) + " Td (Look for the ) Tj " + between +
                   " ( badge.) Tj ET\n";
        y -= 20;
    }
    return content;
}

// A one-page PDF with Helvetica and Helvetica-Bold (standard fonts, WinAnsi) and the content above.
std::string HandWrittenPdf() {
    const std::string content = PageContent();
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 750] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R "
        "/F2 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
    };
    return testsupport::MinimalPdf(objects, "1.4");
}

std::vector<Word> Named(const std::vector<Word>& words, const std::string& text) {
    std::vector<Word> out;
    for (const Word& word : words)
        if (word.Text == text) out.push_back(word);
    return out;
}

TEST(StartAfterOperatorsTest, TheNewValueStartsWhereTheOldTextStarted) {
    const fs::path dir = fs::temp_directory_path() / ("velmora_e2e_start_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string input = (dir / "in.pdf").string(), output = (dir / "out.pdf").string();
    std::ofstream(input, std::ios::binary) << HandWrittenPdf();

    const std::string package = (dir / "pkg").string();
    const ProcessResult packaged = RunProcess(
        {VELMORA_BIN, "package", input, "--output-dir", package, "--text", "Limited Edition=NAME"});
    ASSERT_EQ(packaged.ExitCode, 0) << packaged.Err;
    const ProcessResult run = RunProcess({VELMORA_BIN, "rebrand", "--package", package, "--output", output,
                                          "--set", "NAME=Rare Collector Print"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err << run.Out;

    const std::vector<Word> before = Named(PageWords(input, 1), "Limited");
    const std::vector<Word> after = Named(PageWords(output, 1), "Rare");
    ASSERT_EQ(before.size(), std::size(kLines));
    ASSERT_EQ(after.size(), std::size(kLines));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(after[i].Bounds.XMin, before[i].Bounds.XMin, 0.5) << kLines[i];
        EXPECT_NEAR(after[i].Bounds.YMax, before[i].Bounds.YMax, 0.5) << kLines[i];
    }
    fs::remove_all(dir);
}

}  // namespace
