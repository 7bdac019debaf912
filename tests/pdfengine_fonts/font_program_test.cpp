// Fonts whose widths and text come from the embedded font program: real programs of the system's fonts
// (fonts-dejavu-core, fonts-urw-base35) and a small symbolic TrueType fixture.
#include <gtest/gtest.h>

#include <cstring>

#include "font_test_support.h"
#include "tests/support/file_bytes.h"

namespace {

using fonttest::FontDocument;
using fonttest::TextOf;
using fonttest::WidthOf;
using pdfengine::DecodedFont;

constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr const char* kNimbusSansOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// A missing font counts as a failure here, not as a reason to skip.
std::string ReadFile(const std::string& path) {
    std::string data = testsupport::ReadBytes(path);
    if (data.empty()) ADD_FAILURE() << "cannot read " << path;
    return data;
}

// Reads an unsigned number stored high byte first, so 01 02 gives 0x0102. The cast keeps bytes
// above 0x7F from being sign-extended into the higher bits. At most four bytes fit, and the caller
// must keep the position within the data.
uint32_t BigEndian(const std::string& data, size_t pos, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[pos + i]);
    return value;
}

// The bare CFF program inside an OpenType font, as PDFs embed it with /FontFile3 /Type1C.
std::string CffTable(const std::string& openType) {
    // The table count is at offset 4 of the OpenType header.
    const uint32_t tables = BigEndian(openType, 4, 2);
    for (uint32_t i = 0; i < tables; ++i) {
        // The directory starts at byte 12 with 16 bytes per table, so the third entry (i = 2) is
        // at 44. An entry holds the tag, a checksum, the offset at +8 and the length at +12. Tags
        // have four bytes, hence the space in "CFF ".
        const size_t entry = 12 + 16 * i;
        if (openType.compare(entry, 4, "CFF ") == 0)
            return openType.substr(BigEndian(openType, entry + 8, 4), BigEndian(openType, entry + 12, 4));
    }
    ADD_FAILURE() << "no CFF table";
    return {};
}

// Puts the program into the font's descriptor. A simple font has the descriptor itself, a Type0
// font has it on its first descendant, so one of the two must exist in the text. Handles share the
// underlying object, so the change shows in the returned dictionary.
QPDFObjectHandle WithProgram(FontDocument& doc, const std::string& dictText, const char* key,
                             const std::string& program, const std::string& streamDict = "<<>>") {
    QPDFObjectHandle dict = doc.Parse(dictText);
    QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
    if (!descriptor.isDictionary())
        descriptor = dict.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
    descriptor.replaceKey(key, doc.Stream(program, streamDict));
    return dict;
}

TEST(EmbeddedProgram, SimpleFontsWithoutWidthsMeasureTheProgram) {
    FontDocument doc;
    const std::string nimbusCff = CffTable(ReadFile(kNimbusSansOpenType));
    // One row per way of embedding a program. The expected widths are fractions of the em: DejaVu
    // Sans gives "A" 1401 of 2048 units, Nimbus Sans 667 of 1000. The TrueType row expects font
    // kind 1, the Type 1 and CFF rows kind 3.
    const struct {
        const char* name;
        const char* key;
        std::string program;
        const char* subtype;
        const char* streamDict;
        double widthOfA;
        int fontKind;
    } cases[] = {
        {"TrueType", "/FontFile2", ReadFile(kDejaVuSans), "/TrueType", "<<>>", 1401.0 / 2048, 1},
        {"Type 1", "/FontFile", ReadFile(kNimbusSansType1), "/Type1", "<<>>", 0.667, 3},
        {"CFF", "/FontFile3", nimbusCff, "/Type1", "<< /Subtype /Type1C >>", 0.667, 3},
        {"OpenType CFF", "/FontFile3", ReadFile(kNimbusSansOpenType), "/Type1", "<< /Subtype /OpenType >>",
         0.667, 3},
    };
    for (const auto& c : cases) {
        // A name that is no standard font: only the program can give the widths.
        auto font = DecodedFont::Load(WithProgram(doc,
                                                  std::string("<< /Type /Font /Subtype ") + c.subtype +
                                                      " /BaseFont /QWERTY+Custom /Encoding /WinAnsiEncoding"
                                                      " /FontDescriptor << /Flags 32 >> >>",
                                                  c.key, c.program, c.streamDict));
        EXPECT_NEAR(WidthOf(*font, "A"), c.widthOfA, 1e-9) << c.name;
        // Byte 0x80 is the euro sign in WinAnsiEncoding, so this shows that the dictionary's
        // encoding supplies the text.
        EXPECT_EQ(TextOf(*font, "Ab\x80"), "Ab\u20AC") << c.name;
        // Just a lower bound, as the two font families have different spaces.
        EXPECT_GT(font->SpaceWidth(), 0.2) << c.name;
        EXPECT_EQ(font->FontKind(), c.fontKind) << c.name;
    }
}

