// The reverse of font decoding: every text a corpus font drew encodes again to bytes that decode to the same
// text, and text with a character whose glyph the font lacks (a subset without it, a glyph outside the
// encoding of a font that is not embedded, a Type 3 font without that glyph procedure) does not encode.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "docfonts_test_support.h"
#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/content_operators.h"
#include "pdfengine/content/content_resources.h"
#include "pdfengine/document/document_io.h"
#include "pdfengine/writing/document_font_writer.h"
#include "pdfengine/writing/font_registry.h"

namespace {

using namespace docfontstest;
namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

// The fonts met while reading a document's pages and the templates they draw, with the texts they drew.
struct CorpusFonts {
    // One registry serves a document's pages and templates; ReadCorpusFile asks it again for the
    // fonts behind the handles met.
    pdfengine::FontRegistry registry;
    // A handle gets an entry only once it draws a non-empty piece; repeated texts are kept.
    std::map<int32_t, std::vector<std::u16string>> textsByHandle;
    // Stays empty until ReadCorpusFile fills it after reading the pages. A handle whose font is
    // not found has no entry here.
    std::map<int32_t, std::shared_ptr<const pdfengine::DecodedFont>> fonts;

    // Collects the texts of one content stream, then calls itself for the templates that stream
    // draws. Pages start at depth 0.
    void Read(const std::string& data, QPDFObjectHandle resources, int depth) {
        const pdfengine::InterpretedContent content = pdfengine::InterpretContent(data, resources, registry);
        for (const pdfengine::TextRecord& record : content.records) {
            for (int i = 0; i < record.stack.PieceCount; ++i) {
                // Pieces are stored separately, so each is later encoded on its own and not as
                // part of the joined record.
                const std::u16string_view text = content.PieceText(record, static_cast<size_t>(i));
                if (!text.empty()) textsByHandle[record.stack.FontHandle].emplace_back(text);
            }
        }
        // Ends the recursion, also for templates that draw each other. The check comes after the
        // records are collected, so a template at depth 5 still adds its texts, but the templates
        // it draws are not read.
        if (depth > 4) return;
        for (QPDFObjectHandle form : content.templates) {
            Read(pdfengine::ReadFormContent(form).data, pdfengine::ContentResources(form, false), depth + 1);
        }
    }

