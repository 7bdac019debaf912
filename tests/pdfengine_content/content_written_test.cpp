// Written text: drawn at the matrix given with the state given, read back by pdftotext as written and in
// place, in fonts added to the content's own resources under fresh names.
#include <gtest/gtest.h>

#include <cmath>

#include "content_test_support.h"
#include "pdfengine/content/graphics_state.h"

namespace {

using namespace contenttest;
using pdfengine::ContentEditor;

pdfengine::TextWriteState SansState(double size) {
    pdfengine::TextWriteState state;
    state.face = pdfengine::BestSystemFace("Arial", pdfengine::StyleRegular);
    state.fontSize = size;
    return state;
}

void Finish(TestPdf& doc, pdfengine::EmbeddedFonts& embedded, const std::filesystem::path& file) {
    ASSERT_TRUE(embedded.Finalize());
    doc.Write(file);
    const ToolResult check = RunTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST(WrittenTextTest, ReadsBackAsWrittenAtTheMatrixOrigin) {
    struct Case {
        const char* text;
        Matrix m;
    };
    const Case cases[] = {
        {"Hello", {1, 0, 0, 1, 60, 250}},
        {"\xc5\x81\xc3\xb3\x64\xc5\xba", {1, 0, 0, 1, 60, 200}},  // Łódź
        {"\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac",
         {1, 0, 0, 1, 60, 150}},                              // Ελληνικά
        {"\xe6\x9d\xb1\xe4\xba\xac", {1, 0, 0, 1, 60, 100}},  // 東京
        {"Scaled", {1.5, 0, 0, 1, 200, 250}},
    };
    ScratchFolder dir;
    TestPdf doc;
    doc.AddObject("courier", kCourierDict);
    QPDFObjectHandle page =
        doc.AddPage("BT /F1 12 Tf 200 50 Td (Original) Tj ET", "<< /Font << /F1 {courier} >> >>");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    {
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        for (const Case& c : cases) ASSERT_TRUE(editor.WriteText(c.m, Utf16(c.text), SansState(14)));
        ASSERT_TRUE(editor.Flush());
    }
    Finish(doc, embedded, dir / "written.pdf");
    const std::vector<Word> words = Words(dir / "written.pdf", 1);
    for (const Case& c : cases) {
        auto found =
            std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == c.text; });
        ASSERT_NE(found, words.end()) << c.text;
        EXPECT_NEAR(found->xMin, c.m.x, 0.5) << c.text;
        const double baseline = 300 - c.m.y;  // pdftotext measures from the top
        EXPECT_LT(found->yMin, baseline) << c.text;
        EXPECT_GT(found->yMax, baseline) << c.text;
    }
    EXPECT_NE(std::find_if(words.begin(), words.end(), [](const Word& w) { return w.text == "Original"; }),
              words.end());
    // One font name per font object in this content, none reused from another meaning.
    QPDFObjectHandle pageFonts = doc.Page(0).getKey("/Resources").getKey("/Font");
    EXPECT_EQ(pageFonts.getKey("/F1").getObjGen(),
              doc.Page(0).getKey("/Resources").getKey("/Font").getKey("/F1").getObjGen());
    std::set<QPDFObjGen> objects;
    for (const auto& [name, font] : pageFonts.ditems())
        EXPECT_TRUE(objects.insert(font.getObjGen()).second) << name;
}

TEST(WrittenTextTest, NextRunStartsWhereTheMeasuredWidthEnds) {
    ScratchFolder dir;
    TestPdf doc;
    QPDFObjectHandle page = doc.AddPage("", "");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    const pdfengine::TextWriteState state = SansState(20);
    const double width = pdfengine::MeasureText(state.face, u"Width") * 20;
    {
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        ASSERT_TRUE(editor.WriteText({1, 0, 0, 1, 50, 150}, u"Width", state));
        ASSERT_TRUE(editor.WriteText({1, 0, 0, 1, 50 + width, 150}, u"Next", state));
        ASSERT_TRUE(editor.Flush());
        // Read back by the interpreter too: the written records have the font size and matrix given.
        const std::vector<ReadRecord> records = ReadAll(editor);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].stack.FontSize, 20);
        EXPECT_NEAR(records[1].stack.TextMatrix.x, 50 + width, 1e-4);
    }
    Finish(doc, embedded, dir / "runs.pdf");
    const std::vector<Word> words = Words(dir / "runs.pdf", 1);
    ASSERT_EQ(words.size(), 1u) << "the two runs touch, so pdftotext sees one word";
    EXPECT_EQ(words[0].text, "WidthNext");
    EXPECT_NEAR(words[0].xMin, 50, 0.5);
}

