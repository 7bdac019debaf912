// velmora rebrand seen from outside: for one document of each producer, a text on one line of a page is
// replaced by a longer and by a shorter value, and the page is rendered (pdftoppm) and read back
// (pdftotext) to check that nothing but that line changed, that the rest of the line follows the new
// text, and that the new value reads where the old one was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/e2e_render/page_inspection.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e_render;

constexpr int kDpi = 72;                    // one pixel per point
constexpr int kAntiAliasTolerance = 8;      // grey levels a pixel may differ by between two renderings
constexpr int kMaxDifferingPixels = 4;      // pixels beyond that tolerance still accepted
constexpr double kBandMargin = 2.0;         // points added above and below the changed line
constexpr double kPositionTolerance = 0.5;  // points
constexpr double kGapTolerance = 0.15;      // of the line's height

const char* const kShorterValue = "Ada";

struct RenderCase {
    const char* name;
    std::string pdf;
    int page;
    const char* text;        // whole words, once on the page, on one line
    const char* longer;      // a longer value whose line still ends on the page
    const char* fixedTail;   // first word after it on that line that is placed on its own and must stay
                             // where it is; "" when the whole rest of the line follows the new text
    const char* knownFault;  // why this document is skipped until the engine is mended; "" for none
};

void PrintTo(const RenderCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\" on page " << c.page;
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Index of the first of `needle`'s words in `words`, or npos.
size_t FindWords(const std::vector<Word>& words, const std::vector<std::string>& needle) {
    for (size_t i = 0; i + needle.size() <= words.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < needle.size() && same; ++k) same = words[i + k].Text == needle[k];
        if (same) return i;
    }
    return std::string::npos;
}

// The words whose vertical middle lies in [top, bottom], left to right.
std::vector<Word> WordsInBand(const std::vector<Word>& words, double top, double bottom) {
    std::vector<Word> inBand;
    for (const Word& w : words) {
        const double middle = (w.Bounds.YMin + w.Bounds.YMax) / 2;
        if (middle >= top && middle <= bottom) inBand.push_back(w);
    }
    std::stable_sort(inBand.begin(), inBand.end(),
                     [](const Word& a, const Word& b) { return a.Bounds.XMin < b.Bounds.XMin; });
    return inBand;
}

// Where two renderings differ by more than the anti-aliasing tolerance, outside the region that may
// change: the rows of the band from its left edge on.
struct PixelDifference {
    int Count = 0;
    int XMin = 0, YMin = 0, XMax = -1, YMax = -1;  // pixels
};

PixelDifference CompareOutsideChange(const GrayImage& a, const GrayImage& b, int bandTop, int bandBottom,
                                     int bandLeft) {
    PixelDifference d;
    d.XMin = a.Width;
    d.YMin = a.Height;
    for (int y = 0; y < a.Height; ++y) {
        const bool inBand = y >= bandTop && y <= bandBottom;
        for (int x = 0; x < a.Width; ++x) {
            if (inBand && x >= bandLeft) continue;
            if (std::abs(a.At(x, y) - b.At(x, y)) <= kAntiAliasTolerance) continue;
            ++d.Count;
            d.XMin = std::min(d.XMin, x);
            d.YMin = std::min(d.YMin, y);
            d.XMax = std::max(d.XMax, x);
            d.YMax = std::max(d.YMax, y);
        }
    }
    return d;
}

class RebrandRenderTest : public ::testing::TestWithParam<RenderCase> {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmora_e2e_render_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_P(RebrandRenderTest, OnlyTheChangedLineChangesAndItsRestFollowsTheNewText) {
    const RenderCase& c = GetParam();
    if (*c.knownFault) GTEST_SKIP() << c.knownFault;
    const std::string package = Path("pkg");
    const ProcessResult packaged = RunProcess(
        {VELMORA_BIN, "package", c.pdf, "--output-dir", package, "--text", std::string(c.text) + "=NAME"});
    ASSERT_EQ(packaged.ExitCode, 0) << packaged.Err;

    // The matched text's line in the original: its band, where the match starts, the words behind it.
    const std::vector<std::string> oldWords = SplitWords(c.text);
    const Line* matchLine = nullptr;
    const std::vector<Line> lines = PageLines(c.pdf, c.page);
    for (const Line& line : lines) {
        if (FindWords(line.Words, oldWords) != std::string::npos) matchLine = &line;
    }
    ASSERT_NE(matchLine, nullptr) << "\"" << c.text << "\" is on no line of page " << c.page;
    const double bandTop = matchLine->Bounds.YMin - kBandMargin;
    const double bandBottom = matchLine->Bounds.YMax + kBandMargin;
    const std::vector<Word> before =
        WordsInBand(PageWords(c.pdf, c.page), matchLine->Bounds.YMin, matchLine->Bounds.YMax);
    const size_t oldAt = FindWords(before, oldWords);
    ASSERT_NE(oldAt, std::string::npos);
    const Word& oldFirst = before[oldAt];
    const size_t oldEnd = oldAt + oldWords.size();
    const double lineHeight = oldFirst.Bounds.YMax - oldFirst.Bounds.YMin;
    const GrayImage original = RenderPage(c.pdf, c.page, kDpi);
    const std::string originalText = PageText(c.pdf, c.page);

