// Text written through EmbeddedFonts into real PDFs, checked with qpdf, poppler and FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <regex>

#include "embed_test_support.h"
#include "pdfengine/fonts/font_face_cache.h"
#include "pdfengine/writing/font_embedding.h"
#include "pdfengine/writing/system_fonts.h"

namespace {

using namespace pdfengine;
using namespace embedtest;

// Throws instead of returning an empty value, so a font missing from the machine fails the test
// with the family's name rather than as an odd mismatch later on.
FaceId Face(const std::string& family, int32_t style = StyleRegular) {
    const std::optional<FaceId> face = FindSystemFace(family, style);
    if (!face) throw std::runtime_error("font family not installed: " + family);
    return *face;
}

void ExpectCleanCheck(const std::filesystem::path& file) {
    const ToolResult check = RunTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // The message is required besides the exit code, so the check passes only when qpdf states
    // that it found no errors.
    EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
}

// Matches the whole word exactly and returns the first hit, or null. The pointer leads into the
// caller's vector, so it holds only while that vector lives unchanged.
const Word* FindWord(const std::vector<Word>& words, const std::string& text) {
    const auto found =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    return found == words.end() ? nullptr : &*found;
}

TEST(EmbeddedFonts, TrueTypeAndCffSubsetsEmbedAndReadBack) {
    ScratchFolder scratch;
    const auto file = scratch / "fonts.pdf";
    // The baselines are 40 points apart, which leaves room between the boxes tested for ink below:
    // each reaches from 4 points under its baseline to 14 above.
    const std::vector<TextRun> runs = {
        {Face("Arial"), u"Hello Łódź", 72, 760, 14},
        {Face("Times New Roman"), u"Ελληνικά", 72, 720, 14},
        {Face("Arial"), u"東京 Tokyo \U0001F600", 72, 680, 14},  // a character outside the BMP too
        {Face("Nimbus Sans"), u"Outlines Ξ", 72, 640, 14},
        {Face("Courier New", StyleBold), u"Mono Привет", 72, 600, 14},
    };
    ASSERT_TRUE(WriteTextPdf(file, runs));
    ExpectCleanCheck(file);

    const std::vector<FontRow> fonts = ListFonts(file);
    std::map<std::string, int> rowsPerFont;
    for (const FontRow& font : fonts) {
        SCOPED_TRACE(font.name);
        EXPECT_TRUE(std::regex_match(font.name, std::regex("[A-Z]{6}\\+[A-Za-z0-9-]+"))) << font.name;
        EXPECT_TRUE(font.type == "CID TrueType" || font.type == "CID Type 0C") << font.type;
        EXPECT_TRUE(font.embedded);
        EXPECT_TRUE(font.subset);
        EXPECT_TRUE(font.toUnicode);
        // Seven characters are the subset prefix, six capitals and a plus sign, which the pattern
        // above has just checked.
        const std::string program = font.name.substr(7);
        // A CFF font's name can carry the encoding as a suffix, which is cut off so that the
        // counts go by the bare font name. For the same reason the Nimbus test below compares only
        // the beginning.
        ++rowsPerFont[program.substr(0, program.find("-Identity-H"))];
        if (program == "LiberationSans") {
            EXPECT_EQ(font.type, "CID TrueType");
        }
        if (program.rfind("NimbusSans-Regular", 0) == 0) {
            EXPECT_EQ(font.type, "CID Type 0C");
        }
    }
    // Arial served two runs through one font object; the fallbacks for 東京 and the emoji are fonts of their
    // own.
    EXPECT_EQ(rowsPerFont["LiberationSans"], 1);
    EXPECT_EQ(rowsPerFont["LiberationSerif"], 1);
    EXPECT_EQ(rowsPerFont["LiberationMono-Bold"], 1);
    EXPECT_EQ(rowsPerFont["NimbusSans-Regular"], 1);
    // The four fonts counted above plus two fallbacks, one for the Japanese letters and one for
    // the emoji. A seventh row would mean that a face was embedded twice or that another fallback
    // came in.
    EXPECT_EQ(fonts.size(), 6u);

    const ToolResult text = RunTool({"pdftotext", "-enc", "UTF-8", file.string(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    // Finding the complete text of a run also proves the ToUnicode maps of its fallback fonts,
    // since the Japanese letters and the emoji sit in the same run as Latin ones.
    for (const TextRun& run : runs)
        EXPECT_NE(text.output.find(Utf8(run.text)), std::string::npos) << Utf8(run.text);

    // The glyphs are really drawn: ink on every line, and poppler had nothing to complain about.
    const GrayPage page = RenderGray(file);
    // The messages are compared with an empty string because pdftoppm can exit with 0 and still
    // complain about a font.
    EXPECT_EQ(page.messages, "");
    for (const TextRun& run : runs) {
        // MeasureText answers in units of the font size, so a result of 5.0 at size 14 stands for
        // 70 points.
        const double width = MeasureText(run.face, run.text) * run.size;
        EXPECT_GT(page.InkIn(run.x, run.y - 4, run.x + width, run.y + run.size), 40) << Utf8(run.text);
        // and only one line's worth: nothing drawn beyond the measured end
        EXPECT_EQ(page.InkIn(run.x + width + 2, run.y - 4, 590, run.y + run.size), 0) << Utf8(run.text);
    }
}

// The engine advances by MeasureText × size after each run; the viewer, drawing the run with the embedded
// widths, must end up at the same place: the next run starts where measuring says.
TEST(EmbeddedFonts, NextRunStartsWhereMeasuringSays) {
    struct Case {
        const char* family;
        int32_t style;
        std::u16string first;
        double size;
    };
    // Each text ends in a space, without which the marker drawn after it would be extracted as
    // part of the same word. The row of j's repeats one narrow glyph many times, so that a small
    // error in its width adds up to one the tolerance catches.
    const std::vector<Case> cases = {
        {"Arial", StyleRegular, u"Hello, World ", 12},
        {"Arial", StyleBold, u"Łódź ", 30},
        {"Arial", StyleRegular, u"東京 Ελληνικά ", 24},  // fallback glyphs in the middle of the run
        {"Times New Roman", StyleItalic, u"Ελληνικά ", 20},
        {"Courier New", StyleRegular, u"WWW iii ", 18},
        {"Nimbus Sans", StyleRegular, u"Wide WAVE ", 36},
        {"DejaVu Sans", StyleRegular, u"\u2603 snow ", 16},
        {"Arial", StyleRegular,
         u"jjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjjj ", 9},
    };
    std::vector<TextRun> runs;
    std::vector<double> expectedStart;
    double y = 790;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const FaceId face = Face(c.family, c.style);
        runs.push_back({face, c.first, 40, y, c.size});
        expectedStart.push_back(40 + MeasureText(face, c.first) * c.size);
        // The markers run from NextA to NextH, so each can be found by its own name. Both zeros
        // are placeholders: followsPrevious makes WriteTextPdf leave the position to the viewer,
        // which is what this test measures.
        runs.push_back({face, u"Next" + std::u16string(1, char16_t(u'A' + i)), 0, 0, c.size, true});
        // The step grows with the size so that large lines do not touch. The second line is at 790
        // - 52 = 738 and the eighth at 354, well inside the page.
        y -= c.size + 40;
    }
    ScratchFolder scratch;
    const auto file = scratch / "positions.pdf";
    ASSERT_TRUE(WriteTextPdf(file, runs));
    ExpectCleanCheck(file);
    const std::vector<Word> words = ExtractWords(file);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string next = "Next" + std::string(1, char('A' + i));
        const Word* word = FindWord(words, next);
        ASSERT_NE(word, nullptr) << next;
        EXPECT_NEAR(word->xMin, expectedStart[i], 0.5) << next;
    }
    // Checks the starting point too: the markers compare ends of runs, and this shows that a run
    // begins at the x it was given.
    const Word* first = FindWord(words, "Hello,");
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->xMin, 40, 0.5);
}

// A font collection's CID-keyed CFF face (a CJK font): codes are CIDs through the CFF charset. Only where
// such a font is installed (the set-up does not need one).
TEST(EmbeddedFonts, CidKeyedCffFromACollection) {
    const std::optional<FaceId> face = FindSystemFace("Noto Sans CJK JP", StyleRegular);
    // A font found under this name need not be CID-keyed, and then the test would say nothing
    // about the charset path, so that case is skipped as well.
    if (!face || !IsCidKeyed(*face)) GTEST_SKIP() << "no CID-keyed CFF font installed";
    ScratchFolder scratch;
    const auto file = scratch / "cid.pdf";
    const std::u16string first = u"東京都 ";
    // Computed from the measured width alone: the left edge 72 plus the advance at size 20,
    // trailing space included. The second run is given no position of its own and must land here.
    const double next = 72 + MeasureText(*face, first) * 20;
    ASSERT_TRUE(WriteTextPdf(file, {{*face, first, 72, 700, 20}, {*face, u"渋谷", 0, 0, 20, true}}));
    ExpectCleanCheck(file);
    const std::vector<Word> words = ExtractWords(file);
    const Word* word = FindWord(words, "渋谷");
    ASSERT_NE(word, nullptr);
    EXPECT_NEAR(word->xMin, next, 0.5);
    EXPECT_NE(FindWord(words, "東京都"), nullptr);
    EXPECT_GT(RenderGray(file).InkIn(72, 696, next, 720), 40);
}

// The font program written for the font whose name ends in postscriptName.
std::string FontProgramOf(const std::filesystem::path& file, const std::string& postscriptName) {
    // Reads the saved file afresh and follows each page's font resources down to the descendant
    // font's descriptor, which holds the program.
    QPDF pdf;
    pdf.processFile(file.c_str());
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (auto& [name, font] : page.getObjectHandle().getKey("/Resources").getKey("/Font").ditems()) {
            QPDFObjectHandle descriptor =
                font.getKey("/DescendantFonts").getArrayItem(0).getKey("/FontDescriptor");
            const std::string fontName = descriptor.getKey("/FontName").getName();
            // The end of the name is compared because a subset prefix stands in front. The length
            // test has to come first: for a shorter name the subtraction would wrap around and
            // compare would throw.
            if (fontName.size() < postscriptName.size() ||
                fontName.compare(fontName.size() - postscriptName.size(), std::string::npos,
                                 postscriptName) != 0) {
                continue;
            }
            // TrueType programs are stored under the first key, CFF programs under the second, so
            // one helper serves both kinds of font.
            for (const char* key : {"/FontFile2", "/FontFile3"}) {
                if (descriptor.hasKey(key)) {
                    // The stream is decoded, since FreeType needs the plain font program. The
                    // bytes are copied into the string because the buffer belongs to data, which
                    // ends with this block.
                    auto data = descriptor.getKey(key).getStreamData(qpdf_dl_generalized);
                    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
                }
            }
        }
    }
    // Empty both when no font has the name and when the font has no program; the caller asserts
    // that it got something.
    return {};
}