// The kept parts of a record are written back piece by piece, each where the record had it. Written into one
// show with the displacements between them, they read back as one record, so that a later search crosses
// kerning wider than half a space (a run break between records) as it does in the producer's text.
TEST(WrittenTextTest, PiecesWrittenAlongOneBaselineReadBackAsOneRecord) {
    ScratchFolder dir;
    TestPdf doc;
    QPDFObjectHandle page = doc.AddPage("", "");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    const double size = 20;
    const pdfengine::TextWriteState state = SansState(size);
    pdfengine::TextWriteState blue = state;
    blue.fillColor = 0xFF0000;
    struct Piece {
        const char16_t* text;
        double advance;  // the record's piece Advance (positive: back)
        const pdfengine::TextWriteState* state;
    };
    // -0.15 em between A and V, a piece boundary without displacement, then a gap and another colour.
    const Piece pieces[] = {
        {u"A", 0, &state}, {u"V", 0.15 * size, &state}, {u"ATAR", 0, &state}, {u"Next", -0.3 * size, &blue}};
    std::vector<double> starts;
    {
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        double x = 50;
        for (const Piece& piece : pieces) {
            x -= piece.advance;
            starts.push_back(x);
            const Matrix m{1, 0, 0, 1, x, 150};
            const double width = pdfengine::MeasureText(piece.state->face, piece.text) * size;
            ASSERT_TRUE(editor.WriteText(m, piece.text, *piece.state));
            editor.NoteWritten(m, piece.text, width);
            x += width;
        }
        ASSERT_TRUE(editor.Flush());
        const std::vector<ReadRecord> records = ReadAll(editor);
        ASSERT_EQ(records.size(), 2u);
        // The glyphs' widths and characters are known once the fonts are finished; pdftotext checks them.
        ASSERT_EQ(records[0].texts.size(), 3u);
        EXPECT_EQ(records[0].texts[2].size(), 4u);
        EXPECT_NEAR(records[0].stack.TextMatrix.x, 50, 1e-4);
        EXPECT_NEAR(records[0].pieces[1].Advance, 0.15 * size, 1e-3);
        EXPECT_EQ(records[0].pieces[2].Advance, 0);
        EXPECT_NEAR(records[1].stack.TextMatrix.x, starts[3], 1e-4);
        EXPECT_EQ(records[1].stack.FillColor, 0xFF0000u);
    }
    Finish(doc, embedded, dir / "pieces.pdf");
    const std::vector<Word> words = Words(dir / "pieces.pdf", 1);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "AVATAR");
    EXPECT_NEAR(words[0].xMin, 50, 0.5);
    EXPECT_NEAR(words[0].xMax, starts[3] - 0.3 * size, 0.5);
    EXPECT_EQ(words[1].text, "Next");
    EXPECT_NEAR(words[1].xMin, starts[3], 0.5);
}

