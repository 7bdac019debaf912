#include <gtest/gtest.h>

#include <thread>

#include "font_test_support.h"
#include "pdfengine/fonts/font_decode_stream.h"

namespace {

using fonttest::FontDocument;
using fonttest::WidthOf;
using pdfengine::DecodedFont;

// Document instances load fonts in their own threads: the standard-font cache and FreeType must cope.
TEST(FontLoading, ParallelLoadsAgree) {
    const char* names[] = {"Helvetica", "Times-Bold", "Courier-Oblique", "Symbol", "Arial,BoldItalic"};
    std::vector<double> widths[8];
    std::vector<std::thread> threads;
    for (auto& result : widths) {
        threads.emplace_back([&result, &names] {
            FontDocument doc;
            for (const char* name : names) {
                auto font = DecodedFont::Load(
                    doc.Parse(std::string("<< /Subtype /Type1 /BaseFont /") + name + " >>"));
                result.push_back(WidthOf(*font, "Ag"));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& result : widths) EXPECT_EQ(result, widths[0]);
    EXPECT_NEAR(widths[0][0], 0.667 + 0.556, 1e-9);
}

TEST(FontStreams, DecodedSizeIsBounded) {
    FontDocument doc;
    QPDFObjectHandle stream = doc.Stream(std::string(1000, 'x'));
    EXPECT_EQ(pdfengine::StreamText(stream, 1000)->size(), 1000u);
    EXPECT_FALSE(pdfengine::StreamText(stream, 999));
    EXPECT_FALSE(pdfengine::StreamText(doc.Parse("<< >>")));
    // A filter that fails gives no data rather than part of it.
    QPDFObjectHandle broken = doc.Stream("not flate data", "<< /Filter /FlateDecode >>");
    EXPECT_FALSE(pdfengine::StreamText(broken));
}

}  // namespace
