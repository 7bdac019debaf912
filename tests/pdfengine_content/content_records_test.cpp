// Text records as the interpreter delivers them: pieces, widths, matrices, fonts, colours and templates,
// against values worked out by hand. The stub font gives every glyph a width of 0.5 and the space 0.25.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "content_test_support.h"
#include "pdfengine/content/content_operators.h"

namespace {

using namespace contenttest;
using pdfengine::ContentEditor;

// Reads small hand-made PDF pages through a ContentEditor and holds the delivered text records
// against values that can be recomputed on paper. The RecordCase table feeds two parameterised
// tests: one checks the state delivered with each record, the other that repeated reads in one
// editor agree with a fresh editor. The remaining tests build their own page for what the table
// does not cover, such as colour spaces, forms, split streams and the bare operator parser. They
// add fonts and streams to the TestPdf first and then name them in braces in the resources.
const char* kFontResources = "<< /Font << /F1 {f1} >> >>";

// Both numbers are in text space units at the font size, before horizontal scaling. The advance is
// the sum of the TJ numbers before the string times size / 1000 and keeps their sign, so a
// positive one pulls the piece back: at size 10, -500 gives -5 (5 to the right) and 200 100 gives
// 3 (3 to the left). A piece therefore moves the pen by width - advance.
struct ExpectedPiece {
    float advance;
    float width;
    std::string text;
};

// The text matrix is the one at the start of the string with Tz and Ts already folded in, and the
// CTM is kept apart from it. The text width is the sum of width - advance over the pieces,
// including an empty last one: the kerned case gives 10 + 10 + 2 - 1 = 21.
struct ExpectedRecord {
    std::string text;
    Matrix textMatrix;
    Matrix ctm;
    double fontSize;
    float textWidth;
    std::vector<ExpectedPiece> pieces;  // empty: not checked
};

struct RecordCase {
    const char* name;
    std::string content;
    std::vector<ExpectedRecord> expected;
};

// The offsets get a wider tolerance than the other four entries because they add up glyph widths
// and adjustments, while the linear part comes from the operands of Tm, cm and Tz.
void ExpectMatrix(const Matrix& actual, const Matrix& expected, const std::string& what) {
    EXPECT_NEAR(actual.a, expected.a, 1e-9) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-9) << what;
    EXPECT_NEAR(actual.c, expected.c, 1e-9) << what;
    EXPECT_NEAR(actual.d, expected.d, 1e-9) << what;
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
}

// The fixture holds no state. The table's cases run under the name Contents/RecordsTest, so the
// plain TESTs further down can share the suite name without using this fixture.
class RecordsTest : public ::testing::TestWithParam<RecordCase> {};

