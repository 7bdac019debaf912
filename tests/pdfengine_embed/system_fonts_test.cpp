// Choosing system fonts, laying out text with per-character fallback, and measuring, checked against
// fontconfig's configuration and FreeType's own reading of the font files.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pdfengine/writing/system_fonts.h"

namespace {

using namespace pdfengine;

// Strips the directory from the path the library reports, so the expectations name bare files and
// hold wherever the fonts are installed.
std::string FileNameOf(FaceId face) {
    return std::filesystem::path(FaceFileOf(face).path).filename().string();
}

// What FreeType itself says about a character in a font file.
struct FreeTypeGlyph {
    // Zero is the value FreeType gives when the face has no glyph for the character, so it doubles
    // as "not mapped".
    uint32_t glyphId = 0;
    double advance = 0;  // em units
};

// Opens the font file afresh on each call with its own FreeType library, so the result owes
// nothing to state held by the code under test. Both values are for the character's default glyph,
// taken straight from the face's character map.
FreeTypeGlyph ReadWithFreeType(const FaceFile& file, char32_t codePoint) {
    FT_Library library = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    // Declared before the face's owner on purpose: locals are destroyed in reverse order, so the
    // face is released first. FT_Done_FreeType also destroys faces still open in the library, so
    // the opposite order would release the face twice.
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library, FT_Done_FreeType);
    FT_Face face = nullptr;
    EXPECT_EQ(FT_New_Face(library, file.path.c_str(), file.index, &face), 0) << file.path;
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);
    FreeTypeGlyph glyph;
    glyph.glyphId = FT_Get_Char_Index(face, codePoint);
    FT_Fixed advance = 0;
    // With FT_LOAD_NO_SCALE the advance comes back in font units and no size has to be set on the
    // face. Dividing by units_per_EM turns it into em units: 1024 units in a face with 2048 per em
    // give 0.5.
    EXPECT_EQ(FT_Get_Advance(face, glyph.glyphId, FT_LOAD_NO_SCALE, &advance), 0);
    glyph.advance = double(advance) / face->units_per_EM;
    return glyph;
}

// Turns a missing font into an exception, which GoogleTest reports as a failure of the running
// test. An ASSERT macro would not compile here, because it returns without a value and this
// function must return a face.
FaceId Face(const std::string& family, int32_t style = StyleRegular) {
    const std::optional<FaceId> face = FindSystemFace(family, style);
    if (!face) throw std::runtime_error("font family not installed: " + family);
    return *face;
}

struct FindCase {
    const char* family;
    int32_t style;
    // More than one entry means that any of them will do, as for Helvetica, where the answer
    // depends on which of the two metric-compatible families fontconfig prefers.
    std::vector<std::string> acceptedFiles;  // empty: no face
};

// Each case's face is one of its accepted files, or there is none; what names the kind of name in traces.
void ExpectFaces(const std::vector<FindCase>& cases, const char* what) {
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(what) + " \"" + c.family + "\" style " + std::to_string(c.style));
        const std::optional<FaceId> face = FindSystemFace(c.family, c.style);
        if (c.acceptedFiles.empty()) {
            // The streamed message is evaluated only when the expectation fails, which is exactly
            // when the optional holds a face, so the dereference never touches an empty one.
            EXPECT_FALSE(face.has_value()) << FileNameOf(*face);
            continue;
        }
        // Must be an ASSERT, since the next check dereferences the face. It leaves this function,
        // so after a missing face the remaining cases of the table are not tried.
        ASSERT_TRUE(face.has_value());
        EXPECT_NE(std::find(c.acceptedFiles.begin(), c.acceptedFiles.end(), FileNameOf(*face)),
                  c.acceptedFiles.end())
            << FileNameOf(*face);
    }
}

