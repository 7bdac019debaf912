// Text written through the exports sits where the measured widths say: poppler's word boxes of two runs
// laid out with pdfGetTextWidthExW.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine_handle.h"
#include "test_support.h"

namespace enginetest {
namespace {

// Both edges stay at -1 when the word is not found, so a missing word fails the comparisons with
// positions of 100 and more.
struct WordBox {
    double xMin = -1, xMax = -1;
};

// The word goes into the pattern unescaped, so it must hold no regex metacharacters. The first
// match in the output wins.
WordBox FindWord(const std::string& bboxHtml, const std::string& word) {
    std::regex pattern("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">" +
                       word + "</word>");
    std::smatch match;
    WordBox box;
    if (std::regex_search(bboxHtml, match, pattern)) {
        box.xMin = std::stod(match[1]);
        box.xMax = std::stod(match[2]);
    }
    return box;
}

bool Write(void* inst, double x, const std::u16string& text) {
    // A pure translation: no scaling, so the font size alone sets the width, and the fixed y of
    // 500 puts both runs on one baseline.
    const Matrix at{1, 0, 0, 1, x, 500};
    return pdfWriteTextMatrixExW(inst, &at, reinterpret_cast<const uint16_t*>(text.data()),
                                 static_cast<int32_t>(text.size())) != 0;
}

double Width(void* inst, const std::u16string& text) {
    return pdfGetTextWidthExW(inst, reinterpret_cast<const uint16_t*>(text.data()),
                              static_cast<int32_t>(text.size()));
}

TEST(Writing, MeasuredWidthIsTheDrawnAdvance) {
    ScratchFolder scratch;
    WriteSamplePdf(scratch / "sample.pdf");
    EngineHandle engine;
    void* inst = engine.get();
    ASSERT_TRUE(ImportDocument(inst, scratch / "sample.pdf"));
    ASSERT_NE(pdfEditPage(inst, 1), 0);
    ASSERT_GE(pdfSetFontA(inst, "Arial", 0, 10.0, 1, 39), 0);
    // Success is 0 here, unlike the calls around it. The size has to change before Width is
    // called, since the measured width must belong to the 20-point text drawn below.
    ASSERT_EQ(pdfChangeFontSize(inst, 20.0), 0);
    const std::u16string first = u"Wolfgang", second = u"Zylinder";
    const double width = Width(inst, first);
    ASSERT_GT(width, 20.0);
    ASSERT_TRUE(Write(inst, 100, first));
    // The gap of 40 keeps the two runs apart as separate words, each with a box of its own.
    ASSERT_TRUE(Write(inst, 100 + width + 40, second));
    ASSERT_NE(pdfEndPage(inst), 0);
    ASSERT_TRUE(WriteDocument(inst, scratch / "out.pdf"));

    ToolResult words =
        RunTool({"pdftotext", "-bbox", "-f", "1", "-l", "1", (scratch / "out.pdf").string(), "-"});
    WordBox a = FindWord(words.output, "Wolfgang"), b = FindWord(words.output, "Zylinder");
    EXPECT_NEAR(a.xMin, 100, 0.5) << words.output;
    EXPECT_NEAR(a.xMax, 100 + width, 0.5);
    EXPECT_NEAR(b.xMin, 100 + width + 40, 0.5);
}

}  // namespace
}  // namespace enginetest
