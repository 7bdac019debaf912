#include "pdfengine/fonts/glyph_list.h"

#include <gtest/gtest.h>

#include "font_test_support.h"

namespace {

using fonttest::Utf8;
using pdfengine::GlyphNameToUnicode;

TEST(GlyphNames, ReadLikeTheGlyphListRules) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"A", "A"},
        {"space", " "},
        {"Euro", "\u20AC"},
        {"fi", "\uFB01"},  // list ligatures keep their ligature code points
        {"ffl", "\uFB04"},
        {"f_f_i", "ffi"},  // underscore ligatures give their parts
        {"T_h", "Th"},
        {"uni20AC", "\u20AC"},
        {"uni00660069", "fi"},  // several groups of four
        {"uni20ac", "\u20AC"},  // lower case accepted
        {"u1F600", "\U0001F600"},
        {"u20AC", "\u20AC"},
        {"a.sc", "a"},  // suffix dropped
        {"f_i.alt", "fi"},
        {"dalethatafpatah", "\u05D3\u05B2"},  // several code points in the list itself
        {".notdef", ""},
        {"g123", ""},
        {"uniD800", ""},  // surrogates are no characters
        {"u110000", ""},
        {"uni20A", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(GlyphNameToUnicode(c.name)), c.text) << c.name;
}

TEST(GlyphNames, ZapfDingbatsNamesOnlyForThatFont) {
    EXPECT_EQ(Utf8(GlyphNameToUnicode("a1", true)), "\u2701");
    EXPECT_EQ(Utf8(GlyphNameToUnicode("a1", false)), "");
    EXPECT_EQ(Utf8(GlyphNameToUnicode("space", true)), " ");
}

}  // namespace