TEST(FindSystemFace, AcceptsTheFamilyOrADeclaredMetricAlias) {
    // The bold and italic rows matter as much as the regular ones: an alias has to lead to the
    // matching style file, not just to the family. The name with the control character is split
    // into two literals because a hex escape takes every hex digit that follows, and the "a" of
    // "al" would become part of it.
    const std::vector<FindCase> cases = {
        {"Arial", StyleRegular, {"LiberationSans-Regular.ttf"}},
        {"Arial", StyleBold, {"LiberationSans-Bold.ttf"}},
        {"Arial", StyleItalic, {"LiberationSans-Italic.ttf"}},
        {"Arial", StyleBoldItalic, {"LiberationSans-BoldItalic.ttf"}},
        {"Courier New", StyleRegular, {"LiberationMono-Regular.ttf"}},
        {"Courier New", StyleBold, {"LiberationMono-Bold.ttf"}},
        {"Times New Roman", StyleRegular, {"LiberationSerif-Regular.ttf"}},
        {"Times New Roman", StyleBoldItalic, {"LiberationSerif-BoldItalic.ttf"}},
        {"Helvetica", StyleRegular, {"NimbusSans-Regular.otf", "LiberationSans-Regular.ttf"}},
        {"Helvetica", StyleBold, {"NimbusSans-Bold.otf", "LiberationSans-Bold.ttf"}},
        {"Courier", StyleRegular, {"NimbusMonoPS-Regular.otf", "LiberationMono-Regular.ttf"}},
        {"Times", StyleRegular, {"NimbusRoman-Regular.otf", "LiberationSerif-Regular.ttf"}},
        // Other names of the metric-compatible families lead to the installed one.
        {"Albany", StyleRegular, {"LiberationSans-Regular.ttf"}},
        {"Tinos", StyleItalic, {"LiberationSerif-Italic.ttf"}},
        {"Cousine", StyleRegular, {"LiberationMono-Regular.ttf"}},
        {"Calibri", StyleBold, {"Carlito-Bold.ttf"}},
        {"DejaVu Sans", StyleRegular, {"DejaVuSans.ttf"}},
        {"DejaVu Sans", StyleBold, {"DejaVuSans-Bold.ttf"}},
        {"liberation sans", StyleRegular, {"LiberationSans-Regular.ttf"}},  // case and spaces do not matter
        {"LiberationSerif", StyleRegular, {"LiberationSerif-Regular.ttf"}},
        // Families only found among a generic family's preferences are not aliases.
        {"Verdana", StyleRegular, {}},
        {"Tahoma", StyleRegular, {}},
        {"NoSuchFamily", StyleRegular, {}},
        {"sans-serif", StyleRegular, {}},
        {"", StyleRegular, {}},
        {"\xff\xfe", StyleRegular, {}},  // not UTF-8
        {"Ari\xc3", StyleRegular, {}},   // cut in the middle of a character
        {"Ari\x01"
         "al",
         StyleRegular,
         {}},  // control character
        {"Arial\n", StyleRegular, {}},
    };
    ExpectFaces(cases, "family");
}

