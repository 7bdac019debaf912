// velmora rebrand --fit seen from outside: longer values on justified lines that end at the right margin,
// and in a footer beside a right-aligned page number, read back with pdftotext -bbox and rendered with
// pdftoppm, each next to the same run without --fit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/process_runner.h"
#include "tests/e2e_render/page_inspection.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e_render;

constexpr int kDpi = 72;                 // one pixel per point
constexpr int kAntiAliasTolerance = 8;   // grey levels a pixel may differ by between two renderings
constexpr int kMaxDifferingPixels = 4;   // pixels beyond that tolerance still accepted
constexpr double kEndTolerance = 0.05;   // points a fitted line may end past its room (rounding)
constexpr double kPlaceTolerance = 0.5;  // points
constexpr double kMinWidth = 0.85 * 0.85;

std::vector<std::string> SplitWords(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The words whose vertical middle lies within the line's box, left to right.
std::vector<Word> WordsOfLine(const std::vector<Word>& words, const Box& line) {
    std::vector<Word> inLine;
    for (const Word& w : words) {
        const double middle = (w.Bounds.YMin + w.Bounds.YMax) / 2;
        if (middle >= line.YMin && middle <= line.YMax) inLine.push_back(w);
    }
    std::stable_sort(inLine.begin(), inLine.end(),
                     [](const Word& a, const Word& b) { return a.Bounds.XMin < b.Bounds.XMin; });
    return inLine;
}

size_t FindWords(const std::vector<Word>& words, const std::vector<std::string>& needle) {
    for (size_t i = 0; i + needle.size() <= words.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < needle.size() && same; ++k) same = words[i + k].Text == needle[k];
        if (same) return i;
    }
    return std::string::npos;
}

// Pixels that differ beyond the anti-aliasing tolerance inside (or, with inside false, outside) a box.
int DifferingPixels(const GrayImage& a, const GrayImage& b, const Box& box, bool inside) {
    int count = 0;
    for (int y = 0; y < std::min(a.Height, b.Height); ++y) {
        for (int x = 0; x < std::min(a.Width, b.Width); ++x) {
            const bool in = x >= box.XMin && x <= box.XMax && y >= box.YMin && y <= box.YMax;
            if (in == inside && std::abs(a.At(x, y) - b.At(x, y)) > kAntiAliasTolerance) ++count;
        }
    }
    return count;
}

class FitRebrandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        dir_ = fs::temp_directory_path() / ("velmora_fit_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::string Package(const std::string& pdf, const std::string& text) {
        const std::string package = Path("pkg");
        fs::remove_all(package);
        const ProcessResult r =
            RunProcess({VELMORA_BIN, "package", pdf, "--output-dir", package, "--text", text + "=NAME"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return package;
    }

    // Rebrands with NAME=value, with or without --fit (and --verbose); returns what the run said on stderr.
    std::string Rebrand(const std::string& package, const std::string& value, bool fit,
                        const std::string& out) {
        std::vector<std::string> args = {VELMORA_BIN, "rebrand", "--package", package,
                                         "--output",  out,       "--set",     "NAME=" + value};
        if (fit) args.insert(args.end(), {"--fit", "--verbose"});
        const ProcessResult r = RunProcess(args);
        EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
        EXPECT_EQ(r.Out, "Process complete!\n");
        EXPECT_EQ(RunProcess({"/usr/bin/qpdf", "--check", out}).ExitCode, 0);
        return r.Err;
    }

    fs::path dir_;
};

struct MarginCase {
    const char* name;
    const char* pdf;
    const char* text;   // on a justified line of page 1 that ends at the right margin
    const char* value;  // longer
    bool fits;          // within what 85% scaling and 85% size can take out
};

void PrintTo(const MarginCase& c, std::ostream* os) {
    *os << c.name;
}

class FitMarginTest : public FitRebrandTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(FitMarginTest, TheLineEndsAtTheMarginOrAsNearAsTheLimitsAllowAndTheRestFollows) {
    const MarginCase& c = GetParam();
    const std::string package = Package(c.pdf, c.text);
    const std::vector<std::string> oldWords = SplitWords(c.text);
    const std::vector<std::string> newWords = SplitWords(c.value);

    const Line* line = nullptr;
    const std::vector<Line> lines = PageLines(c.pdf, 1);
    for (const Line& l : lines)
        if (FindWords(l.Words, oldWords) != std::string::npos) line = &l;
    ASSERT_NE(line, nullptr);
    Box band = line->Bounds;
    band.YMin -= 2;
    band.YMax += 2;
    const std::vector<Word> before = WordsOfLine(PageWords(c.pdf, 1), band);
    const size_t oldAt = FindWords(before, oldWords);
    ASSERT_NE(oldAt, std::string::npos);
    const double margin = before.back().Bounds.XMax;
    const size_t tail = before.size() - oldAt - oldWords.size();  // words behind the value

    const std::string plainPdf = Path("plain.pdf");
    const std::string fitPdf = Path("fit.pdf");
    EXPECT_EQ(Rebrand(package, c.value, false, plainPdf), "");
    const std::string said = Rebrand(package, c.value, true, fitPdf);
    const std::vector<Word> plain = WordsOfLine(PageWords(plainPdf, 1), band);
    const std::vector<Word> fitted = WordsOfLine(PageWords(fitPdf, 1), band);
    const size_t at = FindWords(fitted, newWords);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(FindWords(plain, newWords), at);
    ASSERT_EQ(fitted.size(), at + newWords.size() + tail);
    ASSERT_EQ(plain.size(), fitted.size());

    // Without --fit the value pushes the line past the margin; with it the line ends there, or the values
    // are at both limits and the line ends 27.75% of their width earlier than without.
    const double plainEnd = plain.back().Bounds.XMax;
    const double fitEnd = fitted.back().Bounds.XMax;
    EXPECT_GT(plainEnd, margin + 1.0);
    const double plainValueWidth = plain[at + newWords.size() - 1].Bounds.XMax - plain[at].Bounds.XMin;
    const double fitValueWidth = fitted[at + newWords.size() - 1].Bounds.XMax - fitted[at].Bounds.XMin;
    EXPECT_NE(said.find("fitted \"" + std::string(c.value) + "\" on page 1: horizontal scaling "),
              std::string::npos)
        << said;
    if (c.fits) {
        EXPECT_LE(fitEnd, margin + kEndTolerance);
        EXPECT_EQ(said.find("too long"), std::string::npos) << said;
    } else {
        EXPECT_NE(said.find("horizontal scaling 85.0%, size 85.0%; still "), std::string::npos) << said;
        EXPECT_NEAR(fitValueWidth, plainValueWidth * kMinWidth, 0.02 * plainValueWidth);
        EXPECT_NEAR(fitEnd, plainEnd - (plainValueWidth - fitValueWidth), kPlaceTolerance);
    }

    // The value starts where the old text did; the words behind it keep their width, their baseline and
    // their gaps, and no word overlaps the one before it.
    EXPECT_NEAR(fitted[at].Bounds.XMin, before[oldAt].Bounds.XMin, kPlaceTolerance);
    for (size_t k = at + newWords.size(); k < fitted.size(); ++k) {
        SCOPED_TRACE("word \"" + fitted[k].Text + "\"");
        ASSERT_EQ(fitted[k].Text, plain[k].Text);
        EXPECT_NEAR(fitted[k].Bounds.XMax - fitted[k].Bounds.XMin,
                    plain[k].Bounds.XMax - plain[k].Bounds.XMin, 0.05);
        EXPECT_NEAR(fitted[k].Bounds.YMax, plain[k].Bounds.YMax, 0.05);
        EXPECT_NEAR(fitted[k].Bounds.XMin - fitted[k - 1].Bounds.XMax,
                    plain[k].Bounds.XMin - plain[k - 1].Bounds.XMax, 0.3);
    }
    for (size_t k = 1; k < fitted.size(); ++k)
        EXPECT_GE(fitted[k].Bounds.XMin, fitted[k - 1].Bounds.XMax - 0.1) << fitted[k].Text << " overlaps";

    // Nothing else on the page differs from the run without --fit.
    Box changed = band;
    changed.XMin = before[oldAt].Bounds.XMin - 1;
    changed.XMax = 1e9;
    EXPECT_LE(DifferingPixels(RenderPage(plainPdf, 1, kDpi), RenderPage(fitPdf, 1, kDpi), changed, false),
              kMaxDifferingPixels);
}

const MarginCase kMarginCases[] = {
    {"writer_longer", CORPUS_DIR "/writer-footer.pdf", "Olivia Brandt", "Olivia Brandtner", true},
    {"writer_beyond_the_limits", CORPUS_DIR "/writer-footer.pdf", "Olivia Brandt", "Olivia Brandt-Weiss",
     false},
    {"latex_longer", CORPUS_DIR "/latex-hyperref.pdf", "Tom", "Toms", true},
    {"latex_twice", CORPUS_DIR "/latex-hyperref.pdf", "Tom", "Thomas", false},
};

INSTANTIATE_TEST_SUITE_P(Margins, FitMarginTest, ::testing::ValuesIn(kMarginCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FitRebrandTest, AFooterValueStopsBeforeTheRightAlignedPageNumber) {
    const std::string pdf = CORPUS_DIR "/writer-footer.pdf";
    const std::string package = Package(pdf, "Brightfield Media");
    const std::string value = "Mira Solano-Whitfield Ltd.";
    const std::string plainPdf = Path("plain.pdf");
    const std::string fitPdf = Path("fit.pdf");
    Rebrand(package, value, false, plainPdf);
    const std::string said = Rebrand(package, value, true, fitPdf);

    for (int page : {1, 2}) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_NE(said.find("fitted \"" + value + "\" on page " + std::to_string(page)), std::string::npos)
            << said;
        const std::vector<Word> original = PageWords(pdf, page);
        const auto pageWord =
            std::find_if(original.begin(), original.end(), [](const Word& w) { return w.Text == "Page"; });
        ASSERT_NE(pageWord, original.end());
        Box footer = pageWord->Bounds;
        footer.XMin = 0;
        footer.XMax = 1e9;
        const std::vector<Word> originalFooter = WordsOfLine(original, footer);
        ASSERT_GE(originalFooter.size(), 2u);
        const Word number = originalFooter.back();
        ASSERT_EQ(number.Text, std::to_string(page));

        // Without --fit the footer runs into "Page"; with it, it ends before, and "Page N" keeps its place.
        const auto textEnd = [&](const std::vector<Word>& words) {
            double end = 0;
            for (const Word& w : words)
                if (w.Text != "Page" && w.Text != number.Text) end = std::max(end, w.Bounds.XMax);
            return end;
        };
        const std::vector<Word> plain = WordsOfLine(PageWords(plainPdf, page), footer);
        const std::vector<Word> fitted = WordsOfLine(PageWords(fitPdf, page), footer);
        EXPECT_GT(textEnd(plain), pageWord->Bounds.XMin);
        EXPECT_LT(textEnd(fitted), pageWord->Bounds.XMin - 1.0);
        for (const Word* kept : {&*pageWord, &number}) {
            const auto same = std::find_if(fitted.begin(), fitted.end(), [&](const Word& w) {
                return w.Text == kept->Text && std::fabs(w.Bounds.XMin - kept->Bounds.XMin) < 0.01 &&
                       std::fabs(w.Bounds.XMax - kept->Bounds.XMax) < 0.01 &&
                       std::fabs(w.Bounds.YMax - kept->Bounds.YMax) < 0.01;
            });
            EXPECT_NE(same, fitted.end()) << "\"" << kept->Text << "\" moved";
        }
        // Its pixels are the original's.
        Box numberBox{pageWord->Bounds.XMin - 1, pageWord->Bounds.YMin - 1, number.Bounds.XMax + 1,
                      number.Bounds.YMax + 1};
        EXPECT_EQ(
            DifferingPixels(RenderPage(pdf, page, kDpi), RenderPage(fitPdf, page, kDpi), numberBox, true), 0);
    }
}

TEST_F(FitRebrandTest, ValuesThatNeedNoFitGiveTheBytesOfARunWithoutIt) {
    const std::pair<const char*, const char*> cases[] = {
        {CORPUS_DIR "/writer-footer.pdf", "Olivia Brandt"},
        {CORPUS_DIR "/latex-hyperref.pdf", "Theodore Vance"},
    };
    for (const auto& [pdf, text] : cases) {
        SCOPED_TRACE(pdf);
        const std::string package = Package(pdf, text);
        Rebrand(package, "Ada", false, Path("plain.pdf"));
        // Nothing fitted, nothing said about fitting (only which fonts drew the values).
        EXPECT_EQ(
            std::regex_replace(Rebrand(package, "Ada", true, Path("fit.pdf")), std::regex("drew .*\n"), ""),
            "");
        std::ifstream plain(Path("plain.pdf"), std::ios::binary), fit(Path("fit.pdf"), std::ios::binary);
        const std::string plainBytes{std::istreambuf_iterator<char>(plain), {}};
        const std::string fitBytes{std::istreambuf_iterator<char>(fit), {}};
        EXPECT_FALSE(plainBytes.empty());
        EXPECT_TRUE(plainBytes == fitBytes);
    }
}

}  // namespace
