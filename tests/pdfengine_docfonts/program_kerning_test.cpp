// New text drawn with a document font is kerned as the font's embedded program kerns, where the program kept
// its kerning: of the corpus, only Chromium's subsets keep GPOS (LibreOffice, cairo, wkhtmltopdf and the
// Type 1 programs of TeX and Ghostscript carry none). The program's kerning is the same as that of the
// installed face of the design, and it serves when no such face is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <string>
#include <utility>
#include <vector>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/font_selection.h"
#include "pdfengine/writing/system_fonts.h"
#include "pdfengine/writing/text_shaping.h"

namespace {

namespace fs = std::filesystem;
using pdfengine::DecodedFont;

const fs::path kCorpus = CORPUS_DIR;

// The font of page 1 of a corpus file whose /BaseFont ends in name (after its subset prefix).
std::shared_ptr<const DecodedFont> PageFont(const std::string& file, const std::string& name) {
    QPDF pdf;
    pdf.processFile((kCorpus / file).string().c_str());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    QPDFObjectHandle fonts = page.getKey("/Resources").getKey("/Font");
    for (const auto& [key, dict] : fonts.ditems()) {
        std::shared_ptr<const DecodedFont> font = DecodedFont::Load(dict);
        const std::string& baseFont = font->BaseFont();
        if (baseFont.size() >= name.size() &&
            baseFont.compare(baseFont.size() - name.size(), name.size(), name) == 0)
            return font;
    }
    ADD_FAILURE() << file << " has no font " << name;
    return nullptr;
}

TEST(ProgramKerning, OnlyProgramsThatKeptTheirKerningOfferIt) {
    const struct {
        const char* file;
        const char* font;
        bool kerning;
    } cases[] = {
        {"chromium-letter.pdf", "+LiberationSans", true},  // Type 0, GPOS kept by Skia's subsetter
        {"chromium-letter.pdf", "+LiberationSerif", true},
        {"writer-unicode.pdf", "+LiberationSans", false},  // LibreOffice's subsets drop kern and GPOS
        {"writer-carlito.pdf", "+Carlito", false},
        {"cairo-type0.pdf", "+DejaVuSerif", false},
        {"wkhtmltopdf-letter.pdf", "LiberationSans", false},
        {"latex-hyperref.pdf", "+CMR10", false},  // Type 1: kerning lives in metric files, never embedded
        {"ghostscript-type3.pdf", "+Times-Roman", false},  // CFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.font);
        const std::shared_ptr<const DecodedFont> font = PageFont(c.file, c.font);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->Kerning() != nullptr, c.kerning);
        if (font->Kerning() != nullptr) {
            EXPECT_FALSE(font->Kerning()->glyphOfCode.empty());
        }
    }
}

// The embedded subset kerns as the installed Liberation Sans does: "AV", "Yo", "Wa" closer, "Ev" not at all
// (pairs the font does not kern), and a character the subset lacks is kerned against nothing.
TEST(ProgramKerning, TheProgramKernsAsTheInstalledDesign) {
    const std::shared_ptr<const DecodedFont> font = PageFont("chromium-letter.pdf", "+LiberationSans");
    ASSERT_TRUE(font);
    const std::optional<pdfengine::FaceId> installed =
        pdfengine::FindSystemFace("Liberation Sans", pdfengine::StyleRegular);
    ASSERT_TRUE(installed);
    for (const std::u16string text : {u"AVA", u"Your Way", u"Every Visit", u"AV\u0416A"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const std::vector<double> program = pdfengine::ProgramKerningOf(font, text);
        const std::vector<double> face = pdfengine::KerningOf(*installed, text);
        ASSERT_EQ(program.size(), text.size());
        ASSERT_EQ(face.size(), text.size());
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == u'\u0416' || text[i + 1] == u'\u0416') {
                EXPECT_EQ(program[i], 0.0) << i;  // Zhe is not in the subset
            } else {
                EXPECT_NEAR(program[i], face[i], 1e-9) << i;
            }
        }
    }
    EXPECT_NEAR(pdfengine::ProgramKerningOf(font, u"AVA")[0], -152.0 / 2048, 1e-9);
}

// With no system face to stand in for the font (nothing installed of its design), new text drawn with the
// document font still gets the program's kerning for the pairs the page does not show.
TEST(ProgramKerning, NewTextIsKernedWithTheProgramWhenNoFaceStandsIn) {
    const std::shared_ptr<const DecodedFont> font = PageFont("chromium-letter.pdf", "+LiberationSans");
    ASSERT_TRUE(font);
    pdfengine::TextWriteState state;
    state.documentFonts.push_back({QPDFObjectHandle::newNull(), font, 1});
    const pdfengine::KerningContext kerning{true, {}, {}};  // the page shows none of these pairs
    const std::optional<pdfengine::DocumentFontRun> run = pdfengine::DocumentRunFor(state, u"AVA", kerning);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->bytes.size(), 6u);  // Identity-H: two bytes a glyph
    ASSERT_EQ(run->adjustments.size(), 2u);
    EXPECT_EQ(run->adjustments[0].offset, 2u);
    EXPECT_NEAR(run->adjustments[0].advance, -152.0 / 2048, 1e-9);
    EXPECT_EQ(run->adjustments[1].offset, 4u);
    EXPECT_NEAR(run->adjustments[1].advance, -152.0 / 2048, 1e-9);
    // Unkerned text is written unkerned.
    const pdfengine::KerningContext none{};
    const std::optional<pdfengine::DocumentFontRun> plain = pdfengine::DocumentRunFor(state, u"AVA", none);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->adjustments.empty());
}

}  // namespace