// Record counts must match before anything is indexed, so one record too many or too few ends the
// test there instead of comparing records that do not belong together.
TEST_P(RecordsTest, DeliversEveryTextOperatorWithItsState) {
    const RecordCase& c = GetParam();
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    QPDFObjectHandle page = doc.AddPage(c.content, kFontResources);
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    // The expected handle is the object number of the font, which only tells something because /F1
    // is an indirect reference; qpdf gives 0 for a direct object, the same value as a missing
    // font.
    const int32_t fontHandle = page.getKey("/Resources").getKey("/Font").getKey("/F1").getObjectID();
    ASSERT_EQ(records.size(), c.expected.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const ReadRecord& r = records[i];
        const ExpectedRecord& e = c.expected[i];
        const std::string what = std::string(c.name) + " record " + std::to_string(i);
        EXPECT_EQ(Utf8(r.Text()), e.text) << what;
        ExpectMatrix(r.stack.TextMatrix, e.textMatrix, what + " TextMatrix");
        ExpectMatrix(r.stack.CTM, e.ctm, what + " CTM");
        EXPECT_DOUBLE_EQ(r.stack.FontSize, e.fontSize) << what;
        EXPECT_NEAR(r.stack.TextWidth, e.textWidth, 1e-5) << what;
        // The space is reported without character spacing, word spacing or horizontal scaling: the
        // case with 50 Tz, 1 Tc and 2 Tw at size 10 still expects 2.5.
        EXPECT_NEAR(r.stack.SpaceWidth, 0.25 * e.fontSize, 1e-6) << what;
        EXPECT_NE(r.stack.TextPresent, 0u) << what;
        // A record arrives with its cut at piece 0, so a caller that wants to keep leading pieces
        // has to set the cut itself.
        EXPECT_EQ(r.stack.CutAtPiece, 0) << what;
        EXPECT_EQ(r.stack.FontHandle, fontHandle) << what;
        if (e.pieces.empty()) continue;
        ASSERT_EQ(r.pieces.size(), e.pieces.size()) << what;
        for (size_t k = 0; k < e.pieces.size(); ++k) {
            EXPECT_NEAR(r.pieces[k].Advance, e.pieces[k].advance, 1e-5) << what << " piece " << k;
            EXPECT_NEAR(r.pieces[k].Width, e.pieces[k].width, 1e-5) << what << " piece " << k;
            EXPECT_EQ(Utf8(r.texts[k]), e.pieces[k].text) << what << " piece " << k;
        }
    }
}