// The subset keeps every glyph id (unused glyphs empty), so the codes in the content still draw the right
// glyphs.
TEST(EmbeddedFonts, SubsetKeepsGlyphIdsAndOnlyTheGlyphsUsed) {
    ScratchFolder scratch;
    const auto file = scratch / "subset.pdf";
    const FaceId sans = Face("Arial");
    const FaceId cff = Face("Nimbus Sans");
    ASSERT_TRUE(WriteTextPdf(file, {{sans, u"AZ", 72, 700, 12}, {cff, u"AZ", 72, 650, 12}}));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // Declared before the loop so that the library is released after the faces opened from it,
    // also when an assertion leaves the test early.
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library, FT_Done_FreeType);
    for (const FaceId face : {sans, cff}) {
        const FaceFile& original = FaceFileOf(face);
        SCOPED_TRACE(original.postscriptName);
        const std::string program = FontProgramOf(file, original.postscriptName);
        ASSERT_FALSE(program.empty());
        // Keeping the glyph ids must not mean keeping the outlines: with two letters used, the
        // program has to be under a quarter of the installed file.
        EXPECT_LT(program.size(), std::filesystem::file_size(original.path) / 4);
        // FreeType reads the program from the caller's memory without copying it. The string is
        // declared before subsetOwner and so outlives the face.
        FT_Face subset = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                     FT_Long(program.size()), 0, &subset),
                  0);
        std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> subsetOwner(subset, FT_Done_Face);
        // Ids count from 0, so a glyph id is usable only if the number of glyphs is greater than
        // it. A subset that renumbered its glyphs would have just a few.
        EXPECT_GT(uint32_t(subset->num_glyphs), GlyphForCharacter(face, U'Z'));
        // Returns -1 when the glyph cannot be loaded, which keeps a broken glyph apart from an
        // empty one with 0 points. Without scaling no character size has to be set first.
        auto outlinePoints = [subset](uint32_t glyph) {
            if (FT_Load_Glyph(subset, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
            return int(subset->glyph->outline.n_points);
        };
        EXPECT_GT(outlinePoints(GlyphForCharacter(face, U'A')), 0);
        EXPECT_GT(outlinePoints(GlyphForCharacter(face, U'Z')), 0);
        EXPECT_EQ(outlinePoints(GlyphForCharacter(face, U'B')), 0);  // between the two, not used
    }
}