// Text written while a removed record is the one last read is drawn right after the record's kept part: it
// reads back in the line's order, where a later search of the line (a second variable) runs on into it. The
// text position is set again after it, so the show that follows in the same text object stays in place.
TEST(WrittenTextTest, TextWrittenForARemovedRecordReadsBackInItsPlace) {
    ScratchFolder dir;
    TestPdf doc;
    doc.AddObject("courier", kCourierDict);
    QPDFObjectHandle page = doc.AddPage(
        "q 1 0 0 1 10 -20 cm BT /F1 14 Tf 40 200 Td [(Hello) -250 (World)] TJ (After) Tj 0 -30 Td (Below) Tj "
        "ET Q",
        "<< /Font << /F1 {courier} >> >>");
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    const pdfengine::TextWriteState state = SansState(14);
    // Where "World" stood, on the page: the CTM's move, the Td, "Hello" and the displacement.
    const Matrix at{1, 0, 0, 1, 10 + 40 + 5 * 0.6 * 14 + 0.25 * 14, 180};
    std::vector<ReadRecord> before;
    {
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        before = ReadAll(editor);
        ASSERT_EQ(before.size(), 3u);
        TPDFStack stack{};
        ASSERT_TRUE(editor.InitStack(stack));
        ASSERT_TRUE(editor.NextRecord(stack));
        ASSERT_TRUE(editor.RemoveCurrent(1));
        ASSERT_TRUE(editor.WriteText(at, u"Earth", state));
        editor.NoteWritten(at, u"Earth", pdfengine::MeasureText(state.face, u"Earth") * 14);
        ASSERT_TRUE(editor.Flush());

        const std::vector<ReadRecord> after = ReadAll(editor);
        // Hello, Earth, the move back to where World ended, After, Below.
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(Utf8(after[0].Text()), "Hello");
        EXPECT_EQ(after[0].stack.PieceCount, 1);
        EXPECT_EQ(after[1].texts.size(), 1u);
        EXPECT_EQ(after[1].texts[0].size(), 5u);
        const Matrix written = pdfengine::Concat(after[1].stack.TextMatrix, after[1].stack.CTM);
        EXPECT_NEAR(written.x, at.x, 1e-6);
        EXPECT_NEAR(written.y, at.y, 1e-6);
        EXPECT_EQ(Utf8(after[2].Text()), "");
        for (size_t i = 1; i < before.size(); ++i) {
            const ReadRecord& a = after[i + 2];
            EXPECT_EQ(Utf8(a.Text()), Utf8(before[i].Text()));
            EXPECT_NEAR(a.stack.TextMatrix.x, before[i].stack.TextMatrix.x, 1e-6) << i;
            EXPECT_NEAR(a.stack.TextMatrix.y, before[i].stack.TextMatrix.y, 1e-6) << i;
            EXPECT_NEAR(a.stack.CTM.x, before[i].stack.CTM.x, 1e-9) << i;
            EXPECT_NEAR(a.stack.CTM.y, before[i].stack.CTM.y, 1e-9) << i;
        }
        // What the flush told of the new content is what reading it afresh gives.
        ContentEditor reread(doc.pdf(), page, true, fonts, embedded);
        const std::vector<ReadRecord> fresh = ReadAll(reread);
        ASSERT_EQ(fresh.size(), after.size());
        for (size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_EQ(fresh[i].texts, after[i].texts) << i;
            EXPECT_NEAR(fresh[i].stack.TextMatrix.x, after[i].stack.TextMatrix.x, 1e-6) << i;
            EXPECT_NEAR(fresh[i].stack.CTM.x, after[i].stack.CTM.x, 1e-6) << i;
            EXPECT_NEAR(fresh[i].stack.TextWidth, after[i].stack.TextWidth, 1e-4) << i;
        }
    }
    Finish(doc, embedded, dir / "in-place.pdf");
    const std::vector<Word> words = Words(dir / "in-place.pdf", 1);
    std::vector<std::string> texts;
    for (const Word& word : words) texts.push_back(word.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "Earth", "After", "Below"}));
    ASSERT_EQ(words.size(), 4u);
    EXPECT_NEAR(words[1].xMin, at.x, 0.5);
    EXPECT_NEAR(words[2].xMin, 10 + 40 + 10 * 0.6 * 14 + 0.25 * 14, 0.5);
}

// Where the text object cannot be ended early (text that clips collects its glyphs until ET) or a record's
// CTM cannot be undone, the written text goes after the content, as it always may.
TEST(WrittenTextTest, TextWrittenWhereItCannotStandInPlaceGoesAfterTheContent) {
    const struct {
        const char* what;
        const char* content;
    } cases[] = {
        {"clipping text", "BT /F1 14 Tf 7 Tr 40 200 Td (Hello) Tj (After) Tj ET 0 0 100 100 re f"},
        {"a flat CTM", "q 1 0 0 0 0 0 cm BT /F1 14 Tf 40 200 Td (Hello) Tj (After) Tj ET Q"},
    };
    for (const auto& c : cases) {
        TestPdf doc;
        doc.AddObject("courier", kCourierDict);
        QPDFObjectHandle page = doc.AddPage(c.content, "<< /Font << /F1 {courier} >> >>");
        TestFontProvider fonts(true);
        pdfengine::EmbeddedFonts embedded(doc.pdf());
        ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
        TPDFStack stack{};
        ASSERT_TRUE(editor.InitStack(stack));
        ASSERT_TRUE(editor.NextRecord(stack));
        ASSERT_TRUE(editor.RemoveCurrent(0));
        const Matrix at{1, 0, 0, 1, 40, 200};
        ASSERT_TRUE(editor.WriteText(at, u"Earth", SansState(14)));
        editor.NoteWritten(at, u"Earth", pdfengine::MeasureText(SansState(14).face, u"Earth") * 14);
        ASSERT_TRUE(editor.Flush());
        const std::vector<ReadRecord> after = ReadAll(editor);
        ASSERT_EQ(after.size(), 3u) << c.what;
        EXPECT_EQ(Utf8(after[1].Text()), "After") << c.what;
        EXPECT_EQ(after[2].texts.at(0).size(), 5u) << c.what;
        EXPECT_NEAR(after[2].stack.TextMatrix.x, 40, 1e-9) << c.what;
    }
}

