// A font program embedded in a PDF (/FontFile, /FontFile2, /FontFile3 of the font descriptor), opened
// with FreeType for what text decoding needs from it: advances, glyph names, character maps and the
// built-in encoding while a font is loaded, and which glyphs it really draws for writing text with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pdfengine/fonts/font_decode_freetype.h"

namespace pdfengine {

class EmbeddedProgram {
  public:
    enum class Format { Type1, Cff, TrueType, OpenTypeCff };

    // The program of the descriptor; nullptr when there is none or FreeType cannot read it.
    static std::unique_ptr<EmbeddedProgram> Open(QPDFObjectHandle descriptor);

    // Only the format an embedded program would have, from the descriptor's keys (no decoding).
    static std::optional<Format> FormatOf(QPDFObjectHandle descriptor);

    Format format() const { return format_; }
    uint32_t GlyphCount() const;
    bool IsCidKeyed() const;

    std::optional<uint32_t> GlyphByName(std::string_view name) const;
    std::optional<uint32_t> GlyphByUnicode(uint32_t codePoint) const;
    // Symbolic TrueType: the (3,0) subtable at code, 0xF000 + code (and the other symbol pages), then (1,0).
    std::optional<uint32_t> GlyphBySymbolicCode(uint8_t code) const;
    // Type 1 and CFF: the program's own encoding.
    std::optional<uint32_t> GlyphByBuiltinCode(uint8_t code) const;
    // CID-keyed CFF: the glyph of a CID.
    std::optional<uint32_t> GlyphOfCid(uint32_t cid) const;

    // Whether the program is an sfnt (TrueType, OpenType) with a 'kern' or a 'GPOS' table.
    bool HasKerning() const;
    // The program's bytes, shared with what keeps them beyond the program (its kerning's shaping).
    const std::shared_ptr<const std::string>& Data() const { return data_; }

    std::string GlyphName(uint32_t glyph) const;
    // Advance in em; nullopt when the glyph cannot be read.
    std::optional<double> Advance(uint32_t glyph) const;
    // Text of a glyph: what a Unicode cmap maps to it, else its name through the glyph list.
    std::u16string UnicodeOfGlyph(uint32_t glyph) const;
    // True when glyph (not .notdef) has an outline; a glyph that stands for white space only needs an
    // advance, since drawing it shows nothing anyway. Subsets keep glyph slots whose outlines were emptied
    // (and Type 1 subsets drop glyphs altogether), so a glyph id alone does not say that written text will
    // show.
    bool Draws(uint32_t glyph, bool whiteSpace) const;

  private:
    EmbeddedProgram() = default;
    std::optional<uint32_t> GlyphInCharmap(FT_CharMap charmap, uint32_t code) const;
    FT_CharMap FindCharmap(int platform, int encoding) const;

    std::shared_ptr<const std::string>
        data_;  // FreeType reads the program from here: it must outlive the face
    FtLibraryPtr library_;
    FtFacePtr face_;
    Format format_ = Format::TrueType;
    mutable std::unordered_map<uint32_t, uint32_t> glyphToUnicode_;  // reverse of the Unicode cmap
    mutable bool reverseBuilt_ = false;
    mutable std::unordered_map<uint32_t, uint32_t> cidToGlyph_;
    mutable bool cidMapBuilt_ = false;
};

}  // namespace pdfengine
