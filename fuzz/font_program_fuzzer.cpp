// Embedded font programs read with FreeType: the input's first byte chooses how the descriptor embeds the
// rest (Type 1, TrueType, bare CFF, CID-keyed CFF, OpenType), then every question the decoders ask.
#include <exception>
#include <memory>
#include <qpdf/QPDF.hh>
#include <string>

#include "fuzz/fuzz_target.h"
#include "pdfengine/fonts/font_decode_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The choice below reads the first byte, so an empty input has to leave here. A single byte
    // goes on, with an empty font program.
    if (size < 1) return 0;
    // A null subtype means that the stream gets no /Subtype entry.
    static const struct {
        const char* key;
        const char* subtype;
    } kEmbeddings[] = {{"/FontFile", nullptr},
                       {"/FontFile2", nullptr},
                       {"/FontFile3", "/Type1C"},
                       {"/FontFile3", "/CIDFontType0C"},
                       {"/FontFile3", "/OpenType"}};
    // The remainder by 5 makes each byte value a valid choice: 0 takes /FontFile, and 7 leaves 2,
    // which is /FontFile3 with /Type1C. Reordering the table changes what saved inputs test.
    const auto& embedding = kEmbeddings[data[0] % std::size(kEmbeddings)];
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle program =
            QPDFObjectHandle::newStream(&pdf, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
        if (embedding.subtype != nullptr)
            program.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName(embedding.subtype));
        QPDFObjectHandle descriptor = QPDFObjectHandle::parse("<< /Type /FontDescriptor /Flags 32 >>");
        descriptor.replaceKey(embedding.key, program);

        std::unique_ptr<pdfengine::EmbeddedProgram> font = pdfengine::EmbeddedProgram::Open(descriptor);
        // A program that does not open is an ordinary result for arbitrary bytes, not a finding.
        if (!font) return 0;
        const uint32_t glyphs = font->GlyphCount();
        font->IsCidKeyed();
        font->GlyphByName("A");
        font->GlyphByUnicode(0x41);
        // Both ends of the byte range, the space and "A". They are asked whatever the glyph count
        // is, so the lookups also meet codes and CIDs the font lacks.
        for (unsigned code : {0u, 32u, 65u, 255u}) {
            font->GlyphBySymbolicCode(static_cast<uint8_t>(code));
            font->GlyphByBuiltinCode(static_cast<uint8_t>(code));
            font->GlyphOfCid(code);
        }
        // Glyph numbers stay below the font's own count, and the limit of 64 bounds the time spent
        // on one input.
        for (uint32_t glyph = 0; glyph < glyphs && glyph < 64; ++glyph) {
            font->GlyphName(glyph);
            font->Advance(glyph);
            font->UnicodeOfGlyph(glyph);
            // Even glyphs pass true and odd ones false, so a font with two glyphs already meets
            // both.
            font->Draws(glyph, glyph % 2 == 0);
        }
    } catch (const std::exception&) {
        // qpdf refused the stream
    }
    return 0;
}