TEST(WrittenTextTest, SharedAndInheritedResourcesAreCopiedNotChanged) {
    ScratchFolder dir;
    TestPdf doc;
    doc.AddObject("courier", kCourierDict);
    doc.AddObject("sharedRes", "<< /Font << /F1 {courier} >> >>");
    QPDFObjectHandle page1 = doc.AddPage("BT /F1 12 Tf 40 40 Td (One) Tj ET", "{sharedRes}");
    doc.AddPage("BT /F1 12 Tf 40 40 Td (Two) Tj ET", "{sharedRes}");
    // A page that inherits its resources from the page tree.
    QPDFObjectHandle page3 = doc.AddPage("BT /F1 12 Tf 40 40 Td (Three) Tj ET", "");
    QPDFObjectHandle inherited =
        QPDFObjectHandle::parse(&doc.pdf(), doc.Expand("<< /Font << /F1 {courier} >> >>"));
    doc.pdf().getRoot().getKey("/Pages").replaceKey("/Resources", inherited);
    // A form whose indirect resources another form shares, and a form without resources.
    QPDFObjectHandle formRes = doc.AddObject("formRes", "<< /Font << /F1 {courier} >> >>");
    QPDFObjectHandle form1 =
        doc.AddStream("form1", "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources {formRes} >>",
                      "BT /F1 12 Tf 40 100 Td (FormOne) Tj ET");
    doc.AddStream("form2", "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] /Resources {formRes} >>",
                  "");
    QPDFObjectHandle bare =
        doc.AddStream("bare", "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] >>", "");
    const std::string sharedBefore = doc.Page(1).getKey("/Resources").unparse();
    const std::string inheritedBefore = inherited.unparse();
    const std::string formResBefore = formRes.unparse();

    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    const pdfengine::TextWriteState state = SansState(12);
    for (QPDFObjectHandle owner : {doc.Page(0), page3}) {
        ContentEditor editor(doc.pdf(), owner, true, fonts, embedded);
        ASSERT_TRUE(editor.WriteText({1, 0, 0, 1, 40, 200}, u"Added", state));
        ASSERT_TRUE(editor.Flush());
    }
    for (QPDFObjectHandle owner : {form1, bare}) {
        ContentEditor editor(doc.pdf(), owner, false, fonts, embedded);
        ASSERT_TRUE(editor.WriteText({1, 0, 0, 1, 40, 200}, u"InForm", state));
        ASSERT_TRUE(editor.Flush());
    }
    EXPECT_EQ(doc.Page(1).getKey("/Resources").unparse(), sharedBefore);
    EXPECT_EQ(inherited.unparse(), inheritedBefore);
    EXPECT_EQ(formRes.unparse(), formResBefore);
    EXPECT_TRUE(bare.getDict().getKey("/Resources").getKey("/Font").isDictionary());
    for (QPDFObjectHandle owner : {doc.Page(0), page3})
        EXPECT_TRUE(owner.getKey("/Resources").isDictionary() && !owner.getKey("/Resources").isIndirect());
    EXPECT_EQ(form1.getDict().getKey("/Resources").getKey("/Font").getKey("/F1").getObjGen(),
              formRes.getKey("/Font").getKey("/F1").getObjGen());

    Finish(doc, embedded, dir / "resources.pdf");
    EXPECT_EQ(Stripped(PageText(dir / "resources.pdf", 1, true)), "OneAdded");
    EXPECT_EQ(Stripped(PageText(dir / "resources.pdf", 2, true)), "Two");
    EXPECT_EQ(Stripped(PageText(dir / "resources.pdf", 3, true)), "ThreeAdded");
}

