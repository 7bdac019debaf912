// A tagged text over a colour change keeps its colours: "the Limited Edition badge" with the two middle words
// red, rebranded as itself and as "the Rare Collector Print badge", must show the middle words red and the
// outer ones black. Checked on the pages rendered by pdftoppm, word by word (pdftotext -bbox), on PDFs from
// real producers and on a hand-written page whose red words are also bold.
#include <gtest/gtest.h>
#include <unistd.h>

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

constexpr int kDpi = 144;

// The ink of a word's box: pixels that are clearly red, and pixels that are dark and grey.
struct Ink {
    int Red = 0;
    int Black = 0;
};

Ink InkOf(const RgbImage& image, const Box& box) {
    Ink ink;
    const double scale = kDpi / 72.0;
    for (int y = static_cast<int>(box.YMin * scale);
         y < static_cast<int>(box.YMax * scale) && y < image.Height; ++y) {
        for (int x = static_cast<int>(box.XMin * scale);
             x < static_cast<int>(box.XMax * scale) && x < image.Width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            if (p[0] > 160 && p[1] < 110 && p[2] < 110) ++ink.Red;
            if (p[0] < 100 && p[1] < 100 && p[2] < 100) ++ink.Black;
        }
    }
    return ink;
}

// "/F1" Helvetica black, "/F2" Helvetica-Bold red in the middle of the sentence; the red words are underlined
// (a red rule from x 106.708, 86.676 wide, the width of "Limited Edition") and a link lies over them.
std::string HandWrittenPdf() {
    const std::string content =
        "BT /F1 12 Tf 40 700 Td 0 g (Look for the ) Tj 1 0 0 rg /F2 12 Tf (Limited Edition) Tj 0 g /F1 12 Tf "
        "( badge on every order.) Tj ET\n1 0 0 rg 106.708 698 86.676 0.8 re f\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 750] /Contents 4 0 R /Annots [7 0 R] /Resources << "
        "/Font << /F1 5 0 R /F2 6 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Type /Annot /Subtype /Link /Rect [106.708 697 193.384 710] /Border [0 0 0] /A << /S /URI /URI "
        "(http://example.com/) >> >>",
    };
    return testsupport::MinimalPdf(objects, "1.4");
}

class ColourRunsTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmora_e2e_colour_" + std::to_string(::getpid()) + "_" + std::string(GetParam()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        input_ = std::string(GetParam()) == "hand-written" ? (dir_ / "in.pdf").string()
                                                           : std::string(CORPUS_DIR) + "/" + GetParam();
        if (std::string(GetParam()) == "hand-written")
            std::ofstream(input_, std::ios::binary) << HandWrittenPdf();
        const ProcessResult packaged = RunProcess({VELMORA_BIN, "package", input_, "--output-dir", Package(),
                                                   "--text", "the Limited Edition badge=V"});
        ASSERT_EQ(packaged.ExitCode, 0) << packaged.Err;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Package() const { return (dir_ / "pkg").string(); }

    // Rebrands with value (empty: the tagged text itself) and returns the output.
    std::string Rebrand(const std::string& value) const {
        const std::string output = (dir_ / (value.empty() ? "identity.pdf" : "changed.pdf")).string();
        std::vector<std::string> args = {VELMORA_BIN, "rebrand", "--package", Package(), "--output", output};
        if (!value.empty()) args.insert(args.end(), {"--set", "V=" + value});
        const ProcessResult run = RunProcess(args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err << run.Out;
        return output;
    }

    // Each word of the sentence from "the" on, red or not, as "the Limited* Edition* badge".
    static std::string Colours(const std::string& pdf) {
        const RgbImage image = RenderPageRgb(pdf, 1, kDpi);
        const std::vector<Word> words = PageWords(pdf, 1);
        std::string out;
        for (size_t i = 0; i + 2 < words.size(); ++i) {
            if (words[i].Text != "Look" || words[i + 1].Text != "for") continue;
            for (size_t k = i + 2; k < words.size() && k < i + 8; ++k) {
                const Ink ink = InkOf(image, words[k].Bounds);
                const bool red = ink.Red > 10 && ink.Red > ink.Black;
                const bool black = ink.Black > 10 && ink.Red <= 2;
                if (!out.empty()) out += " ";
                out += words[k].Text + (red ? "*" : black ? "" : "?");
                if (words[k].Text == "badge") break;
            }
            break;
        }
        return out;
    }

  private:
    fs::path dir_;
    std::string input_;
};

