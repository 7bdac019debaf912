// Composite fonts (Type 0): codes of one to four bytes split by the encoding CMap (Identity-H/V,
// embedded or predefined), CIDs, widths from the descendant's /W and /DW (/W2 and /DW2 when vertical).
// For vertical fonts DecodedGlyph::width is the advance down the column, -w1y / 1000 (positive), so that
// callers that add widths along the writing direction need no second case.
#pragma once

#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <unordered_map>
#include <vector>

#include "pdfengine/fonts/cmap_parser.h"
#include "pdfengine/fonts/font_decode_base.h"
#include "pdfengine/fonts/font_decode_glyph_presence.h"
#include "pdfengine/fonts/font_decode_program.h"

namespace pdfengine {

// CID to width in text space per unit font size, from a /W or /W2 array.
class CidWidths {
  public:
    CidWidths() = default;
    // /W: c [w1 w2 ...] and c_first c_last w. For /W2 (vertical) each width is a triple w1y vx vy of which
    // the displacement w1y is kept.
    static CidWidths Parse(QPDFObjectHandle array, bool vertical);

    std::optional<double> Width(uint32_t cid) const;
    double Average() const;

  private:
    struct Range {
        uint32_t first, last;
        double width;
    };
    std::unordered_map<uint32_t, double> single_;
    std::vector<Range> ranges_;  // later entries take precedence
};

// The glyph of each CID in the descendant's embedded program (through /CIDToGIDMap, or the CFF charset
// of a CID-keyed program), for finding which codes written text can use. Needed only while the font is
// built.
struct CidGlyphSource {
    std::unique_ptr<EmbeddedProgram> program;
    std::optional<std::string> cidToGidMap;  // /CIDToGIDMap stream data; nullopt: Identity
    bool cffCharset = false;                 // CID-keyed CFF: the charset maps CIDs to glyphs

    uint32_t CidLimit() const;  // CIDs below this may have a glyph
    std::optional<uint32_t> GlyphOf(uint32_t cid) const;
};

class CompositeFont final : public DecodedFontBase {
  public:
    struct Parts {
        std::shared_ptr<const CMap> encoding;  // null: Identity, two-byte codes, CID = code
        std::optional<CMap> toUnicode;
        bool vertical = false;
        bool codesAreUtf16 = false;  // UCS-2/UTF-16 predefined CMaps: the code is the text
        CidWidths widths;
        double defaultWidth = 1;                               // /DW, or -/DW2[1] when vertical
        std::unordered_map<uint32_t, std::u16string> cidText;  // from the font program, where it has any
        // Set for horizontal Identity encodings with an embedded program: text can then be written with the
        // font. Dropped by the constructor once the codes are known.
        std::shared_ptr<CidGlyphSource> glyphSource;
    };

    CompositeFont(FontDescription description, Parts parts);

    void Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const override;
    double SpaceWidth() const override { return spaceWidth_; }
    bool Vertical() const override { return parts_.vertical; }
    std::optional<std::string> EncodeText(std::u16string_view text) const override;

  private:
    uint32_t CidOf(uint32_t code, int byteCount) const;
    double WidthOf(uint32_t cid) const;
    std::u16string TextOf(uint32_t code, int byteCount, uint32_t cid) const;
    double FindSpaceWidth() const;

    Parts parts_;
    double spaceWidth_ = 0;
    TextCodes codes_;  // two-byte Identity codes whose glyphs the program draws
};

// Builds the font of a Type 0 font dictionary. Throws on input it cannot make sense of.
std::shared_ptr<const DecodedFont> LoadCompositeFont(QPDFObjectHandle fontDict);

}  // namespace pdfengine
