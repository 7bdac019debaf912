// Simple fonts (Type 1, MMType1, TrueType, Type 3): one byte per code, everything resolved into a table of
// 256 entries when the font is loaded.
#pragma once

#include <array>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/fonts/font_decode_base.h"
#include "pdfengine/fonts/font_decode_glyph_presence.h"

namespace pdfengine {

// Ranks of a code for writing text: whether the font draws its glyph, and how sure its text is.
enum SimpleWriteRank : int { kNotWritable = 0, kWritableGuessedText = 1, kWritableKnownText = 2 };

struct SimpleGlyph {
    std::u16string text;
    double width = 0;
    int writeRank = kNotWritable;
};

class SimpleFont final : public DecodedFontBase {
  public:
    SimpleFont(FontDescription description, std::array<SimpleGlyph, 256> glyphs, double spaceWidth);
    SimpleFont(const SimpleFont&) = delete;  // byteGlyphs_ refers to glyphs_
    SimpleFont& operator=(const SimpleFont&) = delete;

    void Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const override;
    const std::array<ByteGlyph, 256>* ByteGlyphs() const override { return &byteGlyphs_; }
    double SpaceWidth() const override { return spaceWidth_; }
    bool Vertical() const override { return false; }
    std::optional<std::string> EncodeText(std::u16string_view text) const override;

  private:
    std::array<SimpleGlyph, 256> glyphs_;
    std::array<ByteGlyph, 256> byteGlyphs_;  // the same, as Decode gives them
    double spaceWidth_;
    TextCodes codes_;
};

// Builds the font of a simple font dictionary. Throws on input it cannot make sense of; the caller falls
// back.
std::shared_ptr<const DecodedFont> LoadSimpleFont(QPDFObjectHandle fontDict);

// The font for a missing or damaged dictionary: each byte one code, Windows-1252 text, width 0.5.
std::shared_ptr<const DecodedFont> MakeFallbackFont(std::string baseFont);

}  // namespace pdfengine
