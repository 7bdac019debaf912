// What writing text with a document's own font needs from its decoder: which glyphs the embedded program
// really draws, and the reverse of the decoding (text to codes).
// Subsets keep glyph slots whose outlines were emptied (and Type 1 subsets drop glyphs altogether), so a
// glyph id alone does not say that written text will show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "pdfengine/font_decode_freetype.h"

namespace pdfengine {

class ProgramGlyphs {
  public:
    // The program the descriptor embeds; nullptr when there is none or FreeType cannot read it.
    static std::unique_ptr<ProgramGlyphs> Open(QPDFObjectHandle descriptor);

    uint32_t GlyphCount() const;
    bool IsCidKeyed() const;
    // CID-keyed CFF: the glyph of a CID, through the CFF charset.
    std::optional<uint32_t> GlyphOfCid(uint32_t cid) const;

    // True when glyph (not .notdef) has an outline; a glyph that stands for white space only needs an
    // advance, since drawing it shows nothing anyway.
    bool Draws(uint32_t glyph, bool whiteSpace) const;

  private:
    ProgramGlyphs() = default;

    std::string data_;  // FreeType reads the program from here: it must outlive the face
    FtLibraryPtr library_;
    FtFacePtr face_;
    mutable std::unordered_map<uint32_t, uint32_t> cidToGlyph_;
    mutable bool cidMapBuilt_ = false;
};

// Text to the bytes of its code: the reverse of a font's decoding. Encoding takes the longest text that
// has a code first, so ligature glyphs the font decodes to several characters are used again.
class TextCodes {
  public:
    // Keeps the bytes added first for a text, unless later bytes have a higher rank.
    void Add(std::u16string text, std::string bytes, int rank);
    std::optional<std::string> Encode(std::u16string_view text) const;
    bool Empty() const { return codes_.empty(); }

  private:
    std::unordered_map<std::u16string, std::pair<std::string, int>> codes_;
    size_t longest_ = 0;
};

// True for text made only of space characters (space, no-break space, the typographic spaces).
bool IsSpaceText(std::u16string_view text);

}  // namespace pdfengine