// Base font names of PDFs are PostScript names: the face of exactly that name, else the family and style
// they spell, checked like any family name.
TEST(FindSystemFace, ReadsPostscriptNames) {
    // An exact PostScript name wins over the requested style, so "LiberationSans-Bold" asked for
    // in italic stays plain bold. A name that has to be spelled out combines both:
    // "TimesNewRomanPS-ItalicMT" asked for in bold gives Times New Roman in bold italic. The last
    // rows leave out the family, the style after the hyphen, or everything but the suffix, and
    // none of them may yield a face.
    const std::vector<FindCase> cases = {
        {"LiberationSerif-Italic", StyleRegular, {"LiberationSerif-Italic.ttf"}},
        {"liberationserif-italic", StyleRegular, {"LiberationSerif-Italic.ttf"}},
        {"LiberationSans-Bold", StyleRegular, {"LiberationSans-Bold.ttf"}},
        {"LiberationSans-Bold", StyleItalic, {"LiberationSans-Bold.ttf"}},  // that face, exactly
        {"DejaVuSans-Bold", StyleRegular, {"DejaVuSans-Bold.ttf"}},
        {"NimbusRoman-Regular", StyleRegular, {"NimbusRoman-Regular.otf"}},  // not its Type 1 twin
        {"TimesNewRomanPSMT", StyleRegular, {"LiberationSerif-Regular.ttf"}},
        {"TimesNewRomanPS-BoldItalicMT", StyleRegular, {"LiberationSerif-BoldItalic.ttf"}},
        {"TimesNewRomanPS-ItalicMT", StyleBold, {"LiberationSerif-BoldItalic.ttf"}},  // the bits add up
        {"Arial-BoldMT", StyleRegular, {"LiberationSans-Bold.ttf"}},
        {"Arial-ItalicMT", StyleRegular, {"LiberationSans-Italic.ttf"}},
        {"ArialMT", StyleRegular, {"LiberationSans-Regular.ttf"}},
        {"ArialMT", StyleBold, {"LiberationSans-Bold.ttf"}},
        {"CourierNewPSMT", StyleRegular, {"LiberationMono-Regular.ttf"}},
        {"CourierNewPS-BoldMT", StyleRegular, {"LiberationMono-Bold.ttf"}},
        {"Helvetica-Oblique", StyleRegular, {"NimbusSans-Italic.otf", "LiberationSans-Italic.ttf"}},
        {"Helvetica-BoldOblique",
         StyleRegular,
         {"NimbusSans-BoldItalic.otf", "LiberationSans-BoldItalic.ttf"}},
        {"Times-Roman", StyleRegular, {"NimbusRoman-Regular.otf", "LiberationSerif-Regular.ttf"}},
        {"Times-Italic", StyleRegular, {"NimbusRoman-Italic.otf", "LiberationSerif-Italic.ttf"}},
        {"Courier-Bold", StyleRegular, {"NimbusMonoPS-Bold.otf", "LiberationMono-Bold.ttf"}},
        {"Arial-Black", StyleRegular, {"LiberationSans-Bold.ttf"}},
        {"LiberationSans-Book", StyleRegular, {"LiberationSans-Regular.ttf"}},
        // Nothing else is accepted: the caller falls back.
        {"CMR10", StyleRegular, {}},
        {"NoSuchFont-Bold", StyleRegular, {}},
        {"Verdana-Bold", StyleRegular, {}},     // no declared alias of anything installed
        {"Arial-Condensed", StyleRegular, {}},  // not a style we can give
        {"-Bold", StyleRegular, {}},
        {"Arial-", StyleRegular, {}},
        {"MT", StyleRegular, {}},
    };
    ExpectFaces(cases, "name");
}

TEST(FindSystemFace, OneIdPerFaceAndTheFaceFileDescribesIt) {
    // Arial is reached here through its alias, through the real family name and through the
    // best-match call. All three must give the same id, so ids can be compared to tell whether two
    // faces are the same.
    const FaceId arial = Face("Arial");
    EXPECT_EQ(Face("Liberation Sans"), arial);
    EXPECT_EQ(BestSystemFace("Arial", StyleRegular), arial);
    EXPECT_NE(Face("Arial", StyleBold), arial);
    EXPECT_EQ(FaceFileOf(arial).postscriptName, "LiberationSans");
    EXPECT_FALSE(FaceFileOf(arial).cff);

    // Asks for Nimbus Sans by its own name, so unlike the Helvetica rows this test needs that
    // family installed. It supplies the CFF side of the flag, where Liberation Sans supplies the
    // other.
    const FaceId nimbus = Face("Nimbus Sans");
    EXPECT_EQ(FaceFileOf(nimbus).postscriptName, "NimbusSans-Regular");
    EXPECT_TRUE(FaceFileOf(nimbus).cff);
    EXPECT_THROW(FaceFileOf(-1), std::invalid_argument);
}

