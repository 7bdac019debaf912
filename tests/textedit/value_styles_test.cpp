// StyleRunsFor: which old code unit's style each part of a new value takes.
#include "textedit/value_styles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Styles told apart by their fill colour; oldStyles from a pattern, one letter a code unit ('k' black, 'r'
// red, 'b' blue).
std::vector<TextStyle> StylesOf(const std::string& pattern) {
    std::vector<TextStyle> styles;
    for (char c : pattern) {
        TextStyle style;
        style.FillColor = static_cast<uint32_t>(c);
        styles.push_back(style);
    }
    return styles;
}

// The runs as "text/letter" joined by " | ".
std::string Runs(const std::u16string& oldText, const std::string& pattern, const std::u16string& newText) {
    std::string out;
    for (const StyledRun& run : StyleRunsFor(oldText, StylesOf(pattern), newText)) {
        if (!out.empty()) out += " | ";
        for (char16_t c : newText.substr(run.Start, run.Length)) out += c < 128 ? static_cast<char>(c) : '#';
        out += "/" + std::string(1, static_cast<char>(run.Style.FillColor));
    }
    return out;
}

TEST(StyleRunsForTest, PrefixAndSuffixKeepTheirStylesTheMiddleTakesWhereTheChangeStarts) {
    const std::u16string old = u"the Limited badge";
    const std::string pattern = "kkkkrrrrrrrkkkkkk";
    const struct {
        const char* what;
        std::u16string newText;
        std::string runs;
    } cases[] = {
        {"identity reproduces every run", old, "the /k | Limited/r |  badge/k"},
        {"a changed middle takes the style where it starts", u"the Rare Print badge",
         "the /k | Rare Print/r |  badge/k"},
        {"a changed start takes the first style", u"a Limited badge", "a /k | Limited/r |  badge/k"},
        {"nothing in common: one run in the first style", u"Bob", "Bob/k"},
        {"an insertion where the old middle is empty takes the style before it", u"the Limited2 badge",
         "the /k | Limited2/r |  badge/k"},
        {"a shorter value that keeps only the end", u"badge", "badge/k"},
        {"empty value", u"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Runs(old, pattern, c.newText), c.runs) << c.what;
}

TEST(StyleRunsForTest, OneStyleGivesOneRunAndMissingStylesNone) {
    EXPECT_EQ(Runs(u"abc", "kkk", u"xyz"), "xyz/k");
    EXPECT_TRUE(StyleRunsFor(u"abc", StylesOf("kk"), u"xyz").empty());
}

TEST(StyleRunsForTest, ASurrogatePairIsNeverSplit) {
    // U+1F600 is D83D DE00; U+1F601 is D83D DE01: the common prefix stops before the pair.
    const std::u16string old = u"a\U0001F600";
    const std::vector<StyledRun> runs = StyleRunsFor(old, StylesOf("krb"), u"a\U0001F601");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].Start, 1);
    EXPECT_EQ(runs[1].Length, 2);
    EXPECT_EQ(runs[1].Style.FillColor, static_cast<uint32_t>('r'));
}

}  // namespace
