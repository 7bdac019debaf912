// FindPattern on the real engine library over the corpus: for every search text of tests/corpus/cases.tsv
// and every page listed for it, the engine finds as many occurrences as poppler's `pdftotext -raw` shows
// on that page (white space runs read as one space). Phrases that exist only across a line break are
// not found, since a search gives up where a line ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdflib/dynapdf.h"
#include "tests/support/run_program.h"
#include "tests/support/utf_text.h"
#include "textedit/pdf_edit_text.h"

namespace fs = std::filesystem;

namespace {

struct PageCount {
    int32_t page;
    int32_t count;
};

struct CorpusSearch {
    std::string file;
    std::string text;
    bool wrapped;  // the phrase only exists across a line break
    std::vector<PageCount> pages;
};

std::vector<std::string> SplitBy(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

std::vector<CorpusSearch> LoadCases() {
    std::ifstream in(fs::path(CORPUS_DIR) / "cases.tsv");
    std::vector<CorpusSearch> cases;
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        const std::vector<std::string> columns = SplitBy(line, '\t');
        for (size_t i = 4; i < columns.size(); ++i) {
            const std::string& entry = columns[i];
            const bool wrapped = entry.rfind("wrapped=", 0) == 0;
            if (!wrapped && entry.rfind("search=", 0) != 0) continue;
            const std::string body = entry.substr(entry.find('=') + 1);
            const size_t at = body.rfind('@');
            CorpusSearch search{columns[0], body.substr(0, at), wrapped, {}};
            for (const std::string& pair : SplitBy(body.substr(at + 1), ',')) {
                const size_t colon = pair.find(':');
                search.pages.push_back({std::stoi(pair.substr(0, colon)), std::stoi(pair.substr(colon + 1))});
            }
            cases.push_back(search);
        }
    }
    return cases;
}

// The page's text as pdftotext -raw gives it, every run of white space (no-break spaces included) one space.
std::string PdftotextPage(const fs::path& pdf, int32_t page) {
    const std::string number = std::to_string(page);
    const std::string raw = testsupport::RunTool({"pdftotext", "-q", "-raw", "-enc", "UTF-8", "-f", number,
                                                  "-l", number, pdf.string(), "-"},
                                                 false)
                                .output;
    std::string text;
    bool inSpace = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const bool nbsp = static_cast<unsigned char>(raw[i]) == 0xC2 && i + 1 < raw.size() &&
                          static_cast<unsigned char>(raw[i + 1]) == 0xA0;
        if (nbsp || raw[i] == ' ' || raw[i] == '\n' || raw[i] == '\r' || raw[i] == '\t' || raw[i] == '\f') {
            if (nbsp) ++i;
            if (!inSpace) text += ' ';
            inSpace = true;
        } else {
            text += raw[i];
            inSpace = false;
        }
    }
    return text;
}

int32_t CountOccurrences(const std::string& text, const std::string& what) {
    int32_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class CorpusSearchTest : public ::testing::Test {};

TEST_F(CorpusSearchTest, CountsAgreeWithPdftotext) {
    const std::vector<CorpusSearch> cases = LoadCases();
    ASSERT_GT(cases.size(), 50u);
    std::string openFile;
    std::unique_ptr<TPDF> pdf;
    std::unique_ptr<CPDFEditText> engine;
    for (const CorpusSearch& c : cases) {
        const fs::path file = fs::path(CORPUS_DIR) / c.file;
        if (c.file != openFile) {
            engine.reset();
            if (pdf) pdf->Release();
            pdf = std::make_unique<TPDF>(DYNAPDF_LIBRARY);
            engine = std::make_unique<CPDFEditText>(*pdf);
            pdf->CreateNewPDFA("");
            pdf->SetImportFlags(0x8FFFFFFE);
            ASSERT_GE(pdf->OpenImportFileA(file.string(), 0, ""), 0) << c.file;
            ASSERT_GE(pdf->ImportPDFFile(1, 1.0, 1.0), 0) << c.file;
            pdf->CloseImportFile();
            openFile = c.file;
        }
        for (const PageCount& expected : c.pages) {
            const int32_t shown = CountOccurrences(PdftotextPage(file, expected.page), c.text);
            // The table was made with the same tool: a difference means pdftotext did not run as expected.
            if (!c.wrapped) {
                ASSERT_EQ(shown, expected.count) << c.file << " page " << expected.page << ": " << c.text;
            }
            ASSERT_TRUE(pdf->EditPage(expected.page)) << c.file << " page " << expected.page;
            const int32_t found = engine->FindPattern(testsupport::Utf16(c.text));
            pdf->EndPage();
            if (c.wrapped) {
                EXPECT_EQ(found, 0) << c.file << " page " << expected.page << ": '" << c.text
                                    << "' across lines";
            } else {
                EXPECT_EQ(found, shown) << c.file << " page " << expected.page << ": '" << c.text << "'";
            }
        }
    }
    engine.reset();
    if (pdf) pdf->Release();
}

}  // namespace