    for (const char* value : {c.longer, kShorterValue}) {
        SCOPED_TRACE(std::string("new value \"") + value + "\"");
        const std::string out = Path("out.pdf");
        const ProcessResult run = RunProcess({VELMORA_BIN, "rebrand", "--package", package, "--output", out,
                                              "--set", std::string("NAME=") + value});
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(RunProcess({"/usr/bin/qpdf", "--check", out}).ExitCode, 0);

        // The new value reads where the old text was, and nothing else in the page's text changed.
        EXPECT_EQ(PageText(out, c.page), ReplaceAll(originalText, c.text, value));

        // Pixels: the same everywhere except in the changed line from the match's start on.
        const GrayImage rebranded = RenderPage(out, c.page, kDpi);
        ASSERT_EQ(rebranded.Width, original.Width);
        ASSERT_EQ(rebranded.Height, original.Height);
        const double scale = kDpi / 72.0;
        const PixelDifference diff =
            CompareOutsideChange(original, rebranded, static_cast<int>(std::floor(bandTop * scale)),
                                 static_cast<int>(std::ceil(bandBottom * scale)),
                                 static_cast<int>(std::floor((oldFirst.Bounds.XMin - 1) * scale)));
        EXPECT_LE(diff.Count, kMaxDifferingPixels)
            << "pixels changed outside the line from its match on, within x " << diff.XMin / scale << ".."
            << diff.XMax / scale << " pt, y " << diff.YMin / scale << ".." << diff.YMax / scale
            << " pt (changed line: y " << bandTop << ".." << bandBottom << ", match from x "
            << oldFirst.Bounds.XMin << ")";

        // Layout of the changed line: the new text starts where the old one did, the words behind it keep
        // their gaps and baseline, words placed on their own stay.
        const std::vector<Word> after = WordsInBand(PageWords(out, c.page), bandTop, bandBottom);
        const std::vector<std::string> newWords = SplitWords(value);
        const size_t newAt = FindWords(after, newWords);
        ASSERT_NE(newAt, std::string::npos) << "the new value is not on the changed line";
        EXPECT_NEAR(after[newAt].Bounds.XMin, oldFirst.Bounds.XMin, kPositionTolerance);
        const size_t newEnd = newAt + newWords.size();
        ASSERT_EQ(after.size() - newEnd, before.size() - oldEnd) << "the words behind the match changed";
        bool placedOnItsOwn = false;
        for (size_t k = 0; k < before.size() - oldEnd; ++k) {
            const Word& was = before[oldEnd + k];
            const Word& is = after[newEnd + k];
            const Word& wasPrevious = before[oldEnd + k - 1];
            const Word& isPrevious = after[newEnd + k - 1];
            SCOPED_TRACE("word \"" + was.Text + "\"");
            ASSERT_EQ(is.Text, was.Text);
            placedOnItsOwn = placedOnItsOwn || was.Text == c.fixedTail;
            EXPECT_NEAR(is.Bounds.YMax, was.Bounds.YMax, kPositionTolerance) << "off the baseline";
            EXPECT_GE(is.Bounds.XMin, isPrevious.Bounds.XMax - 0.1)
                << "overlaps \"" << isPrevious.Text << "\"";
            if (placedOnItsOwn) {
                EXPECT_NEAR(is.Bounds.XMin, was.Bounds.XMin, kPositionTolerance) << "moved";
            } else {
                EXPECT_NEAR(is.Bounds.XMin - isPrevious.Bounds.XMax,
                            was.Bounds.XMin - wasPrevious.Bounds.XMax, kGapTolerance * lineHeight)
                    << "gap to \"" << isPrevious.Text << "\"";
            }
        }
    }
}

const RenderCase kCases[] = {
    {"latex_hyperref", CORPUS_DIR "/latex-hyperref.pdf", 1, "efficient", "Mira Solano", "", ""},
    {"writer_unicode", CORPUS_DIR "/writer-unicode.pdf", 1, "lessons", "Mira Solano", "", ""},
    {"cairo_type0", CORPUS_DIR "/cairo-type0.pdf", 1, "sales rose", "Mira Solano Ltd", "", ""},
    {"ghostscript_type3", CORPUS_DIR "/ghostscript-type3.pdf", 1, "Amelia Hart", "Mira Solano-Whitfield", "",
     ""},
    {"reportlab_forms", CORPUS_DIR "/reportlab-forms.pdf", 1, "tax season", "Mira Solano-Whitfield", "", ""},
    // [(W) 80 (A) 90 (VE) -250 (Tide) ...] TJ: the kerning between the matched letters goes with them, so
    // "Tidewater" keeps its distance behind the new text.
    {"qpdf_multistream", CORPUS_DIR "/qpdf-multistream.pdf", 1, "WAVE", "Mira Solano-Whitfield", "", ""},
    // The footer form of the demo package, drawn on every page; the page number beside it is the page's.
    {"demo_footer", SAMPLES_DIR "/file.dat", 2, "Brightfield Media", "Mira Solano Consulting", "Page", ""},
};

INSTANTIATE_TEST_SUITE_P(Producers, RebrandRenderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