// A content read again in the same editor (the replacement reads what the search read), also after a read
// that stopped at its first record, delivers what a fresh editor delivers, piece for piece.
TEST_P(RecordsTest, ReadingAgainDeliversTheSameRecords) {
    // The expected records come from a second editor on the same page, not from the table, so this
    // test also covers values the table leaves unchecked.
    const RecordCase& c = GetParam();
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    QPDFObjectHandle page = doc.AddPage(c.content, kFontResources);
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor fresh(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> expected = ReadAll(fresh);
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    // Leaves the editor in the middle of its content, so the first pass below has to start over
    // from there and must not carry on with the second record.
    TPDFStack first{};
    ASSERT_TRUE(editor.InitStack(first));
    ASSERT_EQ(editor.NextRecord(first), !expected.empty());
    // The first pass follows the interrupted read, the second one a read that ran to its end.
    for (int pass = 1; pass <= 2; ++pass) {
        const std::vector<ReadRecord> records = ReadAll(editor);
        ASSERT_EQ(records.size(), expected.size()) << c.name << ", read " << pass;
        for (size_t i = 0; i < records.size(); ++i) {
            const std::string what =
                std::string(c.name) + ", read " + std::to_string(pass) + ", record " + std::to_string(i);
            // Compares the bytes in front of Pieces, so even a 0 against a -0 counts as a
            // difference. A field placed after Pieces in TPDFStack is not covered here and needs
            // its own check, as PieceCount has.
            EXPECT_EQ(0, std::memcmp(&records[i].stack, &expected[i].stack, offsetof(TPDFStack, Pieces)))
                << what;
            EXPECT_EQ(records[i].stack.PieceCount, expected[i].stack.PieceCount) << what;
            ASSERT_EQ(records[i].pieces.size(), expected[i].pieces.size()) << what;
            for (size_t k = 0; k < records[i].pieces.size(); ++k) {
                // Exact equality is meant here: the same content goes through the same arithmetic,
                // so there is no rounding to allow for.
                EXPECT_EQ(records[i].pieces[k].Advance, expected[i].pieces[k].Advance)
                    << what << " piece " << k;
                EXPECT_EQ(records[i].pieces[k].Width, expected[i].pieces[k].Width) << what << " piece " << k;
                EXPECT_EQ(records[i].texts[k], expected[i].texts[k]) << what << " piece " << k;
            }
        }
    }
}

// Both the CTM at the start of a page and the text matrix after BT, so a case uses it wherever
// neither cm nor a text move has taken effect.
const Matrix I{1, 0, 0, 1, 0, 0};

// Each start position follows from the widths before it. In the second case ABC takes 10 + 5 + 5 =
// 20, so DE starts at x 20; DE takes 5 - 1 + 5 = 9, so FGH) starts at 29. With 50 Tz, 1 Tc and 2
// Tw, "A B" is 6 + 5.5 + 6 = 17.5 wide but moves the pen only 8.75, from 100 to 108.75. In the
// damaged case Tm has three operands instead of six and is ignored, so C follows B at x 10.
INSTANTIATE_TEST_SUITE_P(
    Contents, RecordsTest,
    ::testing::Values(
        // TJ: each string a piece after the adjustments before it; trailing numbers an empty last piece.
        RecordCase{"kerned TJ",
                   "BT /F1 10 Tf 100 700 Td [(AB) -500 (C) 200 100 (D) 100] TJ (E) Tj ET",
                   {{"ABCD",
                     {1, 0, 0, 1, 100, 700},
                     I,
                     10,
                     10 + 10 + 2 - 1,
                     {{0, 10, "AB"}, {-5, 5, "C"}, {3, 5, "D"}, {1, 0, ""}}},
                    {"E", {1, 0, 0, 1, 121, 700}, I, 10, 5, {{0, 5, "E"}}}}},
        // TJ arrays with more than strings and numbers: names and nested arrays add nothing, hexadecimal
        // strings, escapes and comments read as anywhere else.
        RecordCase{"TJ arrays of other elements",
                   "BT /F1 10 Tf [(AB) /N -500 % kern\n (C)] TJ [(D) [(x)] 100 (E)] TJ "
                   "[(F) 1000 <47> (H\\051)] TJ ET",
                   {{"ABC", I, I, 10, 20, {{0, 10, "AB"}, {-5, 5, "C"}}},
                    {"DE", {1, 0, 0, 1, 20, 0}, I, 10, 9, {{0, 5, "D"}, {1, 5, "E"}}},
                    {"FGH)", {1, 0, 0, 1, 29, 0}, I, 10, 10, {{0, 5, "F"}, {10, 5, "G"}, {0, 10, "H)"}}}}},
        // Only an array that is a TJ's last operand is shown: arrays of other operators, or before
        // another operand, leave nothing behind.
        RecordCase{"arrays no TJ shows",
                   "BT /F1 10 Tf [(A)] 5 TJ [3 2] 0 d [(B)] [(C)] TJ [(D)] (E) Tj [(F)] ET",
                   {{"C", I, I, 10, 5, {{0, 5, "C"}}}, {"E", {1, 0, 0, 1, 5, 0}, I, 10, 5, {{0, 5, "E"}}}}},
        // ' and " move to the next line first; " sets Tw and Tc for its own string and after.
        RecordCase{"quote operators",
                   "BT /F1 10 Tf 12 TL 100 700 Td (A) Tj (B) ' 2 1 (C D) \" (E) ' ET",
                   {{"A", {1, 0, 0, 1, 100, 700}, I, 10, 5, {}},
                    {"B", {1, 0, 0, 1, 100, 688}, I, 10, 5, {}},
                    {"C D", {1, 0, 0, 1, 100, 676}, I, 10, 6 + 5.5 + 6, {{0, 17.5f, "C D"}}},
                    {"E", {1, 0, 0, 1, 100, 664}, I, 10, 6, {}}}},
        // Tz and Ts are folded into the text matrix; widths are before horizontal scaling.
        RecordCase{"scaling rise spacing",
                   "BT /F1 10 Tf 50 Tz 3 Ts 1 Tc 2 Tw 100 700 Td (A B) Tj (C) Tj ET",
                   {{"A B", {0.5, 0, 0, 1, 100, 703}, I, 10, 6 + 5.5 + 6, {}},
                    {"C", {0.5, 0, 0, 1, 108.75, 703}, I, 10, 6, {}}}},
        // q/Q restore the CTM and the text state; TD sets the leading that T* uses.
        RecordCase{
            "save restore",
            "q 2 0 0 2 10 20 cm BT /F1 10 Tf 5 0 TD (A) Tj ET Q BT /F1 8 Tf 0 -10 TD (B) Tj T* (C) Tj ET",
            {{"A", {1, 0, 0, 1, 5, 0}, {2, 0, 0, 2, 10, 20}, 10, 5, {}},
             {"B", {1, 0, 0, 1, 0, -10}, I, 8, 4, {}},
             {"C", {1, 0, 0, 1, 0, -20}, I, 8, 4, {}}}},
        // Tm replaces the text matrix; the string's width moves it along its own baseline.
        RecordCase{
            "rotated text matrix",
            "BT /F1 10 Tf 0 1 -1 0 200 100 Tm (AB) Tj (C) Tj ET",
            {{"AB", {0, 1, -1, 0, 200, 100}, I, 10, 10, {}}, {"C", {0, 1, -1, 0, 200, 110}, I, 10, 5, {}}}},
        // Inline images and marked content are skipped; a text record inside marked content counts.
        RecordCase{"inline image and marked content",
                   "q BI /W 2 /H 1 /BPC 8 /CS /G ID \xff\x01 EI Q /Span << /ActualText (x) >> BDC BT /F1 10 "
                   "Tf (A) Tj ET EMC",
                   {{"A", I, I, 10, 5, {}}}},
        // Damaged parts are skipped; what can be read is delivered.
        RecordCase{"damaged content",
                   "BT /F1 10 Tf (A) Tj ) ] >> (B) Tj <zz> Tj 1 0 0 Tm (C) Tj ET (unterminated",
                   {{"A", I, I, 10, 5, {}},
                    {"B", {1, 0, 0, 1, 5, 0}, I, 10, 5, {}},
                    {"C", {1, 0, 0, 1, 10, 0}, I, 10, 5, {}}}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "kerned TJ" runs as
        // kerned_TJ. Two names that differ only in their punctuation would collide.
        std::string name = info.param.name;
        // The cast matters for bytes above 127: where char is signed they are negative, and
        // isalnum is undefined for those.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// A page that only draws a rectangle still initialises; the lack of text shows at the first
// NextRecord.
TEST(RecordsTest, ContentWithoutTextReportsNoTextOnTheFirstRead) {
    TestPdf doc;
    QPDFObjectHandle page = doc.AddPage("0 0 100 100 re f", "");
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    TPDFStack stack{};
    // Starts from a value that is not 0, so the 0 checked at the end must have been written by the
    // editor.
    stack.TextPresent = 7;
    ASSERT_TRUE(editor.InitStack(stack));
    // Set again after InitStack, so that the 0 can only come from NextRecord and not from the
    // initialisation.
    stack.TextPresent = 7;
    EXPECT_FALSE(editor.NextRecord(stack));
    EXPECT_EQ(stack.TextPresent, 0u);
    EXPECT_FALSE(editor.RemoveCurrent(0)) << "no record was delivered";
    EXPECT_TRUE(editor.Templates().empty());
}

// Text is delivered even where no font can be found. Before any Tf the size is 0; after a Tf with
// an unknown name the size of that Tf still counts, and the three glyphs of the second string get
// the fallback width of 0.5 each, 18 in total at size 12.
TEST(RecordsTest, MissingFontGivesHandleZeroAndTheFallbackDecoding) {
    TestPdf doc;
    // No Tf at all, then a Tf whose name is not in the resources.
    QPDFObjectHandle page = doc.AddPage("BT 0 0 Td (Hi) Tj /Missing 12 Tf (\xe9t\xe9) Tj ET", "<< >>");
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(Utf8(records[0].Text()), "Hi");
    EXPECT_EQ(records[0].stack.FontHandle, 0);
    EXPECT_EQ(records[0].stack.FontSize, 0);
    EXPECT_EQ(Utf8(records[1].Text()), "\xc3\xa9t\xc3\xa9");  // Windows-1252 text of the fallback
    EXPECT_EQ(records[1].stack.FontHandle, 0);
    EXPECT_NEAR(records[1].stack.TextWidth, 3 * 0.5 * 12, 1e-5);
    // With no font dictionary at hand the font provider is not asked at all.
    EXPECT_EQ(fonts.calls, 0);
}

// One page sets a different pair of colours before each of its eight shows, and the records are
// compared row by row. State carries over from one show to the next, so inserting an operator can
// change the rows after it: the 2 Tr before the second show holds up to the last.
TEST(RecordsTest, GraphicsStateFontAndColoursAsReported) {
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    // The data is no ICC profile, so only /N 3 can lead to RGB for this space.
    doc.AddStream("icc", "<< /N 3 >>", "not a real profile");
    doc.AddObject("tint", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.5 0 1] /N 1 >>");
    const std::string resources =
        "<< /Font << /F1 {f1} >> /ExtGState << /GS1 << /Font [{f1} 14] /LW 2 >> >>"
        " /ColorSpace << /CS0 [/ICCBased {icc}] /CS1 [/Indexed /DeviceRGB 1 <000000FF8000>]"
        " /CS2 [/Separation /Spot /DeviceCMYK {tint}] /CS3 [/Lab << /WhitePoint [1 1 1] >>] >> >>";
    const std::string content =
        "BT /GS1 gs (a) Tj "                           // 0: font and size from gs; initial black gray
        "0.5 g 1 0 0 RG 2 Tr (b) Tj "                  // 1: gray fill, RGB stroke, render mode
        "0 0 0 1 k 0.2 0.4 0.6 0.8 K (c) Tj "          // 2: CMYK both
        "/CS0 cs 0 1 0 sc /CS1 CS 1 SC (d) Tj "        // 3: ICC by component count, Indexed by base
        "/CS2 cs 0.5 scn /Pattern CS /P1 SCN (e) Tj "  // 4: Separation through a Type 2 function; Pattern
        "/CS3 cs 50 0 0 sc /DeviceGray CS (f) Tj "     // 5: Lab as black; CS resets the colour
        "q 1 g (g) Tj Q (h) Tj ET";                    // 6, 7: q/Q restore colours
    QPDFObjectHandle page = doc.AddPage(content, resources);
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    ASSERT_EQ(records.size(), 8u);
    const int32_t handle = page.getKey("/Resources").getKey("/Font").getKey("/F1").getObjectID();
    EXPECT_EQ(records[0].stack.FontHandle, handle);
    // The size comes from the second element of the /Font array in /GS1, since the page has no Tf.
    EXPECT_EQ(records[0].stack.FontSize, 14);
    struct Colours {
        int32_t fillSpace;
        uint32_t fill;
        int32_t strokeSpace;
        uint32_t stroke;
        int32_t mode;
    };
    // Space 0 is RGB, 1 CMYK and 2 gray, with the first component in the lowest byte and 1.0
    // stored as 255. So 0.2 0.4 0.6 0.8 K becomes 0xCC996633 and 0.5 g rounds 127.5 up to 128.
    // Entry 1 of the Indexed table, FF 80 00, reads 0x0080FF. The Separation at 0.5 gives half of
    // /C1, that is 0 0.25 0 0.5, packed as 0x80004000. Pattern and Lab come out as gray black.
    const Colours expected[] = {
        {2, 0, 2, 0, 0},
        {2, 128, 0, 0x0000FF, 2},
        {1, 0xFF000000, 1, 0xCC996633, 2},
        {0, 0x00FF00, 0, 0x0080FF, 2},
        {1, 0x80004000, 2, 0, 2},
        {2, 0, 2, 0, 2},
        {2, 255, 2, 0, 2},
        {2, 0, 2, 0, 2},
    };
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(records[i].stack.FillColorSpace, expected[i].fillSpace) << i;
        EXPECT_EQ(records[i].stack.FillColor, expected[i].fill) << i;
        EXPECT_EQ(records[i].stack.StrokeColorSpace, expected[i].strokeSpace) << i;
        EXPECT_EQ(records[i].stack.StrokeColor, expected[i].stroke) << i;
        EXPECT_EQ(records[i].stack.DrawMode, expected[i].mode) << i;
    }
}

// Templates lists the forms that a page draws, while their text stays out of the page's records. A
// caller reads each form with an editor of its own.
TEST(RecordsTest, TemplatesInOrderOfFirstUseEachOnceAndNotEntered) {
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    doc.AddStream("fa",
                  "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2 50 50]"
                  " /Resources << /Font << /F1 {f1} >> >> >>",
                  "q 1 0 0 1 5 5 cm BT /F1 10 Tf (InForm) Tj ET Q");
    doc.AddStream("fb", "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0 0 5 5 re f");
    // An image drawn with Do like a form; it must not turn up among the templates.
    doc.AddStream("img",
                  "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
                  " /BitsPerComponent 8 >>",
                  std::string(1, '\0'));
    // Fb is drawn before Fa, and both are drawn again after the text, so a list sorted by name or
    // one that keeps repeats would fail.
    QPDFObjectHandle page =
        doc.AddPage("/Fb Do /Img Do BT /F1 10 Tf (Page) Tj ET /Fa Do /Fb Do /Fa Do",
                    "<< /Font << /F1 {f1} >> /XObject << /Fa {fa} /Fb {fb} /Img {img} >> >>");
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Utf8(records[0].Text()), "Page");
    const std::vector<QPDFObjectHandle>& templates = editor.Templates();
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].getObjGen(),
              page.getKey("/Resources").getKey("/XObject").getKey("/Fb").getObjGen());
    EXPECT_EQ(templates[1].getObjGen(),
              page.getKey("/Resources").getKey("/XObject").getKey("/Fa").getObjGen());

    // The form's records are in its own space, before its /Matrix, with its own resources.
    ContentEditor form(doc.pdf(), templates[1], false, fonts, embedded);
    const std::vector<ReadRecord> formRecords = ReadAll(form);
    ASSERT_EQ(formRecords.size(), 1u);
    EXPECT_EQ(Utf8(formRecords[0].Text()), "InForm");
    // Only the form's own cm shows. Applying its /Matrix as well would give a scale of 2 and an
    // offset of 60.
    ExpectMatrix(formRecords[0].stack.CTM, {1, 0, 0, 1, 5, 5}, "form CTM");
    EXPECT_NE(formRecords[0].stack.FontHandle, 0);
}

