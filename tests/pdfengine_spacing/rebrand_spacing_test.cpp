// A rebrand through velmora on a line drawn with character and word spacing (ReportLab, 1.2 Tc 3 Tw): the
// words before the match stay where they were, and the new words follow with the line's spacing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "spacing_tools.h"

namespace {

using namespace spacingtest;
namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

// The words on the line of the first word with this text, left to right.
std::vector<Word> LineOf(const std::vector<Word>& words, const std::string& first) {
    const Word anchor = FindWord(words, first);
    std::vector<Word> line;
    for (const Word& word : words)
        if (std::fabs(word.yMin - anchor.yMin) < 1.0 && word.xMin >= anchor.xMin - 0.5) line.push_back(word);
    return line;
}

TEST(RebrandSpacingTest, SpacedLineKeepsItsWordsAndSpacesTheNewOnes) {
    ScratchDir dir;
    const fs::path input = kCorpus / "reportlab-forms.pdf";
    const std::string package = (dir / "package").string();
    const std::string output = (dir / "out.pdf").string();
    ToolResult made =
        RunTool({VELMORA_BIN, "package", input.string(), "--output-dir", package, "--text", "Marcus Ellery"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    ToolResult run = RunTool(
        {VELMORA_BIN, "rebrand", "--package", package, "--output", output, "--set", "Marcus Ellery=Jo Park"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::vector<Word> before = LineOf(Words(input, 1), "Spaced");
    const std::vector<Word> after = LineOf(Words(output, 1), "Spaced");
    ASSERT_EQ(before.size(), 5u);  // Spaced out for Marcus Ellery
    ASSERT_EQ(after.size(), 5u);   // Spaced out for Jo Park
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].text, before[i].text);
        EXPECT_NEAR(after[i].xMin, before[i].xMin, 0.5) << before[i].text;
        EXPECT_NEAR(after[i].xMax, before[i].xMax, 0.5) << before[i].text;
    }
    EXPECT_EQ(after[3].text, "Jo");
    EXPECT_EQ(after[4].text, "Park");
    // The gaps are the line's spaces, Tc and Tw included.
    const double lineGap = before[3].xMin - before[2].xMax;
    EXPECT_NEAR(after[3].xMin - after[2].xMax, lineGap, 0.5);
    EXPECT_NEAR(after[4].xMin - after[3].xMax, before[4].xMin - before[3].xMax, 0.5);
}

}  // namespace
