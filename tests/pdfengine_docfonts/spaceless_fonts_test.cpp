// pdfTeX's fonts have no space glyph (TeX spaces are gaps) and OT1 has no accented letters: rewritten text
// still keeps the document's fonts and the place of every word, and letters the font lacks come from the
// font's design twin (Computer Modern -> Latin Modern, NimbusRomNo9L -> Nimbus Roman), never from a face of
// another class. Checked with pdffonts and pdftotext -bbox.
#include <gtest/gtest.h>

#include <cmath>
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

// Replaces every occurrence of search on page 1 of input by replacement and writes output; the number of
// occurrences found.
int32_t Rebrand(const fs::path& input, const std::string& search, const std::string& replacement,
                const fs::path& output) {
    TPDF pdf(DYNAPDF_LIBRARY);
    EXPECT_GE(pdf.CreateNewPDFA(""), 1);
    pdf.SetImportFlags(0x8FFFFFFE);
    EXPECT_GE(pdf.OpenImportFileA(input.string(), 0, ""), 0);
    EXPECT_GE(pdf.ImportPDFFile(1, 1.0, 1.0), 0);
    pdf.CloseImportFile();
    EXPECT_TRUE(pdf.EditPage(1));
    CPDFEditText engine(pdf);
    const int32_t found = engine.FindPattern(Utf16(search));
    if (found > 0) engine.ReplacePattern(Utf16(replacement));
    EXPECT_TRUE(pdf.EndPage());
    EXPECT_TRUE(pdf.OpenOutputFileA(output.string()));
    EXPECT_TRUE(pdf.CloseFile());
    pdf.Release();
    return found;
}

// Font names without their subset prefix.
std::set<std::string> BaseFonts(const fs::path& pdf) {
    std::set<std::string> names;
    for (const std::string& name : FontNames(pdf, 1)) names.insert(name.substr(name.find('+') + 1));
    return names;
}

const char* const kSpacelessFiles[] = {"latex-cm-ot1.pdf", "latex-times.pdf", "latex-lmodern.pdf"};

// Every value equal to its text: the page keeps its fonts, and every word (those of the value, and the rest
// of its line laid out behind it) stays within a tenth of a point of where it was.
TEST(SpacelessFontRewriteTest, TextWrittenBackKeepsTheFontsAndEveryWordsPlace) {
    for (const char* file : kSpacelessFiles) {
        for (const char* text : {"Clara Whitfield", "Look for the Limited Edition badge", "Premium Member"}) {
            SCOPED_TRACE(std::string(file) + ": " + text);
            ScratchFolder dir;
            const fs::path input = kCorpus / file;
            const fs::path output = dir / "out.pdf";
            ASSERT_GT(Rebrand(input, text, text, output), 0);
            EXPECT_EQ(BaseFonts(output), BaseFonts(input));
            const std::vector<Word> before = Words(input, 1);
            const std::vector<Word> after = Words(output, 1);
            ASSERT_EQ(after.size(), before.size());
            for (const Word& word : before) {
                bool kept = false;
                for (const Word& moved : after) {
                    kept = kept || (moved.text == word.text && std::fabs(moved.xMin - word.xMin) < 0.1 &&
                                    std::fabs(moved.xMax - word.xMax) < 0.1 &&
                                    std::fabs(moved.yMin - word.yMin) < 0.1);
                }
                EXPECT_TRUE(kept) << word.text << " at " << word.xMin;
            }
        }
    }
}

struct TwinCase {
    const char* file;
    const char* twin;        // the face that draws what the document's font lacks
    const char* wrongClass;  // a face of another class, never used
};

// A value with letters the document's font lacks (OT1 has no ü or ø; the subsets lack letters the page
// does not use) is drawn whole by the font's twin, and reads back.
TEST(SpacelessFontRewriteTest, LettersTheFontLacksComeFromItsTwin) {
    const TwinCase cases[] = {
        {"latex-cm-ot1.pdf", "LMRoman10-Regular", "LiberationSans"},
        {"latex-times.pdf", "NimbusRoman-Regular", "LiberationSans"},
    };
    const std::string value = "J\xc3\xbcrgen S\xc3\xb8ndergaard";
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.file);
        ScratchFolder dir;
        const fs::path output = dir / "out.pdf";
        ASSERT_GT(Rebrand(kCorpus / c.file, "Clara Whitfield", value, output), 0);
        const std::set<std::string> fonts = BaseFonts(output);
        bool twin = false;
        for (const std::string& font : fonts) {
            twin = twin || font.find(c.twin) != std::string::npos;
            EXPECT_EQ(font.find(c.wrongClass), std::string::npos) << font;
            EXPECT_EQ(font.find("DejaVu"), std::string::npos) << font;
        }
        EXPECT_TRUE(twin) << "no " << c.twin;
        const std::string text = PageText(output, 1);
        EXPECT_NE(text.find("J\xc3\xbcrgen"), std::string::npos);
        EXPECT_NE(text.find("S\xc3\xb8ndergaard"), std::string::npos);
    }
}

}  // namespace