TEST(EmbeddedProgram, Type1BuiltInEncodingWithoutEncodingEntry) {
    FontDocument doc;
    auto font = DecodedFont::Load(WithProgram(
        doc, "<< /Type /Font /Subtype /Type1 /BaseFont /QWERTY+Custom /FontDescriptor << /Flags 4 >> >>",
        "/FontFile", ReadFile(kNimbusSansType1)));
    // Byte 0x27 is the curly quoteright in StandardEncoding, whereas ASCII would give a straight
    // apostrophe. That tells the two apart.
    EXPECT_EQ(TextOf(*font, "fi'"), "fi\u2019");  // the program's StandardEncoding
    EXPECT_NEAR(WidthOf(*font, "A"), 0.667, 1e-9);
}

TEST(EmbeddedProgram, SymbolicTrueTypeThroughTheSymbolCmap) {
    FontDocument doc;
    const std::string program = ReadFile(std::string(FONT_TEST_DATA_DIR) + "/symbolic-subset.ttf");
    auto font = DecodedFont::Load(WithProgram(
        doc,
        "<< /Type /Font /Subtype /TrueType /BaseFont /QWERTY+Symbolish /FontDescriptor << /Flags 4 >> >>",
        "/FontFile2", program));
    // The glyphs sit at 0xF000 + code in the (3,0) subtable; the program has no names or Unicode map.
    EXPECT_NEAR(WidthOf(*font, "A"), 1401.0 / 2048, 1e-9);
    EXPECT_NEAR(WidthOf(*font, "W"), 2025.0 / 2048, 1e-9);
    // The dictionary has no /Widths, so the space is measured in the program as well.
    EXPECT_NEAR(font->SpaceWidth(), 651.0 / 2048, 1e-9);
    EXPECT_EQ(TextOf(*font, "AB W"), "AB W");  // no mapping: the code itself
    EXPECT_EQ(font->FontKind(), 1);
}

TEST(EmbeddedProgram, CidTrueTypeTextFromTheProgramWithoutToUnicode) {
    FontDocument doc;
    // /W gives glyph 36 a width of 684, while the program has 1401 / 2048, about 0.68408. The
    // exact comparison below therefore shows that /W is preferred to the program.
    QPDFObjectHandle dict =
        WithProgram(doc,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+DejaVuSans /Encoding /Identity-H"
                    " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /CIDToGIDMap /Identity"
                    " /W [36 [684]] /FontDescriptor << /Flags 32 >> >>] >>",
                    "/FontFile2", ReadFile(kDejaVuSans));
    auto font = DecodedFont::Load(dict);
    // The explicit length is needed because the string contains zero bytes.
    const std::string bytes("\x00\x24\x00\x03\x13\xB2", 6);  // glyphs 36 (A), 3 (space), 5042 (fi)
    // CIDs are glyph numbers here, so the text comes from reading the program's character map
    // backwards, from glyph to character. The ligature stays one character, U+FB01.
    EXPECT_EQ(TextOf(*font, bytes), "A \uFB01");
    EXPECT_DOUBLE_EQ(WidthOf(*font, bytes.substr(0, 2)), 0.684);
    EXPECT_DOUBLE_EQ(font->SpaceWidth(), 1.0);  // the space has no /W entry: /DW
    EXPECT_EQ(font->FontKind(), 1);

    // A CIDToGIDMap stream puts CID 1 on glyph 36.
    QPDFObjectHandle mapped =
        WithProgram(doc,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+DejaVuSans /Encoding /Identity-H"
                    " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2"
                    " /FontDescriptor << /Flags 32 >> >>] >>",
                    "/FontFile2", ReadFile(kDejaVuSans));
    // The map holds two bytes per CID: 0000 for CID 0, then 0024, which is 36, for CID 1.
    mapped.getKey("/DescendantFonts")
        .getArrayItem(0)
        .replaceKey("/CIDToGIDMap", doc.Stream(std::string("\x00\x00\x00\x24", 4)));
    // Without the map CID 1 would mean glyph 1, so getting "A" proves that the stream is used.
    EXPECT_EQ(TextOf(*DecodedFont::Load(mapped), std::string("\x00\x01", 2)), "A");
}

// Glyph 0 of a CFF program is .notdef, a name that stands for no character, so its text is the
// replacement character. The kind is 3, as for a CFF program in a simple font.
TEST(EmbeddedProgram, CidCffFontKind) {
    FontDocument doc;
    auto font = DecodedFont::Load(
        WithProgram(doc,
                    "<< /Type /Font /Subtype /Type0 /BaseFont /QWERTY+Nimbus /Encoding /Identity-H"
                    " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0"
                    " /FontDescriptor << /Flags 32 >> >>] >>",
                    "/FontFile3", CffTable(ReadFile(kNimbusSansOpenType)), "<< /Subtype /CIDFontType0C >>"));
    EXPECT_EQ(font->FontKind(), 3);
    // A name-keyed CFF under a CID font: CID = glyph index, text through the glyph names.
    EXPECT_EQ(TextOf(*font, std::string("\x00\x00", 2)), "\uFFFD");
    EXPECT_FALSE(TextOf(*font, std::string("\x00\x22", 2)).empty());
}

}  // namespace
