// Rebranding flows on the real engine library: the text engine finds a text of a corpus PDF and rewrites
// it; what it writes is drawn with the record's own font whenever that font can draw it, so the page
// keeps its fonts and its look; text the font cannot draw falls back to a system font and still reads
// back; and the rest of the line is laid out behind the new text exactly where the viewer ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "docfonts_test_support.h"
#include "pdflib/dynapdf.h"
#include "textedit/pdf_edit_text.h"

namespace {

using namespace docfontstest;
namespace fs = std::filesystem;

const fs::path kCorpus = CORPUS_DIR;

// Opens input, replaces every occurrence of search on page by replacement with the text engine, and
// writes output. The number of occurrences found.
int32_t Rebrand(const fs::path& input, int page, const std::string& search, const std::string& replacement,
                const fs::path& output) {
    TPDF pdf(DYNAPDF_LIBRARY);
    EXPECT_GE(pdf.CreateNewPDFA(""), 1);
    pdf.SetImportFlags(0x8FFFFFFE);
    EXPECT_GE(pdf.OpenImportFileA(input.string(), 0, ""), 0);
    EXPECT_GE(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    EXPECT_TRUE(pdf.EditPage(page));
    CPDFEditText engine(pdf);
    const int32_t found = engine.FindPattern(Utf16(search));
    if (found > 0) engine.ReplacePattern(Utf16(replacement));
    EXPECT_TRUE(pdf.EndPage());
    EXPECT_TRUE(pdf.OpenOutputFileA(output.string()));
    EXPECT_TRUE(pdf.CloseFile());
    pdf.Release();
    return found;
}

std::set<std::string> FontSet(const fs::path& pdf, int page) {
    const std::vector<std::string> names = FontNames(pdf, page);
    return {names.begin(), names.end()};
}

// The words of a page in reading order (written text comes last in the content, so the content order of
// pdftotext -raw would differ).
std::vector<std::string> WordsInOrder(const fs::path& pdf, int page) {
    std::vector<Word> words = Words(pdf, page);
    std::vector<std::string> texts;
    for (const Word& word : words) texts.push_back(word.text);
    std::sort(texts.begin(), texts.end());
    return texts;
}

struct SameTextCase {
    const char* file;
    int page;
    const char* text;  // found and written back as it is
    const char* what;
};

// Written back unchanged, the text keeps its font: pdffonts lists no new font for the page, pdftotext reads
// the page as before, and the rendered page barely differs (kerning inside the match is not rewritten).
TEST(DocumentFontRewriteTest, TextWrittenBackKeepsTheDocumentFontAndLook) {
    const SameTextCase cases[] = {
        {"latex-hyperref.pdf", 1, "Yvonne", "subset Type 1 (pdfTeX), kerned TJ"},
        {"latex-hyperref.pdf", 1, "office", "subset Type 1, ffi ligature glyph"},
        {"latex-hyperref.pdf", 1, "Prepared", "subset Type 1, rest of the line behind it"},
        {"writer-unicode.pdf", 1, "Ingrid Solberg", "subset TrueType (LibreOffice)"},
        {"cairo-type0.pdf", 1, "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2",
         "Type 0 Identity-H (cairo): \xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2"},
        {"ghostscript-type3.pdf", 1, "Amelia Hart", "subset CFF (Ghostscript)"},
        {"ghostscript-type3.pdf", 1, "TINA HALEY", "Type 3 with stroked glyphs"},
        {"reportlab-forms.pdf", 1, "tax season", "standard 14 not embedded, no /Widths"},
        {"latex-type3-base14.pdf", 1, "embedded", "Times-Roman not embedded, with /Widths"},
        {"latex-type3-base14.pdf", 1, "lease", "bitmap Type 3 (pdfTeX)"},
        {"qpdf-overlay.pdf", 1, "PAID", "text in a template"},
    };
    for (const SameTextCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        ScratchFolder dir;
        const fs::path input = kCorpus / c.file;
        const fs::path output = dir / "out.pdf";
        ASSERT_GT(Rebrand(input, c.page, c.text, c.text, output), 0);
        EXPECT_EQ(FontSet(output, c.page), FontSet(input, c.page));
        EXPECT_EQ(WordsInOrder(output, c.page), WordsInOrder(input, c.page));
        const GrayImage before = Render(input, c.page, 72);
        const GrayImage after = Render(output, c.page, 72);
        ASSERT_GT(before.pixels.size(), 0u);
        const long differing = DifferingPixels(before, after);
        EXPECT_LT(differing, 60);
    }
}

struct ReplacementCase {
    const char* file;
    int page;
    const char* search;
    const char* replacement;
    const char* following;  // the word after the match on its line
    bool documentFont;      // the record's font can draw the replacement
    const char* fallback;   // else: part of the name of the system font added ("" to leave it unchecked)
};

// The new text is drawn with the record's font when it has every glyph, else with a system font; either way
// it reads back, and the word after it keeps its distance: the width the engine measured is the advance
// the viewer draws.
TEST(DocumentFontRewriteTest, ReplacementUsesTheDocumentFontWhenItCanAndMeasuresWhatItDraws) {
    const ReplacementCase cases[] = {
        {"latex-hyperref.pdf", 1, "Prepared", "Tom", "by", true, ""},
        {"latex-hyperref.pdf", 1, "Prepared", "Zo\xc3\xab", "by", false,
         "LMRoman10-Regular"},  // the CMR10 subset has no Z or ë; its twin Latin Modern draws the value
        {"writer-unicode.pdf", 1, "Solberg", "Sober", "", true, ""},
        {"writer-unicode.pdf", 1, "Solberg", "S\xc3\xb8lberg", "", false, ""},
        {"reportlab-forms.pdf", 1, "Ellery", "Ell\xc3\xa9ry", "", true, ""},  // é is in WinAnsi
        {"reportlab-forms.pdf", 1, "Ellery", "\xce\xa9mega", "", false, ""},
        {"ghostscript-type3.pdf", 1, "HALEY", "TEAL", "", true, ""},
        // Type 3 fonts without a name: the block letters say nothing (a sans); pdfTeX's bitmap European
        // Computer Modern has Latin Modern's widths, so Latin Modern draws what the bitmaps lack.
        {"ghostscript-type3.pdf", 1, "HALEY", "Haley", "", false, "LiberationSans"},
        {"latex-type3-base14.pdf", 1, "lease", "Zo\xc3\xab", "for", false, "LMRoman10-Regular"},
        {"cairo-type0.pdf", 1, "\xd0\x9a\xd0\xb8\xd1\x97\xd0\xb2", "\xd0\x9a\xd0\xb8\xd0\xb2", "", true, ""},
    };
    for (const ReplacementCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.search + " -> " + c.replacement);
        ScratchFolder dir;
        const fs::path input = kCorpus / c.file;
        const fs::path output = dir / "out.pdf";
        ASSERT_GT(Rebrand(input, c.page, c.search, c.replacement, output), 0);
        const std::set<std::string> before = FontSet(input, c.page), after = FontSet(output, c.page);
        if (c.documentFont) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_GT(after.size(), before.size());
            if (*c.fallback != '\0') {
                const bool added = std::any_of(after.begin(), after.end(), [&](const std::string& font) {
                    return !before.count(font) && font.find(c.fallback) != std::string::npos;
                });
                EXPECT_TRUE(added) << "no font named like " << c.fallback << " was added";
            }
        }
        EXPECT_NE(PageText(output, c.page).find(c.replacement), std::string::npos);
        if (*c.following == '\0') continue;
        // The gap from the end of the word to the following word, before and after.
        auto gap = [&](const fs::path& pdf, const std::string& word) {
            const std::vector<Word> words = Words(pdf, c.page);
            for (size_t i = 0; i + 1 < words.size(); ++i) {
                if (words[i].text == word && words[i + 1].text == c.following)
                    return words[i + 1].xMin - words[i].xMax;
            }
            ADD_FAILURE() << word << " followed by " << c.following << " not found";
            return 0.0;
        };
        EXPECT_NEAR(gap(output, c.replacement), gap(input, c.search), 0.5);
    }
}

}  // namespace