// A form takes from whoever draws it what its own content does not set: here the horizontal scaling and the
// fill colour that page 1 sets before drawing it. Text written back in place of the form's text, in two
// writes (the second where the first one's glyphs end, as a value and the rest of its line are), leaves
// those to the drawer, so both pages draw the form as before, also after a second pass over the written
// text; what the form sets itself stays the form's.
TEST(WrittenTextTest, TextWrittenIntoAFormLooksAsTheTextItReplacesOnEveryPage) {
    const struct {
        const char* what;
        const char* form;
    } cases[] = {
        {"the drawer's scaling and colour", "BT /F1 12 Tf 40 100 Td (Hello World) Tj ET"},
        {"the form's own", "0 0 1 rg BT /F1 12 Tf 70 Tz 40 100 Td (Hello World) Tj ET"},
    };
    for (const auto& c : cases) {
        ScratchFolder dir;
        TestPdf doc;
        QPDFObjectHandle courier = doc.AddObject("courier", kCourierDict);
        QPDFObjectHandle form = doc.AddStream("form",
                                              "<< /Type /XObject /Subtype /Form /BBox [0 0 400 300] "
                                              "/Resources << /Font << /F1 {courier} >> >> >>",
                                              c.form);
        const std::string resources = "<< /XObject << /Fm {form} >> >>";
        doc.AddPage("1 0 0 rg 80 Tz /Fm Do", resources);
        doc.AddPage("/Fm Do", resources);
        doc.Write(dir / "before.pdf");
        TestFontProvider fonts(true);
        pdfengine::EmbeddedFonts embedded(doc.pdf());
        {
            ContentEditor editor(doc.pdf(), form, false, fonts, embedded);
            TPDFStack stack{};
            ASSERT_TRUE(editor.InitStack(stack));
            ASSERT_TRUE(editor.NextRecord(stack));
            ASSERT_TRUE(editor.RemoveCurrent(0));
            pdfengine::TextWriteState state;  // the record's, as the text engine copies it
            state.fontSize = stack.FontSize;
            state.fillSpace = stack.FillColorSpace;
            state.fillColor = stack.FillColor;
            state.strokeSpace = stack.StrokeColorSpace;
            state.strokeColor = stack.StrokeColor;
            state.drawMode = stack.DrawMode;
            state.spacing = editor.CurrentSpacing();
            const Matrix start = pdfengine::Concat(stack.TextMatrix, stack.CTM);
            ASSERT_TRUE(editor.WriteEncodedText(start, courier, "Hello", state));
            const Matrix second = pdfengine::Concat(pdfengine::Translation(6 * 0.6 * 12, 0), start);
            ASSERT_TRUE(editor.WriteEncodedText(second, courier, "World", state));
            ASSERT_TRUE(editor.Flush());
            // A second pass (the next variable) rewrites the written "World" where it reads back: what the
            // first one left to the drawer, it leaves too.
            ASSERT_TRUE(editor.InitStack(stack));
            bool found = false;
            while (!found && editor.NextRecord(stack))
                found = stack.PieceCount == 1 &&
                        Utf8(std::u16string(reinterpret_cast<const char16_t*>(stack.Pieces[0].Text),
                                            stack.Pieces[0].Length)) == "World";
            ASSERT_TRUE(found) << c.what;
            ASSERT_TRUE(editor.RemoveCurrent(0));
            state.spacing = editor.CurrentSpacing();
            ASSERT_TRUE(editor.WriteEncodedText(pdfengine::Concat(stack.TextMatrix, stack.CTM), courier,
                                                "World", state));
            ASSERT_TRUE(editor.Flush());
        }
        Finish(doc, embedded, dir / "after.pdf");
        for (int page = 1; page <= 2; ++page) {
            EXPECT_EQ(Stripped(PageText(dir / "after.pdf", page, true)), "HelloWorld") << c.what;
            EXPECT_EQ(DifferingPixelsOutside(Render(dir / "before.pdf", page),
                                             Render(dir / "after.pdf", page), {}, 300),
                      0)
                << c.what << ", page " << page;
        }
    }
}

TEST(WrittenTextTest, NothingToDrawAndNoFace) {
    TestPdf doc;
    QPDFObjectHandle page = doc.AddPage("BT ET", "");
    const QPDFObjGen contents = page.getKey("/Contents").getObjGen();
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(doc.pdf());
    ContentEditor editor(doc.pdf(), page, true, fonts, embedded);
    pdfengine::TextWriteState noFace;
    EXPECT_FALSE(editor.WriteText({1, 0, 0, 1, 0, 0}, u"x", noFace));
    EXPECT_TRUE(editor.WriteText({1, 0, 0, 1, 0, 0}, u"", SansState(10)));
    EXPECT_TRUE(editor.Flush());
    EXPECT_EQ(page.getKey("/Contents").getObjGen(), contents) << "nothing was drawn, nothing changes";
}

}  // namespace