// Reading each stream by itself would break the string that starts in the first stream and ends in
// the second, and would part the 20 from its Tw.
TEST(RecordsTest, PageContentSplitOverStreamsReadsAsOne) {
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    // The split falls inside a text object and between an operand and its operator.
    QPDFObjectHandle s1 = QPDFObjectHandle::newStream(&doc.pdf(), "BT /F1 10 Tf 100 200 Td (One) Tj (Tw");
    QPDFObjectHandle s2 = QPDFObjectHandle::newStream(&doc.pdf(), "o) Tj 20");
    QPDFObjectHandle s3 = QPDFObjectHandle::newStream(&doc.pdf(), "Tw (Three) Tj ET\n");
    QPDFObjectHandle page = doc.AddPageWithStreams({s1, s2, s3}, kFontResources);
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    // qpdf joins streams with a newline, so "(Tw" + "\n" + "o)" is the string "Tw\no".
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(Utf8(records[0].Text()), "One");
    EXPECT_EQ(Utf8(records[1].Text()), "Tw\no");
    EXPECT_EQ(Utf8(records[2].Text()), "Three");
    // "One" is 15 wide and "Tw\no" 20, the newline counting as a glyph of 0.5 like the others, so
    // the third string starts at 135. The Tw before it moves nothing because the string has no
    // space.
    EXPECT_NEAR(records[2].stack.TextMatrix.x, 100 + 15 + 20, 1e-9);
}

