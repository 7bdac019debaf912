/*
 * Decodes fonts whose codes are one byte long by looking each byte up in a table of 256 glyphs.
 * MakeFallbackFont fills such a table from Windows-1252, with one width for all codes.
 */
#include "pdfengine/font_decode_simple.h"

#include "pdfengine/encodings.h"

namespace pdfengine {

SimpleFont::SimpleFont(FontDescription description, std::array<SimpleGlyph, 256> glyphs, double spaceWidth)
    : DecodedFontBase(std::move(description)), glyphs_(std::move(glyphs)), spaceWidth_(spaceWidth) {}

void SimpleFont::Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const {
    out.reserve(out.size() + bytes.size());
    for (char c : bytes) {
        // char may be signed: without the cast, byte 0xE9 could become index -23.
        const auto code = static_cast<uint8_t>(c);
        const SimpleGlyph& glyph = glyphs_[code];
        DecodedGlyph decoded;
        decoded.code = code;
        decoded.byteCount = 1;
        decoded.text = glyph.text;
        decoded.width = glyph.width;
        // PDF word spacing goes by the single-byte code 32, not by the text that the code decodes
        // to.
        decoded.wordSpace = code == 32;
        out.push_back(std::move(decoded));
    }
}

std::shared_ptr<const DecodedFont> LoadSimpleFont(QPDFObjectHandle /*fontDict*/) {
    throw std::runtime_error("simple fonts not decoded yet");
}

std::shared_ptr<const DecodedFont> MakeFallbackFont(std::string baseFont) {
    std::array<SimpleGlyph, 256> glyphs;
    for (int code = 0; code < 256; ++code) {
        const char16_t unicode = Windows1252ToUnicode(static_cast<uint8_t>(code));
        // A code for which the conversion gives 0 gets the replacement character, so every entry
        // has a text.
        glyphs[code].text = unicode ? std::u16string(1, unicode) : std::u16string(1, u'\uFFFD');
        glyphs[code].width = 0.5;
    }
    FontDescription description;
    description.baseFont = std::move(baseFont);
    return std::make_shared<SimpleFont>(std::move(description), std::move(glyphs), 0.25);
}

}  // namespace pdfengine