    // The font whose /BaseFont contains name (has none, for an empty name), among those that drew text.
    std::shared_ptr<const pdfengine::DecodedFont> Named(const std::string& name) const {
        // The map is ordered by handle, so when several fonts match, the lowest handle wins.
        for (const auto& [handle, texts] : textsByHandle) {
            auto font = fonts.find(handle);
            if (font == fonts.end()) continue;
            const std::string& baseFont = font->second->BaseFont();
            // An empty name needs its own test, since find("") succeeds in every string and would
            // pick any font.
            if (name.empty() ? baseFont.empty() : baseFont.find(name) != std::string::npos)
                return font->second;
        }
        return nullptr;
    }
};

// Reads all pages first, then looks up the font of each handle collected, because the lookup walks
// textsByHandle.
std::unique_ptr<pdfengine::LoadedDocument> ReadCorpusFile(const std::string& file, CorpusFonts& fonts) {
    auto document = pdfengine::LoadedDocument::OpenFile((kCorpus / file).string(), "");
    for (QPDFObjectHandle page : document->Pdf().getAllPages())
        fonts.Read(pdfengine::ReadPageContent(page).data, pdfengine::ContentResources(page, true), 0);
    for (const auto& [handle, texts] : fonts.textsByHandle) {
        // The path from handle to font goes through the name: Describe gives the /BaseFont, its
        // family gives the candidates, and the equal handle picks the one meant. A null name is
        // looked up as an empty one.
        TPDFFontInfo info{};
        if (!pdfengine::FontRegistry::Describe(handle, info)) continue;
        for (const pdfengine::FontRegistry::FamilyFont& entry :
             fonts.registry.FontsOfFamily(pdfengine::BaseFontFamily(info.BaseFont ? info.BaseFont : ""))) {
            if (entry.handle == handle) fonts.fonts[handle] = entry.font;
        }
    }
    return document;
}

// Joins the text of the glyphs, not one character per code: an ffi ligature is a single glyph but
// adds three letters.
std::u16string Decoded(const pdfengine::DecodedFont& font, const std::string& bytes) {
    std::vector<pdfengine::DecodedGlyph> glyphs;
    font.Decode(bytes, glyphs);
    std::u16string text;
    for (const pdfengine::DecodedGlyph& glyph : glyphs) text += glyph.text;
    return text;
}

// The round trip compares texts, not bytes, so a font may choose other codes than the page used as
// long as they decode to the same text.
TEST(EncodeTextTest, EveryTextACorpusFontDrewEncodesBackToItself) {
    for (const char* file :
         {"latex-hyperref.pdf", "latex-type3-base14.pdf", "writer-unicode.pdf", "cairo-type0.pdf",
          "ghostscript-type3.pdf", "reportlab-forms.pdf", "qpdf-multistream.pdf", "qpdf-overlay.pdf"}) {
        SCOPED_TRACE(file);
        CorpusFonts fonts;
        auto document = ReadCorpusFile(file, fonts);
        // Without this, a file from which no text was collected would pass with nothing checked.
        ASSERT_FALSE(fonts.fonts.empty());
        for (const auto& [handle, texts] : fonts.textsByHandle) {
            auto font = fonts.fonts.find(handle);
            // Must stop the test here, as the iterator is dereferenced next.
            ASSERT_NE(font, fonts.fonts.end()) << "no indirect font for handle " << handle;
            if (font->second->Vertical()) continue;
            for (const std::u16string& text : texts) {
                if (text.find(u'\uFFFD') != std::u16string::npos) continue;  // what the font did not tell
                SCOPED_TRACE(font->second->BaseFont() + ": " + Utf8(text));
                const std::optional<std::string> bytes = font->second->EncodeText(text);
                ASSERT_TRUE(bytes.has_value());
                EXPECT_EQ(Decoded(*font->second, *bytes), text);
            }
        }
    }
}

TEST(EncodeTextTest, TextWithAGlyphTheFontLacksDoesNotEncode) {
    struct Case {
        const char* file;
        const char* baseFont;  // part of the font's /BaseFont; empty: the font has none (a Type 3 font)
        // UTF-8, converted with Utf16 before encoding.
        const char* text;
        bool encodes;
        const char* why;
    };
    // Most fonts appear with both outcomes, so a refusal is seen to come from the character and
    // not from the font. The d of "Łódź" is written \x64 because a hex escape takes every hex
    // digit after it: a plain d would be read as part of \xb3.
    const Case cases[] = {
        {"latex-hyperref.pdf", "CMR10", "Tom", true, "letters the subset holds"},
        {"latex-hyperref.pdf", "CMR10", "ffi", true, "a ligature glyph, mapped to three letters"},
        {"latex-hyperref.pdf", "CMR10", "Zoo", false, "/ToUnicode maps Z, the subset has no glyph for it"},
        {"latex-hyperref.pdf", "CMR10", "Tom Wendy", false, "no space glyph: TeX spaces are gaps"},
        {"reportlab-forms.pdf", "Helvetica", "Caf\xc3\xa9 \xe2\x82\xac", true,
         "all of WinAnsi, not embedded"},
        {"reportlab-forms.pdf", "Helvetica", "\xce\xa9", false, "outside the encoding"},
        {"ghostscript-type3.pdf", "", "TINA", true, "Type 3 glyph procedures"},
        {"ghostscript-type3.pdf", "", "tina", false, "no procedures for lower case"},
        {"writer-unicode.pdf", "LiberationSerif", "\xc5\x81\xc3\xb3\x64\xc5\xba", true, "subset TrueType"},
        {"writer-unicode.pdf", "LiberationSerif", "\xc3\xb8", false, "not in the subset"},
        {"cairo-type0.pdf", "FAPLNB+DejaVuSerif", "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2", true,
         "Identity-H subset"},
        {"cairo-type0.pdf", "FAPLNB+DejaVuSerif", "\xd0\x96", false, "Identity-H subset without the glyph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.baseFont + " \"" + c.text + "\": " + c.why);
        // Each case reads its file into fresh maps, so Named cannot find a font of an earlier
        // case.
        CorpusFonts fonts;
        auto document = ReadCorpusFile(c.file, fonts);
        std::shared_ptr<const pdfengine::DecodedFont> font = fonts.Named(c.baseFont);
        ASSERT_NE(font, nullptr);
        const std::optional<std::string> bytes = font->EncodeText(Utf16(c.text));
        EXPECT_EQ(bytes.has_value(), c.encodes);
        // Bytes are decoded even where none were expected, which shows what the font made of the
        // text.
        if (bytes) {
            EXPECT_EQ(Utf8(Decoded(*font, *bytes)), c.text);
        }
    }
}

}  // namespace