// The font matrix differs from the usual 0.001 on purpose: a fixed division by 1000 would give a
// width of 10 here instead of 20.
TEST(RecordsTest, TypeThreeFontWidthsThroughItsFontMatrix) {
    TestPdf doc;
    doc.AddStream("glyph", "<< >>", "500 0 0 0 400 700 d1 0 0 400 700 re f");
    doc.AddObject("t3",
                  "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.002 0 0 0.002 0 0]"
                  " /CharProcs << /a {glyph} >> /Encoding << /Type /Encoding /Differences [97 /a] >>"
                  " /FirstChar 97 /LastChar 97 /Widths [500] /Resources << >> >>");
    QPDFObjectHandle page = doc.AddPage("BT /T3 10 Tf 10 10 Td (aa) Tj ET", "<< /Font << /T3 {t3} >> >>");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Utf8(records[0].Text()), "aa");
    // 500 glyph units through a matrix of 0.002 are 1.0 text-space unit per glyph at size 1.
    EXPECT_NEAR(records[0].stack.TextWidth, 2 * 1.0 * 10, 1e-5);
}

// The scale is set at the deepest level only, so the first Q must already undo it and the later
// ones must not bring it back. The font is set again for the second string because the restores
// also take back the Tf.
TEST(RecordsTest, UnboundedNestingAndUnmatchedRestoresAreHarmless) {
    TestPdf doc;
    doc.AddObject("f1", "<< /Type /Font /Subtype /Type1 /BaseFont /Stub >>");
    std::string content;
    for (int i = 0; i < 5000; ++i) content += "q ";
    content += "2 0 0 2 0 0 cm BT /F1 10 Tf (deep) Tj ET ";
    for (int i = 0; i < 5000; ++i) content += "Q ";
    // These two find nothing left to restore and have to leave the state alone.
    content += "Q Q BT /F1 10 Tf (top) Tj ET";
    QPDFObjectHandle page = doc.AddPage(content, kFontResources);
    TestFontProvider fonts(false);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    const std::vector<ReadRecord> records = ReadAll(editor);
    ASSERT_EQ(records.size(), 2u);
    ExpectMatrix(records[0].stack.CTM, {2, 0, 0, 2, 0, 0}, "deep");
    ExpectMatrix(records[1].stack.CTM, I, "restored through every level");
}

// Collects operator names without their operands. Each name becomes a string of its own, so the
// list stays valid after the parser has moved on.
class CountingSink : public pdfengine::ContentOperatorSink {
  public:
    void Operator(const pdfengine::ContentOperator& op) override { names.emplace_back(op.name); }
    std::vector<std::string> names;
};

// The bound counts operators, not operands: with 4 the six numbers of cm cost nothing and the
// parser stops after the second q. The four operators before the stop still reach the sink, so a
// caller has to look at complete before it relies on the list.
TEST(RecordsTest, ParsingStopsAtTheOperatorBound) {
    CountingSink sink;
    const pdfengine::ParseSummary summary =
        pdfengine::ParseContentOperators("q 1 0 0 1 0 0 cm Q q Q q Q", sink, 4);
    EXPECT_FALSE(summary.complete);
    EXPECT_EQ(sink.names, (std::vector<std::string>{"q", "cm", "Q", "q"}));
    CountingSink all;
    // All seven operators fit under this bound, so the end of the content is reached and the
    // summary says so.
    EXPECT_TRUE(pdfengine::ParseContentOperators("q 1 0 0 1 0 0 cm Q q Q q Q", all, 100).complete);
    EXPECT_EQ(all.names.size(), 7u);
}

}  // namespace
