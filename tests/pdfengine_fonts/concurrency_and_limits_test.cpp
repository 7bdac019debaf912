/*
 * Checks that threads loading the same fonts at once get the same widths, and that stream data is
 * decoded up to a byte limit. In the thread test each thread has its own document and result
 * vector, compared after all have been joined. The Flate test takes qpdf as the reference: one
 * stream is decoded both ways and the results must match, including the case of no result at all.
 * Its inputs start from one valid zlib string that is then cut, extended or altered.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <memory>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <string>
#include <thread>

#include "font_test_support.h"
#include "pdfengine/fonts/font_decode_stream.h"
#include "pdfengine/limits.h"

namespace {

using fonttest::FontDocument;
using fonttest::WidthOf;
using pdfengine::DecodedFont;

// The buffer is first sized to the worst case for this input, so the compression cannot run out of
// room, then cut to the length actually written. The zlib form, with its header and checksum, is
// what /FlateDecode expects.
std::string Deflated(const std::string& text) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    std::string packed(libdeflate_zlib_compress_bound(compressor, text.size()), '\0');
    packed.resize(
        libdeflate_zlib_compress(compressor, text.data(), text.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    return packed;
}

// Document instances load fonts in their own threads: the standard-font cache and FreeType must cope.
TEST(FontLoading, ParallelLoadsAgree) {
    const char* names[] = {"Helvetica", "Times-Bold", "Courier-Oblique", "Symbol", "Arial,BoldItalic"};
    std::vector<double> widths[8];
    std::vector<std::thread> threads;
    // Each thread appends to its own vector and just reads the names, so no lock is needed.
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
    // The results may be read only after the joins; before that the vectors are still being
    // written.
    for (auto& thread : threads) thread.join();
    // Exact equality is meant: the same font and string must give the same doubles in each thread.
    for (const auto& result : widths) EXPECT_EQ(result, widths[0]);
    // The first name is Helvetica, and the width of "Ag" is the sum of both glyphs.
    EXPECT_NEAR(widths[0][0], 0.667 + 0.556, 1e-9);
}

TEST(FontStreams, DecodedSizeIsBounded) {
    FontDocument doc;
    // The limit is inclusive: 1000 bytes pass a limit of 1000, while 999 gives no value instead of
    // a shortened one. An object that is no stream gives no value either.
    QPDFObjectHandle stream = doc.Stream(std::string(1000, 'x'));
    EXPECT_EQ(pdfengine::StreamText(stream, 1000)->size(), 1000u);
    EXPECT_FALSE(pdfengine::StreamText(stream, 999));
    EXPECT_FALSE(pdfengine::StreamText(doc.Parse("<< >>")));
    // A filter that fails gives no data rather than part of it.
    QPDFObjectHandle broken = doc.Stream("not flate data", "<< /Filter /FlateDecode >>");
    EXPECT_FALSE(pdfengine::StreamText(broken));
}

// Flate streams decode exactly as qpdf decodes them, whichever way they are inflated: well-formed ones in
// one go or growing past the first guess, damaged ones as far as qpdf salvages them, and the bound holds.
TEST(FontStreams, FlateDecodesAsQpdfDecodesIt) {
    std::string text;
    // The numbers repeat after 977 steps, so the text packs far smaller than its 300,000 bytes and
    // its decoded size cannot be guessed from the packed size.
    for (int i = 0; text.size() < 300'000; ++i) text += "glyph " + std::to_string(i % 977) + " ";
    const std::string packed = Deflated(text);
    // The last byte belongs to the checksum behind the compressed data, so flipping a bit there
    // leaves the data itself intact.
    std::string badCheck = packed;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    const std::string flate = "<< /Filter /FlateDecode >>";
    const size_t noBound = pdfengine::kMaxFontStreamBytes;
    const long long unstated = -1;
    const auto size = static_cast<long long>(text.size());
    const struct {
        const char* name;
        std::string data;
        std::string dict;
        long long length1;  // the decoded length the dictionary states
        size_t limit;
    } cases[] = {
        {"plain", packed, flate, unstated, noBound},
        {"decoded length stated", packed, flate, size, noBound},
        {"stated length too short", packed, flate, size / 3, noBound},
        {"stated length absurd", packed, flate, 1LL << 50, noBound},
        {"filter in an array", packed, "<< /Filter [/FlateDecode] /DecodeParms [null] >>", unstated, noBound},
        {"bytes after the end", packed + "\r\ngarbage", flate, unstated, noBound},
        {"checksum that differs", badCheck, flate, unstated, noBound},
        {"cut short", packed.substr(0, packed.size() / 2), flate, size, noBound},
        {"with a predictor", packed, "<< /Filter /FlateDecode /DecodeParms << /Predictor 1 >> >>", unstated,
         noBound},
        {"exactly the bound", packed, flate, unstated, text.size()},
        {"past the bound", packed, flate, unstated, text.size() - 1},
        {"past the bound, length stated", packed, flate, size, text.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontDocument doc;
        QPDFObjectHandle stream = doc.Stream("", "<<>>");
        // A key absent from the case's dictionary comes back as null, which stands for no decode
        // parameters.
        stream.replaceStreamData(c.data, QPDFObjectHandle::parse(c.dict).getKey("/Filter"),
                                 QPDFObjectHandle::parse(c.dict).getKey("/DecodeParms"));
        // /Length1 is just a hint: values that are too small or absurdly large must not change the
        // result.
        if (c.length1 != unstated)
            stream.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(c.length1));
        Pl_Buffer qpdfs("qpdf's decoding");
        // The 0 asks for no re-encoding, the decode level covers Flate, and the last argument
        // silences the warnings that damaged cases would raise.
        const bool decoded = stream.pipeStreamData(&qpdfs, 0, qpdf_dl_generalized, true);
        const std::unique_ptr<Buffer> expected(qpdfs.getBuffer());
        // Stays empty when qpdf fails or its output exceeds the limit, so StreamText must then
        // return nothing, not a prefix.
        std::optional<std::string> want;
        if (decoded && expected->getSize() <= c.limit)
            want = std::string(reinterpret_cast<const char*>(expected->getBuffer()), expected->getSize());
        EXPECT_EQ(pdfengine::StreamText(stream, c.limit), want);
    }
    // The well-formed cases are the text itself.
    FontDocument doc;
    // Comparing with the source text as well fixes the result independently of qpdf.
    QPDFObjectHandle stream = doc.Stream("", "<<>>");
    stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    EXPECT_EQ(pdfengine::StreamText(stream), text);
}

}  // namespace
