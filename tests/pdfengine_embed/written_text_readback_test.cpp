// Text written into a content reads back, through the same content reading the text engine searches with,
// before the document is written (when our fonts have no /W or /ToUnicode yet), and reads the same after.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <string>
#include <vector>

#include "pdfengine/content/content_editor.h"
#include "pdfengine/fonts/font_face_cache.h"
#include "pdfengine/writing/font_embedding.h"
#include "pdfengine/writing/font_registry.h"
#include "pdfengine/writing/system_fonts.h"

namespace {

using namespace pdfengine;

FaceId Face(const std::string& family, int32_t style = StyleRegular) {
    const std::optional<FaceId> face = FindSystemFace(family, style);
    if (!face) throw std::runtime_error("font family not installed: " + family);
    return *face;
}

// What one text record of the content says.
struct ReadRecord {
    std::u16string text;
    double width = 0;
    double spaceWidth = 0;
    int32_t fontHandle = 0;
};

std::vector<ReadRecord> ReadRecords(ContentEditor& editor) {
    TPDFStack stack{};
    EXPECT_TRUE(editor.InitStack(stack));
    std::vector<ReadRecord> records;
    while (editor.NextRecord(stack)) {
        ReadRecord record;
        for (int32_t i = 0; i < stack.PieceCount; ++i) {
            const TPDFPiece& piece = stack.Pieces[i];
            record.text.append(reinterpret_cast<const char16_t*>(piece.Text), size_t(piece.Length));
            record.width += piece.Width;
        }
        record.spaceWidth = stack.SpaceWidth;
        record.fontHandle = stack.FontHandle;
        records.push_back(record);
    }
    return records;
}

std::u16string AllText(const std::vector<ReadRecord>& records) {
    std::u16string text;
    for (const ReadRecord& record : records) text += record.text;
    return text;
}

double AllWidth(const std::vector<ReadRecord>& records) {
    double width = 0;
    for (const ReadRecord& record : records) width += record.width;
    return width;
}

// One page with an empty content in a fresh document, and the engine's parts that edit it.
struct EditedPage {
    EditedPage() {
        pdf.emptyPDF();
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 595 842]"));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, ""));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        embedded = std::make_unique<EmbeddedFonts>(pdf);
        fonts.UseWrittenFonts(embedded.get());
        editor = std::make_unique<ContentEditor>(pdf, pdf.getAllPages().at(0), true, fonts, *embedded);
    }

    // Writes text on the baseline y and stores it in the content, as replacing a variable does.
    void Write(FaceId face, const std::u16string& text, double x, double y, double size) {
        TextWriteState state;
        state.face = face;
        state.fontSize = size;
        ASSERT_TRUE(editor->WriteText(Matrix{1, 0, 0, 1, x, y}, text, state));
        ASSERT_TRUE(editor->Flush());
    }

    QPDF pdf;
    FontRegistry fonts;
    std::unique_ptr<EmbeddedFonts> embedded;
    std::unique_ptr<ContentEditor> editor;
};

struct ReadbackCase {
    const char* family;
    int32_t style;
    std::u16string first;   // written first, read (so its fonts are met), then
    std::u16string second;  // written after it with glyphs the first did not use
};

TEST(WrittenText, ReadsBackBeforeAndAfterTheDocumentIsWritten) {
    const std::vector<ReadbackCase> cases = {
        {"Arial", StyleRegular, u"Northgate Digital Studio", u" | www.northgate.example.net"},
        {"Arial", StyleBold, u"Bold Łódź", u" QXZ"},
        {"Times New Roman", StyleItalic, u"by Your Name", u" & Ελληνικά"},
        {"Nimbus Sans", StyleRegular, u"CFF outlines", u" (Jyq)"},    // codes are CFF glyph ids
        {"Arial", StyleRegular, u"Tokyo 東京", u" 大阪 \U0001F600"},  // fallback faces are fonts of their own
    };
    for (const ReadbackCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " style " + std::to_string(c.style));
        const FaceId face = Face(c.family, c.style);
        const double size = 12;
        EditedPage page;
        page.Write(face, c.first, 72, 700, size);
        const std::vector<ReadRecord> early = ReadRecords(*page.editor);
        EXPECT_EQ(AllText(early), c.first);
        EXPECT_NEAR(AllWidth(early), MeasureText(face, c.first) * size, 1e-3);

        // The fonts were met and their handles given out; what is written with them later reads too.
        page.Write(face, c.second, 72 + MeasureText(face, c.first) * size, 700, size);
        const std::vector<ReadRecord> live = ReadRecords(*page.editor);
        EXPECT_EQ(AllText(live), c.first + c.second);
        EXPECT_NEAR(AllWidth(live), MeasureText(face, c.first + c.second) * size, 1e-3);
        ASSERT_FALSE(live.empty());
        EXPECT_EQ(live.front().fontHandle, early.front().fontHandle);  // one handle per font object

        const uint32_t space = GlyphForCharacter(face, U' ');
        EXPECT_NEAR(live.front().spaceWidth, GlyphWidth1000(face, space) / 1000.0 * size, 1e-4);

        // The description is the written font's, and its name leads back to the very face.
        TPDFFontInfo info{};
        ASSERT_TRUE(FontRegistry::Describe(live.front().fontHandle, info));
        ASSERT_NE(info.BaseFont, nullptr);
        EXPECT_EQ(std::string(info.BaseFont), FaceFileOf(face).postscriptName);
        EXPECT_EQ(info.FontKind == 3, FaceFileOf(face).cff);
        EXPECT_EQ((info.Flags & 64) != 0, (c.style & StyleItalic) != 0);
        EXPECT_EQ(info.ItalicAngle != 0, (c.style & StyleItalic) != 0);
        EXPECT_EQ(FindSystemFace(info.BaseFont, c.style), face);

        // Once /W and /ToUnicode are written, the fonts decode from their dictionaries exactly as before.
        ASSERT_TRUE(page.embedded->Finalize());
        FontRegistry fromDictionaries;
        ContentEditor saved(page.pdf, page.pdf.getAllPages().at(0), true, fromDictionaries, *page.embedded);
        const std::vector<ReadRecord> after = ReadRecords(saved);
        ASSERT_EQ(after.size(), live.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].text, live[i].text) << "record " << i;
            EXPECT_NEAR(after[i].width, live[i].width, 1e-4) << "record " << i;
            EXPECT_NEAR(after[i].spaceWidth, live[i].spaceWidth, 1e-4) << "record " << i;
        }
    }
}

// Fonts that are not ours decode from their dictionaries as always.
TEST(WrittenText, OnlyOurOwnFontsAreDecodedLive) {
    EditedPage page;
    page.Write(Face("Arial"), u"ours", 72, 700, 12);
    QPDFObjectHandle foreign = page.pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    EXPECT_EQ(page.embedded->DecoderFor(foreign), nullptr);
    EXPECT_EQ(page.embedded->DecoderFor(QPDFObjectHandle::newDictionary()), nullptr);
    EXPECT_EQ(page.embedded->DecoderFor(page.pdf.getAllPages().at(0)), nullptr);
}

}  // namespace
