// A record's text matrix (Tm at its string) and line matrix (Tlm there) as the interpreter had them, bit for
// bit: most records keep only what the rest of the record cannot tell, so what they read back must be the
// matrices themselves, a -0 in them included. The stub font gives every glyph a width of 0.5.
#include <gtest/gtest.h>

#include <cmath>
#include <qpdf/QPDF.hh>
#include <string>
#include <vector>

#include "pdfengine/content/content_interpreter.h"
#include "pdfengine/content/graphics_state.h"
#include "tests/pdfengine_content/content_test_support.h"

namespace {

using namespace pdfengine;

void ExpectSameBits(const Matrix& got, const Matrix& want, const std::string& what) {
    const double g[] = {got.a, got.b, got.c, got.d, got.x, got.y};
    const double w[] = {want.a, want.b, want.c, want.d, want.x, want.y};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g[i], w[i]) << what << " [" << i << "]";
        EXPECT_EQ(std::signbit(g[i]), std::signbit(w[i])) << what << " [" << i << "] sign";
    }
}

TEST(RecordMatrices, TextAndLineMatricesReadBackAsTheInterpreterHadThem) {
    const Matrix line{1, 0, 0, 1, 50, 700};
    const Matrix negativeZero{1, 0, -0.0, 1, 50, 700};
    const struct {
        const char* name;
        std::string content;
        size_t record;
        Matrix text;
        Matrix line;
    } cases[] = {
        {"the first show of a line", "BT /F1 10 Tf 1 0 0 1 50 700 Tm (ab) Tj (c) Tj ET", 0, line, line},
        {"a show after another on its line", "BT /F1 10 Tf 1 0 0 1 50 700 Tm (ab) Tj (c) Tj ET", 1,
         Concat(Translation(10, 0), line), line},
        {"horizontal scaling and rise", "BT /F1 10 Tf 50 Tz 2 Ts 1 0 0 1 50 700 Tm (ab) Tj (c) Tj ET", 1,
         Concat(Translation(5, 0), line), line},
        {"a line move", "BT /F1 10 Tf 1 0 0 1 50 700 Tm (ab) Tj 0 -12 Td (c) Tj ET", 1,
         Concat(Translation(0, -12), line), Concat(Translation(0, -12), line)},
        // Moving along the line makes the -0 of Tm a 0; Tlm keeps it (an integer -0 is read as 0).
        {"a -0 in the line matrix", "BT /F1 10 Tf 1 0 -0.0 1 50 700 Tm (ab) Tj (c) Tj ET", 1,
         Concat(Translation(10, 0), negativeZero), negativeZero},
        {"a line move from a -0", "BT /F1 10 Tf 1 0 -0.0 1 50 700 Tm (ab) Tj 0 -12 Td (c) Tj ET", 1,
         Concat(Translation(0, -12), negativeZero), Concat(Translation(0, -12), negativeZero)},
    };
    for (const auto& c : cases) {
        contenttest::TestFontProvider fonts(false);
        const InterpretedContent content =
            InterpretContent(c.content,
                             QPDFObjectHandle::parse(
                                 "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Stub >> >> >>"),
                             fonts);
        ASSERT_GT(content.records.size(), c.record) << c.name;
        const TextRecord& record = content.records[c.record];
        ExpectSameBits(content.TextMatrixOf(record), c.text, std::string(c.name) + ": Tm");
        ExpectSameBits(content.LineMatrixOf(record), c.line, std::string(c.name) + ": Tlm");
    }
}

}  // namespace