TEST(EmbeddedFonts, OneFontObjectPerFacePerDocumentAndCodesAreGlyphIds) {
    QPDF pdf;
    pdf.emptyPDF();
    EmbeddedFonts fonts(pdf);
    const FaceId arial = Face("Arial");
    const QPDFObjectHandle font = fonts.FontObject(arial);
    EXPECT_TRUE(font.isIndirect());
    // Equal object numbers show that the second request was answered with the existing object.
    // WriteTextPdf relies on this, as it asks again for each stretch of text.
    EXPECT_EQ(fonts.FontObject(arial).getObjGen(), font.getObjGen());
    EXPECT_NE(fonts.FontObject(Face("Arial", StyleBold)).getObjGen(), font.getObjGen());

    const std::vector<PlacedGlyph> glyphs = LayoutText(arial, u"Az");
    const std::string codes = fonts.Encode(arial, glyphs);
    // Two glyphs at two bytes each. The high byte comes first, so the bytes 00 and 24 (hex) stand
    // for glyph 36; the casts to uint8_t keep bytes from 0x80 up from turning negative.
    ASSERT_EQ(codes.size(), 4u);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_EQ((uint32_t(uint8_t(codes[2 * i])) << 8) | uint8_t(codes[2 * i + 1]), glyphs[i].glyphId);
    }
    // Glyph ids mean something only within their own face, so glyphs laid out in one face are
    // refused for another. This is why WriteTextPdf splits its runs by face before encoding.
    EXPECT_THROW(fonts.Encode(Face("Times New Roman"), glyphs), std::invalid_argument);

    QPDF other;
    other.emptyPDF();
    EmbeddedFonts otherFonts(other);
    // A FaceId can be used with several documents, but a font object belongs to one QPDF, so each
    // document needs its own EmbeddedFonts.
    EXPECT_EQ(otherFonts.FontObject(arial).getOwningQPDF(), &other);
}

