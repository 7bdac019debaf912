// The records of every corpus page (and of the templates it draws) hold the text poppler extracts from it:
// equal as sequences for pages without templates, as multisets of characters for pages with templates,
// once both are stripped of white space and NFKC-normalised.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "content_test_support.h"

namespace {

using namespace contenttest;
using pdfengine::ContentEditor;

// Counts from the page at depth 0: a content at depth 32 still gives its text, but the templates
// it draws are not entered.
constexpr int kMaxTemplateDepth = 32;

// NFKC lets one side hold a ligature and the other its letters: U+FB01 becomes "fi" in both.
std::u32string Normalised(const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString text = nfkc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    std::u32string out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        // Steps over both halves of a surrogate pair, so that a character beyond U+FFFF is taken
        // once and whole.
        i += U16_LENGTH(c);
        // Tested after normalising, since NFKC itself can bring in spaces: U+00A8 becomes a space
        // and a combining mark.
        if (!u_isUWhiteSpace(c) && c != 0) out += static_cast<char32_t>(c);
    }
    return out;
}

// Walks a content and its templates depth first, each template once, as the search does.
void CollectText(QPDF& pdf, QPDFObjectHandle owner, bool isPage, TestFontProvider& fonts,
                 pdfengine::EmbeddedFonts& embedded, std::set<QPDFObjGen>& visited, int depth,
                 std::string& text, bool& drawsTemplates) {
    ContentEditor editor(pdf, owner, isPage, fonts, embedded);
    for (const ReadRecord& record : ReadAll(editor)) text += Utf8(record.Text());
    if (depth >= kMaxTemplateDepth) return;
    for (QPDFObjectHandle form : editor.Templates()) {
        // Set before the check for repeats: a template met earlier on the page still makes the
        // order of the text incomparable.
        drawsTemplates = true;
        // Entered in the set before the descent, which ends the recursion for a template that
        // draws itself.
        if (!visited.insert(form.getObjGen()).second) continue;
        CollectText(pdf, form, false, fonts, embedded, visited, depth + 1, text, drawsTemplates);
    }
}

class CorpusRecordsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRecordsTest, RecordTextsEqualPopplersText) {
    const std::string file = CorpusPath(GetParam());
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(file.c_str());
    TestFontProvider fonts(true);
    pdfengine::EmbeddedFonts embedded(pdf);
    const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
    ASSERT_FALSE(pages.empty());
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string text;
        bool drawsTemplates = false;
        // New for each page, so that a template shared by two pages gives its text to both.
        std::set<QPDFObjGen> visited;
        CollectText(pdf, pages[i], true, fonts, embedded, visited, 0, text, drawsTemplates);
        std::u32string ours = Normalised(text);
        std::u32string poppler = Normalised(PageText(file, static_cast<int>(i) + 1, true));
        // Two empty texts would compare equal and the page would prove nothing.
        EXPECT_FALSE(poppler.empty()) << GetParam() << " page " << i + 1;
        // CollectText appends a template's text after all of its owner's own text, not at the
        // point where it is drawn. Sorting leaves the characters and their counts to compare.
        if (drawsTemplates) {
            std::sort(ours.begin(), ours.end());
            std::sort(poppler.begin(), poppler.end());
        }
        EXPECT_TRUE(ours == poppler) << GetParam() << " page " << i + 1
                                     << (drawsTemplates ? " (as multisets)" : "") << "\n ours:    " << text
                                     << "\n poppler: " << PageText(file, static_cast<int>(i) + 1, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRecordsTest, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names may hold only letters, digits and underscores: "a-b.pdf"
                             // becomes "a_b". Files that differ only in extension or punctuation
                             // would clash.
                             std::string name = info.param.substr(0, info.param.rfind('.'));
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
