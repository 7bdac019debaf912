// Removing a record's glyphs and flushing: every other glyph stays where it was (the records read back
// have the same matrices, and pdftoppm renders differ only inside the removed glyphs' box), the file
// passes qpdf --check, and shared contents, forms and resources are treated as they must be.
#include <gtest/gtest.h>

#include <qpdf/QPDFPageObjectHelper.hh>

#include "content_test_support.h"

namespace {

using namespace contenttest;
using pdfengine::ContentEditor;

// Removes records from test pages and forms and checks that nothing else moved, by reading the
// result again, rendering it and extracting its text. RemoveRecord is the usual path: start a
// read, step to the record, remove from a piece on, flush. RemovalTest runs it over a table of
// contents, comparing a file written before the edit with one written after. The later tests cover
// shared streams, forms, repeated removals and contents that must not be rewritten. AddFonts runs
// before a page uses these resources, because it creates the objects named in braces.
const char* kResources = "<< /Font << /F1 {courier} /F2 {sans} /F3 {t3} >> >>";

// The glyph stream comes before the Type 3 font that refers to it. That font has a single glyph, a
// box for the letter a, with a width of 600 * 0.001 = 0.6 at size 1.
void AddFonts(TestPdf& doc) {
    doc.AddObject("courier", kCourierDict);
    doc.AddObject("sans", ProportionalFontDict());
    doc.AddStream("glyph", "<< >>", "600 0 d0 0 0 500 600 re f");
    doc.AddObject("t3",
                  "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 600] /FontMatrix [0.001 0 0 0.001 0 0]"
                  " /CharProcs << /box {glyph} >> /Encoding << /Type /Encoding /Differences [97 /box] >>"
                  " /FirstChar 97 /LastChar 97 /Widths [600] /Resources << >> >>");
}

// qpdf exits with 0 only when it has neither errors nor warnings to report, so a file it merely
// warns about fails here as well.
bool CheckedByQpdf(const std::filesystem::path& file) {
    const ToolResult result = RunTool({"qpdf", "--check", file.string()});
    return result.exitCode == 0;
}

// Removes record `index` (from piece cut on) of the page's content and flushes.
void RemoveRecord(ContentEditor& editor, size_t index, int cut) {
    // The assertions leave only this helper when they fail, not the calling test, which then goes
    // on with an unchanged page and reports further failures.
    TPDFStack stack{};
    ASSERT_TRUE(editor.InitStack(stack));
    // NextRecord has to deliver a record before it can be removed, so index 0 already takes one
    // call.
    for (size_t i = 0; i <= index; ++i) ASSERT_TRUE(editor.NextRecord(stack));
    stack.CutAtPiece = cut;
    ASSERT_TRUE(editor.RemoveCurrent(stack.CutAtPiece));
    ASSERT_TRUE(editor.Flush());
}

// The index counts records over all streams of the page together, and the cut is the first piece
// to go, so 0 removes the whole text of the record. The name is used as the test name as it stands
// and can hold only letters, digits and underscores.
struct RemovalCase {
    const char* name;
    std::vector<std::string> streams;
    size_t index;
    int cut;
    // Damaged input fails qpdf --check before; poppler draws nothing at all after a Q without q, while
    // other viewers ignore that Q, as we do.
    bool damaged = false;
    bool popplerDraws = true;
};

class RemovalTest : public ::testing::TestWithParam<RemovalCase> {};

// The comparison goes from exact to visible: record matrices first, then pixels, then extracted
// text.
TEST_P(RemovalTest, EveryOtherGlyphStaysWhereItWas) {
    const RemovalCase& c = GetParam();
    ScratchFolder dir;
    TestPdf doc;
    AddFonts(doc);
    std::vector<QPDFObjectHandle> streams;
    for (const std::string& data : c.streams)
        streams.push_back(QPDFObjectHandle::newStream(&doc.pdf(), data));
    QPDFObjectHandle page = doc.AddPageWithStreams(streams, kResources);
    // Written before the editor exists, because the edit changes the document in memory.
    doc.Write(dir / "before.pdf");

    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    std::vector<ReadRecord> before;
    {
        // The same editor reads the page to its end and then starts over to remove, the way a
        // search is followed by a replacement.
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        before = ReadAll(editor);
        ASSERT_LT(c.index, before.size());
        RemoveRecord(editor, c.index, c.cut);
    }
    doc.Write(dir / "after.pdf");
    // A damaged case must fail before and pass after: the rewritten content no longer carries the
    // broken tokens.
    EXPECT_EQ(CheckedByQpdf(dir / "before.pdf"), !c.damaged);
    EXPECT_TRUE(CheckedByQpdf(dir / "after.pdf"));

    // Takes the page from the document again and uses a new editor, so what is read is the flushed
    // content and not state left in the first editor.
    ContentEditor reread(doc.pdf(), doc.Page(0), true, fonts, embedded);
    const std::vector<ReadRecord> after = ReadAll(reread);
    ASSERT_GE(after.size(), before.size());
    const ReadRecord& removed = before[c.index];
    // Adds up what stays in front of the cut. In cut_inside_TJ that is "Keep" alone; the -300
    // belongs to the piece after it and goes with that piece.
    std::u16string kept;
    double keptWidth = 0;
    for (int k = 0; k < c.cut && k < static_cast<int>(removed.pieces.size()); ++k) {
        kept += removed.texts[static_cast<size_t>(k)];
        keptWidth +=
            removed.pieces[static_cast<size_t>(k)].Width - removed.pieces[static_cast<size_t>(k)].Advance;
    }
    // The record itself remains in the content even with nothing kept, and then reads back with
    // empty text. This is why the index still fits here.
    EXPECT_EQ(Utf8(after[c.index].Text()), Utf8(kept));
    // Records after the removed one keep their place; a font size of 0 adds two records for its fix.
    const size_t extra = after.size() - before.size();
    for (size_t i = 0; i < before.size(); ++i) {
        if (i == c.index) continue;
        const ReadRecord& b = before[i];
        // In font_size_zero two records become four, so record 1 from before is compared with
        // record 3 from after.
        const ReadRecord& a = after[i > c.index ? i + extra : i];
        EXPECT_EQ(Utf8(a.Text()), Utf8(b.Text())) << "record " << i;
        // Positions get a wider tolerance because the width of the removed glyphs comes back as a
        // number written into the content, while scale and CTM come from operators that need no
        // new value.
        EXPECT_NEAR(a.stack.TextMatrix.x, b.stack.TextMatrix.x, 1e-3) << "record " << i;
        EXPECT_NEAR(a.stack.TextMatrix.y, b.stack.TextMatrix.y, 1e-3) << "record " << i;
        EXPECT_NEAR(a.stack.TextMatrix.a, b.stack.TextMatrix.a, 1e-9) << "record " << i;
        EXPECT_NEAR(a.stack.CTM.x, b.stack.CTM.x, 1e-9) << "record " << i;
        EXPECT_NEAR(a.stack.CTM.y, b.stack.CTM.y, 1e-9) << "record " << i;
        EXPECT_NEAR(a.stack.CTM.a, b.stack.CTM.a, 1e-9) << "record " << i;
    }

    if (!c.popplerDraws) return;
    const GrayImage imageBefore = Render(dir / "before.pdf", 1);
    const GrayImage imageAfter = Render(dir / "after.pdf", 1);
    // The kept width moves the start of the box past the pieces that stay, so a change in their
    // pixels counts as a difference.
    const Box box = RecordBox(removed.stack, keptWidth, 1.5);
    EXPECT_EQ(DifferingPixelsOutside(imageBefore, imageAfter, {box}, 300), 0);

    // The kept pieces are a prefix of the record's text, so cutting off their UTF-8 length leaves
    // exactly what was removed. For cut_at_trailing_adjustment that is nothing, and the page text
    // must stay the same.
    std::string removedText = Utf8(removed.Text()).substr(Utf8(kept).size());
    std::string expected = Stripped(PageText(dir / "before.pdf", 1, true));
    // Takes the first match in the page text, so a new case should not have the removed text
    // earlier on the page, unless erasing either place gives the same string, as with the letters
    // of type3_font.
    const size_t at = expected.find(Stripped(removedText));
    ASSERT_NE(at, std::string::npos);
    expected.erase(at, Stripped(removedText).size());
    EXPECT_EQ(Stripped(PageText(dir / "after.pdf", 1, true)), expected);
}

// Each case has an effect that must outlive the removed glyphs: the line move of ' and ", the
// spacing that " sets, the CTM under an open q. At font size 0 a TJ number moves nothing, as it is
// multiplied by the size, yet 5 Tc still moves the pen 3 * 5 = 15, so Next has to stay at x 55. At
// 0 Tz nothing moves the pen and Next stays at 40. In the stray Q case the cm before the Q must go
// on shifting the text by 30.
INSTANTIATE_TEST_SUITE_P(
    Contents, RemovalTest,
    ::testing::Values(
        RemovalCase{"kerned_TJ",
                    {"BT /F2 14 Tf 40 200 Td [(Hello) -250 (World)] TJ [(Gone) 120 (Aw) 80 (ay)] TJ"
                     " [(After) -300 (wards)] TJ ET"},
                    1,
                    0},
        RemovalCase{"cut_inside_TJ",
                    {"BT /F2 14 Tf 40 200 Td [(Keep) -300 (Drop) 50 (Drop2) 20] TJ (Next) Tj ET"},
                    0,
                    1},
        RemovalCase{
            "cut_at_trailing_adjustment", {"BT /F2 14 Tf 40 200 Td [(Keep) -2000] TJ (Next) Tj ET"}, 0, 1},
        RemovalCase{"single_quote",
                    {"BT /F1 12 Tf 14 TL 40 250 Td (Line1) Tj (Line2) ' (Line3) ' (Line4) Tj ET"},
                    1,
                    0},
        RemovalCase{"double_quote_keeps_spacing",
                    {"BT /F1 12 Tf 14 TL 40 250 Td (Line1) Tj 3 1 (Line 3 x) \" (Line 4 y) ' ET"},
                    1,
                    0},
        RemovalCase{"scaling_rise_spacing",
                    {"BT /F2 12 Tf 80 Tz 2 Ts 1.5 Tc 3 Tw 40 200 Td (A B C) Tj (D E) Tj ET"},
                    0,
                    0},
        RemovalCase{
            "cm_inside_q",
            {"q 1 0 0 1 20 -30 cm 0.9 0 0 0.9 0 0 cm BT /F1 12 Tf 40 200 Td (First) Tj (Second) Tj ET Q"
             " BT /F1 12 Tf 40 100 Td (Outside) Tj ET"},
            0,
            0},
        RemovalCase{"rotated", {"BT /F2 12 Tf 0 1 -1 0 200 40 Tm [(Up) -200 (wards)] TJ (More) Tj ET"}, 0, 0},
        RemovalCase{"type3_font", {"BT /F3 20 Tf 40 200 Td (aa) Tj (aaa) Tj (a) Tj ET"}, 1, 0},
        RemovalCase{"two_streams_split_in_text_object",
                    {"BT /F1 12 Tf 40 200 Td (One) Tj", "(Two) Tj (Three) Tj ET"},
                    1,
                    0},
        RemovalCase{
            "unclosed_q", {"q q 1 0 0 1 10 10 cm BT /F1 12 Tf 40 200 Td (Open) Tj (Ends) Tj ET"}, 0, 0},
        RemovalCase{"stray_Q_keeps_its_ignored_effect",
                    {"1 0 0 1 30 0 cm Q BT /F1 12 Tf 40 200 Td (Stray) Tj (Restore) Tj ET"},
                    0,
                    0,
                    false,
                    false},
        RemovalCase{"no_ET_at_the_end", {"q BT /F1 12 Tf 40 200 Td (Open) Tj (Text) Tj (Last) Tj"}, 1, 0},
        RemovalCase{
            "damaged", {"BT /F1 12 Tf 40 200 Td (A1) Tj ) (B2) Tj (C3) Tj ET (unterminated"}, 1, 0, true},
        RemovalCase{"font_size_zero", {"BT /F1 0 Tf 5 Tc 40 200 Td (abc) Tj /F1 12 Tf (Next) Tj ET"}, 0, 0},
        RemovalCase{
            "horizontal_scale_zero", {"BT /F1 12 Tf 0 Tz 40 200 Td (abc) Tj 100 Tz (Next) Tj ET"}, 0, 0}),
    [](const ::testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

// Two pages point to one stream object. Editing the first must give it a stream of its own, or the
// text would vanish from the second page too.
TEST(RemovalTest, SharedPageContentIsCopiedNotChanged) {
    ScratchFolder dir;
    TestPdf doc;
    AddFonts(doc);
    const std::string data = "BT /F1 12 Tf 40 200 Td (Shared) Tj (Text) Tj ET";
    QPDFObjectHandle shared = doc.AddStream("shared", "<< >>", data);
    QPDFObjectHandle page1 = doc.AddPageWithStreams({shared}, kResources);
    doc.AddPageWithStreams({shared}, kResources);
    doc.Write(dir / "before.pdf");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page1, true, fonts, embedded);
    RemoveRecord(editor, 0, 0);
    doc.Write(dir / "after.pdf");
    EXPECT_TRUE(CheckedByQpdf(dir / "after.pdf"));

    QPDFObjectHandle page2 = doc.Page(1);
    EXPECT_EQ(page2.getKey("/Contents").getObjGen(), shared.getObjGen());
    // The size alone is enough to show that the shared stream was not rewritten, since any removal
    // here changes its data, and the text of page 2 is checked below.
    EXPECT_EQ(shared.getStreamData()->getSize(), data.size());
    EXPECT_NE(doc.Page(0).getKey("/Contents").getObjGen(), shared.getObjGen());
    EXPECT_EQ(Stripped(PageText(dir / "after.pdf", 1, true)), "Text");
    EXPECT_EQ(Stripped(PageText(dir / "after.pdf", 2, true)), "SharedText");
    const GrayImage b = Render(dir / "before.pdf", 2);
    const GrayImage a = Render(dir / "after.pdf", 2);
    // No box is passed, so not a single pixel of the second page may differ.
    EXPECT_EQ(DifferingPixelsOutside(b, a, {}, 300), 0);
}

// Unlike shared page content, a form is edited in its own stream object, so both pages that draw
// it lose the same text and no reference has to change.
TEST(RemovalTest, FormChangesInPlaceForEveryPageAndKeepsItsDictionary) {
    ScratchFolder dir;
    TestPdf doc;
    AddFonts(doc);
    QPDFObjectHandle form =
        doc.AddStream("form",
                      "<< /Type /XObject /Subtype /Form /BBox [0 0 300 50] /Matrix [1 0 0 1 20 150]"
                      " /Resources << /Font << /F1 {courier} >> >> /Group << /S /Transparency >> >>",
                      "BT /F1 12 Tf 10 10 Td (Letterhead) Tj (Ltd) Tj ET");
    const std::string resources = "<< /Font << /F1 {courier} >> /XObject << /Fm {form} >> >>";
    doc.AddPage("/Fm Do BT /F1 12 Tf 40 40 Td (Page1) Tj ET", resources);
    doc.AddPage("/Fm Do BT /F1 12 Tf 40 40 Td (Page2) Tj ET", resources);
    // Kept as text because a second handle would refer to the same dictionary and show any change
    // made to it, which would leave nothing to compare with.
    const std::string dictBefore = form.getDict().unparse();
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), form, false, fonts, embedded);
    RemoveRecord(editor, 0, 0);
    doc.Write(dir / "after.pdf");
    EXPECT_TRUE(CheckedByQpdf(dir / "after.pdf"));
    // The same stream object, with every key but /Length as it was (the data is stored unfiltered).
    QPDFObjectHandle xobject = doc.Page(1).getKey("/Resources").getKey("/XObject").getKey("/Fm");
    EXPECT_EQ(xobject.getObjGen(), form.getObjGen());
    // Both sides go through unparse, so differences in spacing or key order of the source text do
    // not matter.
    for (const char* key : {"/BBox", "/Matrix", "/Resources", "/Group", "/Subtype"})
        EXPECT_EQ(form.getDict().getKey(key).unparse(),
                  QPDFObjectHandle::parse(&doc.pdf(), doc.Expand(dictBefore)).getKey(key).unparse())
            << key;
    EXPECT_EQ(Stripped(PageText(dir / "after.pdf", 1, true)), "LtdPage1");
    EXPECT_EQ(Stripped(PageText(dir / "after.pdf", 2, true)), "LtdPage2");
    // The editor reads the flushed form on the next InitStack.
    const std::vector<ReadRecord> reread = ReadAll(editor);
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(Utf8(reread[0].Text()), "");
    // Letterhead has ten glyphs of 0.6 * 12 = 7.2 each, so Ltd still starts at 10 + 72 = 82. The
    // 20 from the form's /Matrix is not part of it.
    EXPECT_NEAR(reread[1].stack.TextMatrix.x, 10 + 10 * 7.2, 1e-3);
}

