/*
 * Builds font dictionaries from PDF text, loads each with DecodedFont::Load and compares the
 * decoded text and widths with known values. Widths are expected in text space, so a /Widths entry
 * of 250 in a Type 1 font reads as 0.25. The cases start with well-formed Type 1 fonts, go on to
 * the standard fonts and Type 3, then to /ToUnicode, and end with damaged input, where a usable
 * font must still come back. Each test owns its FontDocument, and streams are put in after parsing
 * because the dictionary text cannot hold them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "font_test_support.h"

namespace {

using fonttest::DecodeAll;
using fonttest::FontDocument;
using fonttest::TextOf;
using fonttest::WidthOf;
using pdfengine::DecodedFont;

// Text is looked up in order: a name from /Differences, then the base encoding, then a fallback.
// Code 0x80 shows the first step, giving Adieresis where WinAnsi alone has the Euro. Code 5 has no
// meaning in any of them and becomes U+FFFD, so unreadable codes stay visible in the text.
TEST(SimpleFont, WinAnsiWithDifferencesAndGlyphNames) {
    FontDocument doc;
    // /LastChar claims 255, but /Widths holds three entries, so only codes 32, 33 and 34 have a
    // width of their own (250, 300, 400). Everything after them takes the /MissingWidth of 111.
    auto font = DecodedFont::Load(doc.Parse(R"(<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Minion
        /FirstChar 32 /LastChar 255 /Widths [250 300 400]
        /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding
                     /Differences [1 /fi /uni20AC /u1F600 /f_f_i 128 /Adieresis 200 /notaglyph] >>
        /FontDescriptor << /Flags 32 /ItalicAngle -12.5 /MissingWidth 111 >> >>)"));
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"Hello", "Hello"},
        {"\x01", "\uFB01"},
        {"\x02", "\u20AC"},
        {"\x03", "\U0001F600"},
        {"\x04", "ffi"},
        {"\x80", "\u00C4"},  // Differences over the base encoding's Euro
        {"\x93\x94", "\u201C\u201D"},
        {"\xA0", " "},       // WinAnsi's second space
        {"\xC8", "\u00C8"},  // a name meaning nothing: the code read as Windows-1252
        {std::string(1, '\x05'), "\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(*font, c.bytes), c.text) << c.bytes;
    EXPECT_DOUBLE_EQ(WidthOf(*font, " "), 0.25);
    EXPECT_DOUBLE_EQ(WidthOf(*font, "!"), 0.3);
    EXPECT_DOUBLE_EQ(WidthOf(*font, "A"), 0.111);  // outside /Widths: /MissingWidth
    EXPECT_DOUBLE_EQ(font->SpaceWidth(), 0.25);
    EXPECT_EQ(font->BaseFont(), "ABCDEF+Minion");
    EXPECT_EQ(font->Flags(), 32u);
    EXPECT_FLOAT_EQ(font->ItalicAngle(), -12.5f);
    // The kind follows the /Subtype: 3 for Type 1 here, 4 for Type 3 and 1 for TrueType in the
    // tests below.
    EXPECT_EQ(font->FontKind(), 3);
    auto glyphs = DecodeAll(*font, "a b");
    ASSERT_EQ(glyphs.size(), 3u);
    // Code 32 in a single-byte font is the one that word spacing (Tw) applies to, so the flag
    // belongs to the space and not to its neighbours.
    EXPECT_TRUE(glyphs[1].wordSpace);
    EXPECT_FALSE(glyphs[0].wordSpace);
    EXPECT_EQ(glyphs[2].byteCount, 1);
}

// Metrics of the standard 14 are built in (those of the metric-compatible URW fonts), every cut and the two
// symbol fonts with their own encodings.
TEST(SimpleFont, StandardFontsWithoutWidths) {
    // The dictionaries carry nothing but the name, so the width has to come from the name alone,
    // after dropping a subset prefix such as XYZABC+ and mapping aliases such as Arial,Bold to
    // Helvetica-Bold. Widths are summed over the string: "Wi" in Courier is 2 x 0.6 = 1.2.
    const struct {
        const char* baseFont;
        const char* text;
        double width;
    } cases[] = {
        {"Helvetica", "A", 0.667},
        {"Arial", "A", 0.667},
        {"ArialMT", "A", 0.667},
        {"XYZABC+Helvetica", "A", 0.667},
        {"Helvetica-Bold", "A", 0.722},
        {"Arial,Bold", "A", 0.722},
        {"Arial-BoldMT", "A", 0.722},
        {"Times-Roman", " ", 0.25},
        {"TimesNewRoman", " ", 0.25},
        {"TimesNewRomanPS-BoldMT", "A", 0.722},
        {"Times-Italic", "A", 0.611},
        {"Courier", "Wi", 1.2},
        {"CourierNew,BoldItalic", "Wi", 1.2},
        {"Courier-Oblique", "\x01", 0.6},  // Courier: any code the same width
        {"Helvetica-BoldOblique", "W", 0.944},
        {"Times-BoldItalic", "g", 0.5},
        {"Symbol", "a", 0.631},        // alpha
        {"ZapfDingbats", "!", 0.974},  // a1
    };
    FontDocument doc;
    for (const auto& c : cases) {
        auto font = DecodedFont::Load(
            doc.Parse(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + c.baseFont + " >>"));
        EXPECT_NEAR(WidthOf(*font, c.text), c.width, 1e-9) << c.baseFont;
        EXPECT_EQ(font->FontKind(), 3) << c.baseFont;
    }
    auto times = DecodedFont::Load(doc.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"));
    EXPECT_NEAR(times->SpaceWidth(), 0.25, 1e-9);
    // Without an /Encoding the font's own one applies, where codes 0x27 and 0x60 are curly quotes;
    // WinAnsi would give the straight ones.
    EXPECT_EQ(TextOf(*times, "'`"), "\u2019\u2018");  // StandardEncoding's quotes
}

// The same codes mean other characters here: "abp" reads as alpha, beta, pi, and "!" as the
// dingbat a1. The glyph must be chosen through the built-in encoding for both text and width, or
// the two would disagree.
TEST(SimpleFont, SymbolAndDingbatsUseTheirBuiltInEncodings) {
    FontDocument doc;
    auto symbol = DecodedFont::Load(doc.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"));
    EXPECT_EQ(TextOf(*symbol, "abp"), "\u03B1\u03B2\u03C0");
    EXPECT_NEAR(WidthOf(*symbol, "a"), 0.631, 1e-9);
    auto dingbats = DecodedFont::Load(doc.Parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"));
    EXPECT_EQ(TextOf(*dingbats, "!"), "\u2701");
    EXPECT_NEAR(WidthOf(*dingbats, "!"), 0.974, 1e-9);
}

// Type 3 widths are in glyph space, so the usual division by 1000 does not apply; the matrix
// scales them. For code 65 the width is 500 times the first matrix entry: 500 x 0.01 = 5, and 500
// x 0.002 = 1 for the sheared one.
TEST(SimpleFont, Type3WidthsThroughTheFontMatrix) {
    const struct {
        const char* matrix;
        double width;
    } cases[] = {
        {"[0.001 0 0 0.001 0 0]", 0.5},
        {"[0.01 0 0 0.01 0 0]", 5},
        {"[0 0.001 -0.001 0 0 0]", 0},     // rotated: no horizontal displacement
        {"[0.002 0.001 0 0.001 0 0]", 1},  // sheared: the horizontal part of (w, 0)
    };
    FontDocument doc;
    for (const auto& c : cases) {
        auto font = DecodedFont::Load(
            doc.Parse(std::string("<< /Type /Font /Subtype /Type3 /FontMatrix ") + c.matrix +
                      " /FontBBox [0 0 500 500] /CharProcs << >> /FirstChar 65 /LastChar 66"
                      " /Widths [500 250] /Encoding << /Differences [65 /A /B] >> >>"));
        EXPECT_NEAR(WidthOf(*font, "A"), c.width, 1e-12) << c.matrix;
        EXPECT_EQ(TextOf(*font, "AB"), "AB");
        EXPECT_EQ(font->FontKind(), 4);
    }
}

// A font without /BaseFont (Type 3 needs none) is described by what else it says of its design: the
// descriptor's /FontName, /FontFamily and /FontWeight, else a /Name that is more than a resource name.
TEST(SimpleFont, Type3DesignFromTheDescriptorOrItsName) {
    const struct {
        const char* entries;
        const char* name;
        const char* family;
        int weight;
    } cases[] = {
        {"/Name /F34", "", "", 0},  // pdfTeX's bitmap fonts: the resource name only
        {"/Name /R12", "", "", 0},
        {"/Name /T3_0", "", "", 0},
        {"/Name /BMQQDV+DejaVuSans", "BMQQDV+DejaVuSans", "", 0},
        {"/Name /F1 /FontDescriptor << /FontName /BlockLetters /FontFamily (Block Letters) /FontWeight 700 "
         ">>",
         "BlockLetters", "Block Letters", 700},
        {"/FontDescriptor << /Flags 2 /FontWeight 2000 >>", "", "", 900},
        {"", "", "", 0},
    };
    FontDocument doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        auto font = DecodedFont::Load(doc.Parse(
            std::string("<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1]"
                        " /CharProcs << >> /FirstChar 65 /LastChar 65 /Widths [500] ") +
            c.entries + " >>"));
        EXPECT_EQ(font->BaseFont(), "");  // what fntGetFont reports stays the /BaseFont as written
        EXPECT_EQ(font->Design().name, c.name);
        EXPECT_EQ(font->Design().family, c.family);
        // A missing weight reads as 0, and one beyond the scale is limited: 2000 comes out as 900.
        EXPECT_EQ(font->Design().weight, c.weight);
    }
}

TEST(SimpleFont, ToUnicodeFirstAndItsHolesFilledByTheEncoding) {
    FontDocument doc;
    QPDFObjectHandle dict = doc.Parse(R"(<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica
        /Encoding << /Differences [1 /fi 2 /fl] >> >>)");
    // The map is a stream, so it is added once the dictionary exists. Its range gives code 0x61 an
    // "x" and code 0x62 an empty string; code 0x01 is mapped to U+0000. The last two are the holes
    // that the encoding has to fill.
    dict.replaceKey("/ToUnicode", doc.Stream("2 beginbfchar <01> <0000> <41> <0042> endbfchar "
                                             "1 beginbfrange <61> <62> [<0078> <>] endbfrange"));
    auto font = DecodedFont::Load(dict);
    EXPECT_EQ(TextOf(*font, "A"), "B");          // the map wins
    EXPECT_EQ(TextOf(*font, "\x01"), "\uFB01");  // U+0000 falls through to the glyph name
    EXPECT_EQ(TextOf(*font, "a"), "x");
    EXPECT_EQ(TextOf(*font, "b"), "b");  // empty falls through as well
    // Neither code is in the map: 0x02 gets its text from /Differences and "z" from the base
    // encoding.
    EXPECT_EQ(TextOf(*font, "\x02z"), "\uFB02z");
}

TEST(SimpleFont, DamagedDictionariesFallBack) {
    FontDocument doc;
    // The fifth entry is used again by its index after the loop, so new entries belong after it.
    const char* dicts[] = {
        "null",
        "42",
        "<< >>",
        "<< /Subtype /Type1 /Widths 7 /FirstChar /X >>",
        "<< /Subtype /Type1 /Widths [/a (b) 300 null] /FirstChar 30 >>",
        "<< /Subtype /TrueType /FirstChar 2147483647 /Widths [500] >>",
        "<< /Subtype /TrueType /FirstChar -5 /Widths [1 2 3 4 5 600] /Encoding /NoSuchEncoding >>",
        "<< /Subtype /Type3 /FontMatrix [1 2] /Widths [100000000000000000000000000000000000000.0] /Encoding "
        "<< /Differences [(x) 300 /A -4 /B] >> >>",
        "<< /Subtype /Type1 /FontDescriptor << /FontFile 5 /Flags (x) /ItalicAngle /Z >> >>",
        "<< /Subtype /Type0 >>",
        "<< /Subtype /Type0 /DescendantFonts [7] /Encoding 3 >>",
        "<< /Subtype /Type0 /DescendantFonts [<< /W [1 [2 /x] 5 3 4 -1 (a)] /DW /x >>] /Encoding /Identity-H "
        ">>",
    };
    for (const char* text : dicts) {
        auto font = DecodedFont::Load(doc.Parse(text));
        ASSERT_TRUE(font) << text;
        // The length is passed because the bytes contain a zero, at which a plain C string would
        // end after "AB".
        auto glyphs = DecodeAll(*font, std::string("AB\0\xff\x01", 5));
        EXPECT_FALSE(glyphs.empty()) << text;
        for (const auto& glyph : glyphs) EXPECT_TRUE(std::isfinite(glyph.width)) << text;
        EXPECT_GE(font->SpaceWidth(), 0) << text;
    }
    // Widths of the wrong type count as missing; a huge /FirstChar leaves every code without one.
    auto mixed = DecodedFont::Load(doc.Parse(dicts[4]));
    // /FirstChar is 30 and the 300 is the third entry, so it belongs to code 30 + 2 = 32. The
    // unusable entries before it still take up their places.
    EXPECT_DOUBLE_EQ(WidthOf(*mixed, "\x20"), 0.3);
    auto fallback = DecodedFont::Load(doc.Parse("null"));
    // With no dictionary at all the codes are read as Windows-1252, where 0x80 is the Euro, and
    // each has the default width of 0.5.
    EXPECT_EQ(TextOf(*fallback, "A\x80"), "A\u20AC");
    EXPECT_DOUBLE_EQ(WidthOf(*fallback, "A"), 0.5);
}

TEST(SimpleFont, DamagedEmbeddedProgramFallsBackToWidths) {
    FontDocument doc;
    QPDFObjectHandle dict = doc.Parse(R"(<< /Type /Font /Subtype /TrueType /BaseFont /Broken
        /FontDescriptor << /Flags 4 >> >>)");
    dict.getKey("/FontDescriptor").replaceKey("/FontFile2", doc.Stream("\x00\x01\x00\x00garbage"));
    auto font = DecodedFont::Load(dict);
    // Neither /Widths nor /MissingWidth is given, which leaves the same default of 0.5 as for a
    // null dictionary.
    EXPECT_DOUBLE_EQ(WidthOf(*font, "A"), 0.5);
    EXPECT_EQ(TextOf(*font, "A"), "A");
    EXPECT_EQ(font->FontKind(), 1);
}

}  // namespace