TEST(BestSystemFace, AlwaysGivesAFontWhateverTheName) {
    // These include names for which FindSystemFace gives no face, among them an empty one and one
    // that is not UTF-8. Only a non-negative id is required, because which font stands in depends
    // on the system's configuration.
    for (const std::string family : {"NoSuchFamily", "", "\xff", "Courier New"}) {
        EXPECT_GE(BestSystemFace(family, StyleBold), 0) << family;
    }
    // A family that can be found must not be replaced by a general substitute.
    EXPECT_EQ(BestSystemFace("Courier New", StyleRegular), Face("Courier New"));
}

struct LayoutCase {
    const char* family;
    std::u16string text;
};

// Every character is drawn with a glyph of a face that really maps it (as FreeType reads the file).
TEST(LayoutText, DrawsEveryCharacterWithAFontThatHasIt) {
    // Each character here is a single UTF-16 code unit, which the loop below relies on when it
    // uses one index for both glyphs and text. A character outside the Basic Multilingual Plane
    // would break that pairing; such a character is covered in the tests that follow.
    const std::vector<LayoutCase> cases = {
        {"Arial", u"Łódź"},
        {"Arial", u"Ελληνικά"},
        {"Arial", u"東京"},
        {"Arial", u"Привет"},
        {"Arial", u"שלום"},
        {"Times New Roman", u"東京 ok"},
        {"Courier New", u"東京"},
        {"Nimbus Sans", u"Łódź 東京"},
        {"DejaVu Sans", u"\u2603 \u263A"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + ": " + std::to_string(c.text.size()) + " code units");
        const FaceId face = Face(c.family);
        const std::vector<PlacedGlyph> glyphs = LayoutText(face, c.text);
        ASSERT_EQ(glyphs.size(), c.text.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            // Glyphs are expected in the order of the text, for the Hebrew case too: no reordering
            // for right-to-left display takes place.
            EXPECT_EQ(glyphs[i].text, c.text.substr(i, 1));
            EXPECT_NE(glyphs[i].glyphId, 0u) << "character " << i;
            // Glyph ids mean something only within their own face, so the file read is that of the
            // glyph's face and not of the one requested.
            EXPECT_EQ(ReadWithFreeType(FaceFileOf(glyphs[i].face), c.text[i]).glyphId, glyphs[i].glyphId);
            EXPECT_GT(glyphs[i].advance, 0);
        }
    }
    // The requested face draws what it has; only the rest falls back.
    const std::vector<PlacedGlyph> mixed = LayoutText(Face("Arial"), u"A東");
    EXPECT_EQ(mixed[0].face, Face("Arial"));
    EXPECT_NE(mixed[1].face, Face("Arial"));
}

TEST(LayoutText, MalformedTextAndControlCharacters) {
    const FaceId face = Face("Arial");
    const std::u16string loneHigh = std::u16string(u"a") + char16_t(0xD800) + u"b";
    const std::u16string loneLowAtEnd = std::u16string(u"a") + char16_t(0xDC00);
    const std::u16string swappedPair = std::u16string(1, char16_t(0xDC00)) + char16_t(0xD800);
    struct Case {
        std::u16string text;
        std::vector<std::u16string> drawn;  // text of each glyph
    };
    // Each unpaired surrogate becomes its own U+FFFD, so the swapped pair gives two. A tab turns
    // into a space, while NUL, CR, LF and ESC leave no glyph at all. The text with the NUL is
    // built with an explicit length, as the constructor would otherwise stop after "a".
    const std::vector<Case> cases = {
        {loneHigh, {u"a", u"\uFFFD", u"b"}},
        {loneLowAtEnd, {u"a", u"\uFFFD"}},
        {swappedPair, {u"\uFFFD", u"\uFFFD"}},
        {std::u16string(u"a\0b", 3), {u"a", u"b"}},
        {u"a\tb", {u"a", u" ", u"b"}},
        {u"a\r\nb\x1b", {u"a", u"b"}},
        {u"\U0001F600", {u"\U0001F600"}},  // a surrogate pair is one character
        {u"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<PlacedGlyph> glyphs = LayoutText(face, c.text);
        ASSERT_EQ(glyphs.size(), c.drawn.size()) << "case of " << c.text.size() << " code units";
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i].text, c.drawn[i]);
            EXPECT_NE(glyphs[i].glyphId, 0u);
        }
    }
    // The tab must be drawn with the space's very glyph, not merely be reported as a space in the
    // glyph's text.
    EXPECT_EQ(LayoutText(face, u"a\tb")[1].glyphId, LayoutText(face, u" ")[0].glyphId);
    // A character that is dropped from the layout adds no width either.
    EXPECT_EQ(MeasureText(face, std::u16string(u"\0", 1)), 0.0);
    EXPECT_THROW(LayoutText(-1, u"a"), std::invalid_argument);
}

