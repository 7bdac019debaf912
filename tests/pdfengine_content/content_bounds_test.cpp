// The bounds on the text one content shows: past them the content is not read whole (so that the run leaves
// it unchanged and says so) instead of holding gigabytes of records for a small hostile file.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <string>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/limits.h"
#include "tests/pdfengine_content/content_test_support.h"

namespace {

using namespace pdfengine;

bool ReadWhole(const std::string& content) {
    contenttest::TestFontProvider fonts(false);
    return InterpretContent(content,
                            QPDFObjectHandle::parse(
                                "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Stub >> >> >>"),
                            fonts)
        .complete;
}

TEST(ContentBounds, TooMuchShownTextLeavesTheContentNotReadWhole) {
    const std::string words(1000, 'w');
    std::string many = "BT /F1 1 Tf\n";
    for (std::size_t i = 0; i <= kMaxTextRecords; ++i) many += "(a) Tj\n";
    const struct {
        const char* name;
        std::string content;
        bool whole;
    } cases[] = {
        {"a real page", "BT /F1 10 Tf (Visit link now) Tj [(Visit) -250 (now)] TJ ET", true},
        {"one string past the shown bytes",
         "BT /F1 1 Tf (" + std::string(kMaxShownBytes + 1, 'x') + ") Tj ET", false},
        {"an array of strings past the shown bytes",
         "BT /F1 1 Tf [" +
             [&] {
                 std::string items;
                 for (std::size_t n = 0; n <= kMaxShownBytes / words.size(); ++n) items += "(" + words + ") ";
                 return items;
             }() +
             "] TJ ET",
         false},
        {"more text operators than the records kept", many + "ET", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadWhole(c.content), c.whole);
    }
}

}  // namespace
