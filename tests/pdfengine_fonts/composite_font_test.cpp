/*
 * Builds Type0 font dictionaries in memory, loads them and checks the widths, text and code
 * lengths decoded from raw byte strings. A helper writes the common dictionary, and tests put
 * /ToUnicode or /Encoding streams into it before calling DecodedFont::Load. No font program is
 * embedded, so results have to come from the dictionaries and CMaps. Expected widths are the
 * dictionary's numbers divided by 1000.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "font_test_support.h"

namespace {

using fonttest::DecodeAll;
using fonttest::FontDocument;
using fonttest::TextOf;
using fonttest::WidthOf;
using pdfengine::DecodedFont;

// Taking int values allows bytes above 0x7F without narrowing errors, and appending them one by
// one keeps zero bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// Both strings are pasted in as PDF syntax: the encoding must be one complete object, the
// descendant text a run of key and value pairs.
QPDFObjectHandle Type0(FontDocument& doc, const std::string& encoding, const std::string& descendant) {
    return doc.Parse("<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding " + encoding +
                     " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /ABCDEF+Sans"
                     " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                     " /FontDescriptor << /Flags 4 /ItalicAngle 0 >> " +
                     descendant + " >>] >>");
}

TEST(CompositeFont, IdentityWidthsFromBothFormsOfW) {
    FontDocument doc;
    auto font = DecodedFont::Load(Type0(doc, "/Identity-H", "/DW 900 /W [1 [500 600] 10 20 700 3 [250.5]]"));
    // "1 [500 600]" lists widths from CID 1 on, so CID 2 gets 600; "10 20 700" gives one width to
    // CIDs 10 through 20. CID 21 is just past that range and CID 0 has no entry, so both fall back
    // to /DW 900.
    const struct {
        int cid;
        double width;
    } cases[] = {{1, 0.5}, {2, 0.6}, {3, 0.2505}, {10, 0.7}, {15, 0.7}, {20, 0.7}, {21, 0.9}, {0, 0.9}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({c.cid >> 8, c.cid & 0xFF})), c.width) << c.cid;
    // Two-byte codes, high byte first: 000A, 0102, then a lone 20.
    auto glyphs = DecodeAll(*font, Bytes({0x00, 0x0A, 0x01, 0x02, 0x20}));
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[1].code, 0x0102u);
    EXPECT_EQ(glyphs[1].byteCount, 2);
    EXPECT_EQ(glyphs[2].byteCount, 1);  // a trailing odd byte is still a code
    EXPECT_FALSE(glyphs[2].wordSpace);  // no single-byte code 32 under Identity
    EXPECT_FALSE(font->Vertical());
    EXPECT_EQ(font->FontKind(), 1);
    EXPECT_EQ(font->Flags(), 4u);
    // With neither /W nor /DW the default of 1000 applies.
    auto noDw = DecodedFont::Load(Type0(doc, "/Identity-H", ""));
    EXPECT_DOUBLE_EQ(WidthOf(*noDw, Bytes({0, 7})), 1.0);
}

TEST(CompositeFont, ToUnicodeWithArraysMultiUnitResultsAndSpace) {
    FontDocument doc;
    QPDFObjectHandle dict = Type0(doc, "/Identity-H", "/W [3 [278] 16 [556 556 500]]");
    // The bfchar target D835 DC00 is a surrogate pair for U+1D400, and the second array element
    // gives two characters for one code.
    dict.replaceKey("/ToUnicode", doc.Stream(R"(1 begincodespacerange <0000> <FFFF> endcodespacerange
        2 beginbfchar <0003> <0020> <0005> <D835DC00> endbfchar
        1 beginbfrange <0010> <0012> [<0048> <00660066> <0000>] endbfrange)"));
    auto font = DecodedFont::Load(dict);
    EXPECT_EQ(TextOf(*font, Bytes({0, 0x10, 0, 0x11, 0, 3, 0, 5})), "Hff \U0001D400");
    EXPECT_EQ(TextOf(*font, Bytes({0, 0x12})), "\uFFFD");  // U+0000, no program: the replacement character
    // Code 3 maps to U+0020, so the space width is the /W entry of CID 3.
    EXPECT_DOUBLE_EQ(font->SpaceWidth(), 0.278);
}

TEST(CompositeFont, EmbeddedCMapWithOneAndTwoByteCodes) {
    FontDocument doc;
    QPDFObjectHandle cmap = doc.Stream(R"(/CIDInit /ProcSet findresource begin 12 dict begin begincmap
        /CMapName /Mixed def
        2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange
        1 begincidrange <20> <7E> 1 endcidrange
        1 begincidchar <8140> 200 endcidchar
        endcmap CMapName currentdict /CMap defineresource pop end end)",
                                       "<< /Type /CMap /CMapName /Mixed >>");
    // /Placeholder is replaced by the CMap stream before loading. The CMap sends 'A' to CID 1 +
    // (0x41 - 0x20) = 34, the space to CID 1 and 0x8140 to CID 200, which are the three CIDs that
    // /W lists.
    QPDFObjectHandle dict = Type0(doc, "/Placeholder", "/W [1 [250] 34 [600] 200 [1000]]");
    dict.replaceKey("/Encoding", cmap);
    dict.replaceKey("/ToUnicode",
                    doc.Stream("3 beginbfchar <20> <0020> <41> <0041> <8140> <3000> endbfchar"));
    auto font = DecodedFont::Load(dict);
    // Four bytes make three codes, since 0x81 lies above the one-byte range and takes 0x40 with
    // it.
    auto glyphs = DecodeAll(*font, Bytes({'A', 0x81, 0x40, ' '}));
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].byteCount, 1);
    EXPECT_DOUBLE_EQ(glyphs[0].width, 0.6);
    EXPECT_EQ(glyphs[1].byteCount, 2);
    EXPECT_DOUBLE_EQ(glyphs[1].width, 1.0);
    EXPECT_EQ(fonttest::Utf8(glyphs[1].text), "\u3000");
    EXPECT_TRUE(glyphs[2].wordSpace);  // single-byte code 32
    EXPECT_DOUBLE_EQ(font->SpaceWidth(), 0.25);
}

TEST(CompositeFont, VerticalWritingUsesW2AndDW2) {
    FontDocument doc;
    // The first number of each /W2 triple is the vertical displacement: -500 for CID 5, -700 for
    // CIDs 8 and 9. CID 1 is not listed and takes the second number of /DW2, -900. The widths come
    // back positive.
    auto font = DecodedFont::Load(
        Type0(doc, "/Identity-V", "/DW2 [880 -900] /W2 [5 [-500 250 880] 8 9 -700 500 880]"));
    EXPECT_TRUE(font->Vertical());
    EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({0, 5})), 0.5);  // the advance down the column
    EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({0, 9})), 0.7);
    EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({0, 1})), 0.9);
}

TEST(CompositeFont, CyclicUseCMapStreamsEnd) {
    FontDocument doc;
    QPDFObjectHandle first =
        doc.Indirect(doc.Stream("1 begincodespacerange <0000> <FFFF> endcodespacerange"));
    QPDFObjectHandle second = doc.Indirect(doc.Stream("1 begincidchar <0001> 9 endcidchar"));
    // Each stream names the other, so following /UseCMap without a stop would never end.
    first.getDict().replaceKey("/UseCMap", second);
    second.getDict().replaceKey("/UseCMap", first);
    QPDFObjectHandle dict = Type0(doc, "/Placeholder", "/W [9 [321]]");
    dict.replaceKey("/Encoding", first);
    auto font = DecodedFont::Load(dict);
    // The first stream has no CID entries, so the code must be looked up in the second: code 1
    // becomes CID 9, whose width is 321.
    EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({0, 1})), 0.321);
}

// Predefined CMaps come from poppler-data: UCS-2 encodings also give the text.
TEST(CompositeFont, PredefinedUcs2CMap) {
    if (!std::filesystem::exists("/usr/share/poppler/cMap/Adobe-Japan1/UniJIS-UCS2-H"))
        GTEST_SKIP() << "poppler-data is not installed";
    FontDocument doc;
    QPDFObjectHandle dict = Type0(doc, "/UniJIS-UCS2-H", "/DW 1000 /W [1 [278]]");
    auto font = DecodedFont::Load(dict);
    EXPECT_EQ(TextOf(*font, Bytes({0x30, 0x42, 0x00, 0x41})), "\u3042A");
    EXPECT_DOUBLE_EQ(WidthOf(*font, Bytes({0x00, 0x20})), 0.278);  // U+0020 is CID 1
    // There is no /ToUnicode here, so the space is found through the predefined encoding, and its
    // width is that of CID 1 and not /DW.
    EXPECT_DOUBLE_EQ(font->SpaceWidth(), 0.278);
}

}  // namespace