// Measuring is the sum of FreeType's advances of the glyphs drawn, fallbacks included.
TEST(MeasureText, AgreesWithFreeTypeAdvances) {
    const std::vector<LayoutCase> cases = {
        {"Arial", u"Hello, World"},      {"Arial", u"Łódź 東京"},          {"Times New Roman", u"Ελληνικά"},
        {"Courier New", u"fixed pitch"}, {"Nimbus Sans", u"CFF outlines"}, {"Arial", u"\U0001F600x"},
    };
    for (const LayoutCase& c : cases) {
        const FaceId face = Face(c.family);
        double expected = 0;
        for (const PlacedGlyph& glyph : LayoutText(face, c.text)) {
            // Two code units mean a surrogate pair, which is joined into one code point for
            // FreeType. For U+1F600 the units are D83D and DE00: 0x3D shifted left by 10 is
            // 0xF400, the low part is 0x200, and with 0x10000 they make 0x1F600.
            const char32_t codePoint =
                glyph.text.size() == 2 ? 0x10000 + ((glyph.text[0] - 0xD800) << 10) + (glyph.text[1] - 0xDC00)
                                       : glyph.text[0];
            expected += ReadWithFreeType(FaceFileOf(glyph.face), codePoint).advance;
        }
        // Both sides are in em units at no particular font size. The expected sum holds plain
        // advances only, so kerning applied by MeasureText would show up as a difference.
        EXPECT_NEAR(MeasureText(face, c.text), expected, 1e-5) << c.family;
    }
}

TEST(SystemFonts, SameAnswersFromSeveralThreads) {
    const FaceId arial = Face("Arial");
    // Computed before any thread starts and only read afterwards, so the threads can share it
    // without a lock.
    const std::vector<PlacedGlyph> expected = LayoutText(arial, u"Łódź 東京 Ελληνικά");
    std::vector<std::thread> threads;
    // One counter per thread: no two threads write to the same element, and no lock is needed.
    std::vector<int> mismatches(6, 0);
    for (size_t t = 0; t < mismatches.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined before the test ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // Odd rounds ask for Arial and even ones for Times New Roman, in style t % 4, so
                // lookups of different faces overlap with the layouts below. Threads 4 and 5
                // repeat the styles of threads 0 and 1.
                const std::optional<FaceId> face =
                    FindSystemFace(round % 2 ? "Arial" : "Times New Roman", int(t % 4));
                const std::vector<PlacedGlyph> glyphs = LayoutText(arial, u"Łódź 東京 Ελληνικά");
                if (!face || glyphs.size() != expected.size()) ++mismatches[t];
                // Bounded by both sizes, so a layout of the wrong length is counted above without
                // reading past the end of either vector.
                for (size_t i = 0; i < glyphs.size() && i < expected.size(); ++i) {
                    if (glyphs[i].face != expected[i].face || glyphs[i].glyphId != expected[i].glyphId)
                        ++mismatches[t];
                }
            }
        });
    }
    // Joining first makes the counters complete and visible to this thread before they are
    // checked.
    for (std::thread& thread : threads) thread.join();
    for (const int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
