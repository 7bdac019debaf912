// Family names and style bits from PDF base font names.
#include "textedit/font_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SplitFontNameTest, PrefixCommaAndStyleWords) {
    const std::string long64(64, 'F');
    struct Case {
        std::string name;
        int32_t styleBefore;
        std::string family;
        int32_t style;
    } cases[] = {
        {"Helvetica", 0, "Helvetica", 0},
        {"ABCDEF+Helvetica", 0, "Helvetica", 0},
        {"??????+Times", 0, "Times", 0},       // the six prefix characters are not examined
        {"ABCDEF+", 0, "ABCDEF+", 0},          // exactly seven characters: kept whole
        {"ABCDE+Arial", 0, "ABCDE+Arial", 0},  // "+" not seventh
        {"Arial,Bold", 0, "Arial", StyleBold},
        {"Arial,Italic", 0, "Arial", StyleItalic},
        {"Arial,BoldItalic", 0, "Arial", StyleBold | StyleItalic},
        {"XYZABC+Arial,BoldItalic", 0, "Arial", 3},
        {"Arial,bold", 0, "Arial", 0},   // case counts
        {"Arial,BoldX", 0, "Arial", 0},  // the word as a whole
        {"Arial,Bold,Italic", 0, "Arial", 0},
        {"Arial,", 0, "Arial", 0},
        {"Arial,Bold", StyleItalic, "Arial", 3},  // bits add up
        {"Arial", StyleBold, "Arial", StyleBold},
        {long64 + "GG", 0, long64, 0},
        {"ABCDEF+" + long64 + "GG,Bold", 0, long64, StyleBold},
        {long64, 0, long64, 0},
    };
    for (const Case& c : cases) {
        std::string family = "stale";
        int32_t style = c.styleBefore;
        SplitFontName(c.name.c_str(), static_cast<int32_t>(c.name.size()), family, style);
        EXPECT_EQ(family, c.family) << c.name;
        EXPECT_EQ(style, c.style) << c.name;
    }
}

TEST(SplitFontNameTest, ReadsOnlyTheGivenLength) {
    const char name[] = "Courier,BoldItalic";
    std::string family;
    int32_t style = 0;
    SplitFontName(name, 7, family, style);
    EXPECT_EQ(family, "Courier");
    EXPECT_EQ(style, 0);
}

}  // namespace