// A font whose file has gone by the time the document is written: Finalize says so, and the PDF written
// anyway is sound (the font just has no program).
TEST(EmbeddedFonts, FinalizeReportsAFontItCannotEmbed) {
    ScratchFolder scratch;
    const auto copy = scratch / "Vanishing.ttf";
    // A copy is registered so that the test can delete the font file without touching the
    // installed one.
    std::filesystem::copy_file(FaceFileOf(Face("Arial")).path, copy);
    const std::optional<FaceId> face = RegisterFace(copy.string(), 0);
    ASSERT_TRUE(face.has_value());
    // The layout is done while the file still exists. WriteTextPdf lays out the same text again
    // after the removal, when there is no file left to read, so this step must stay ahead of it.
    const std::vector<PlacedGlyph> glyphs = LayoutText(*face, u"Gone");
    std::filesystem::remove(copy);

    const auto file = scratch / "unembedded.pdf";
    // The false comes from Finalize; WriteTextPdf has still saved the file, which the next two
    // checks open.
    EXPECT_FALSE(WriteTextPdf(file, {{*face, u"Gone", 72, 700, 12}}));
    ExpectCleanCheck(file);
    // The font keeps its row in the table without a program. Using at makes an empty table fail
    // with an exception instead of reading past the end.
    EXPECT_FALSE(ListFonts(file).at(0).embedded);
}

}  // namespace