TEST_P(ColourRunsTest, TheValueKeepsTheColoursOfTheTextItReplaces) {
    EXPECT_EQ(Colours(Rebrand("")), "the Limited* Edition* badge");
    EXPECT_EQ(Colours(Rebrand("the Rare Collector Print badge")), "the Rare* Collector* Print* badge");
}

INSTANTIATE_TEST_SUITE_P(Producers, ColourRunsTest,
                         ::testing::Values("latex-lmodern.pdf", "writer-carlito.pdf", "chromium-letter.pdf",
                                           "matplotlib-letter.pdf", "hand-written"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c != '\0' && *c != '.'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// The red words of the hand-written page are bold: the new words in red are drawn with the bold font of
// their record, the words around them with the regular one (the content's operators, read with qpdf); the
// underline and the link under the red words take the extent of the new red words (pdftotext -bbox).
TEST(ColourRunsFontTest, EachRunIsDrawnWithTheFontAndColourOfItsRecordAndTheUnderlineFollowsIt) {
    const fs::path dir =
        fs::temp_directory_path() / ("velmora_e2e_colour_font_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string input = (dir / "in.pdf").string(), output = (dir / "out.pdf").string();
    std::ofstream(input, std::ios::binary) << HandWrittenPdf();
    const std::string package = (dir / "pkg").string();
    ASSERT_EQ(RunProcess({VELMORA_BIN, "package", input, "--output-dir", package, "--text",
                          "the Limited Edition badge=V"})
                  .ExitCode,
              0);
    ASSERT_EQ(RunProcess({VELMORA_BIN, "rebrand", "--package", package, "--output", output, "--set",
                          "V=the Rare Collector Print badge"})
                  .ExitCode,
              0);
    const ProcessResult qdf =
        RunProcess({"/usr/bin/qpdf", "--qdf", "--object-streams=disable", output, (dir / "q.pdf").string()});
    ASSERT_EQ(qdf.ExitCode, 0) << qdf.Err;
    std::ifstream in(dir / "q.pdf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The text object (BT ... ET) that shows shown.
    auto textObjectOf = [&](const std::string& shown) {
        const size_t at = text.find(shown);
        if (at == std::string::npos) return std::string();
        const size_t begin = text.rfind("BT", at), end = text.find("ET", at);
        return text.substr(begin, end - begin);
    };
    const std::string red = textObjectOf("(Rare Collector Print)");
    EXPECT_NE(red.find("1 0 0 rg"), std::string::npos) << red;
    EXPECT_NE(red.find("/F2 "), std::string::npos) << red;
    const std::string after = textObjectOf("( badge)");
    EXPECT_NE(after.find("0 g"), std::string::npos) << after;
    EXPECT_NE(after.find("/F1 "), std::string::npos) << after;

    double first = 0, last = 0;
    for (const Word& word : PageWords(output, 1)) {
        if (word.Text == "Rare") first = word.Bounds.XMin;
        if (word.Text == "Print") last = word.Bounds.XMax;
    }
    ASSERT_GT(last, first);
    double ruleX = 0, ruleY = 0, ruleWidth = 0;
    const size_t rule = text.rfind("\n", text.find(" re f"));
    ASSERT_EQ(std::sscanf(text.c_str() + rule, " 1 0 0 rg %lf %lf %lf", &ruleX, &ruleY, &ruleWidth), 3);
    EXPECT_NEAR(ruleX, first, 0.5);
    EXPECT_NEAR(ruleX + ruleWidth, last, 0.5);
    double rect[4] = {};
    const size_t at = text.find("/Rect [");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + at + 7, "%lf %lf %lf %lf", &rect[0], &rect[1], &rect[2], &rect[3]),
              4);
    EXPECT_NEAR(rect[0], first, 0.5);
    EXPECT_NEAR(rect[2], last, 0.5);
    fs::remove_all(dir);
}

}  // namespace