// Three pages start from the same bytes: one is cut once, one several times at the same piece, one
// only read. The first two must end up identical byte for byte, which is stricter than reading
// back alike.
TEST(RemovalTest, RemovingTwiceIsRemovingOnceAndNothingChangedTouchesNothing) {
    TestPdf doc;
    AddFonts(doc);
    const std::string data = "BT /F1 12 Tf 40 200 Td [(Ab) -100 (cd)] TJ (Next) Tj ET";
    QPDFObjectHandle once = doc.AddPage(data, kResources);
    QPDFObjectHandle twice = doc.AddPage(data, kResources);
    QPDFObjectHandle untouched = doc.AddPage(data, kResources);
    // Taken before any editor runs, so it can show whether the flush put another stream in place.
    const QPDFObjGen untouchedContents = untouched.getKey("/Contents").getObjGen();
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    {
        ContentEditor editor(doc.pdf(), once, true, fonts, embedded);
        RemoveRecord(editor, 0, 1);
    }
    {
        ContentEditor editor(doc.pdf(), twice, true, fonts, embedded);
        TPDFStack stack{};
        ASSERT_TRUE(editor.InitStack(stack));
        ASSERT_TRUE(editor.NextRecord(stack));
        EXPECT_TRUE(editor.RemoveCurrent(1));
        EXPECT_TRUE(editor.RemoveCurrent(1));
        ASSERT_TRUE(editor.InitStack(stack));  // a second pass, as the replacement reads again
        ASSERT_TRUE(editor.NextRecord(stack));
        EXPECT_TRUE(editor.RemoveCurrent(1));
        // The record has two pieces, so a cut at 5 lies past its end. The call still succeeds, and
        // it must not undo the cut at 1 made before it.
        EXPECT_TRUE(editor.RemoveCurrent(5)) << "a cut past the last piece removes nothing";
        ASSERT_TRUE(editor.Flush());
    }
    {
        ContentEditor editor(doc.pdf(), untouched, true, fonts, embedded);
        // Reading alone must not mark the content as changed; the flush after it succeeds and
        // keeps the same stream object.
        std::vector<ReadRecord> records = ReadAll(editor);
        ASSERT_TRUE(editor.Flush());
    }
    auto bytes = [](QPDFObjectHandle page) {
        // The buffer is held in a variable while its bytes are copied, and the size is passed
        // along so that a zero byte would not end the string early.
        auto buffer = page.getKey("/Contents").getStreamData();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    };
    EXPECT_EQ(bytes(doc.Page(0)), bytes(doc.Page(1)));
    EXPECT_EQ(doc.Page(2).getKey("/Contents").getObjGen(), untouchedContents);
    EXPECT_EQ(bytes(doc.Page(2)), data);
}

// Reading and removing still work on the part that could be decoded; only Flush returns false. A
// caller therefore learns of the refusal there and has to check its result.
TEST(RemovalTest, ContentThatCannotBeReadWholeIsNotRewritten) {
    // A stream whose filter qpdf cannot decode is left out of the reading; rewriting the page from what
    // was read would lose it, so the flush refuses.
    TestPdf doc;
    AddFonts(doc);
    QPDFObjectHandle readable =
        QPDFObjectHandle::newStream(&doc.pdf(), "BT /F1 12 Tf 40 200 Td (Seen) Tj ET");
    QPDFObjectHandle opaque = doc.AddStream("opaque", "<< /Filter /JBIG2Decode >>", "binary");
    QPDFObjectHandle page = doc.AddPageWithStreams({readable, opaque}, kResources);
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    TPDFStack stack{};
    ASSERT_TRUE(editor.InitStack(stack));
    ASSERT_TRUE(editor.NextRecord(stack));
    ASSERT_TRUE(editor.RemoveCurrent(0));
    EXPECT_FALSE(editor.Flush());
    // Still the array of both streams: a rewrite would have put the readable text alone in its
    // place.
    EXPECT_TRUE(page.getKey("/Contents").isArray());
}

}  // namespace
