// Decoding of the fonts a PDF uses: from the bytes of a shown string to character codes, Unicode text and
// glyph widths. Covers simple fonts (Type 1, TrueType, Type 3, the standard 14 with and without /Widths)
// and composite fonts (Type 0 with Identity-H/V and embedded CMaps), /ToUnicode, encodings with
// /Differences and glyph names, symbolic fonts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdfengine {

// One character code of a shown string.
struct DecodedGlyph {
    uint32_t code = 0;       // the character code
    int byteCount = 1;       // bytes of the string it took
    std::u16string text;     // its Unicode text: may be several code units (ligatures) or none
    double width = 0;        // horizontal displacement w0 for a font size of 1, in text-space units
                             // (glyph-space width / 1000, or through /FontMatrix for Type 3)
    bool wordSpace = false;  // true for the single-byte code 32: Tw applies to it
};

// What one byte decodes to in a font that decodes byte by byte (the code is the byte, the byte count 1).
struct ByteGlyph {
    std::u16string_view text;  // owned by the font
    double width = 0;
    bool wordSpace = false;
};

// What a font dictionary says of its design besides /BaseFont, for choosing a face that looks like it when
// the font has no /BaseFont (Type 3 fonts need none).
struct FontDesign {
    // The descriptor's /FontName, else the dictionary's /Name unless that is only a resource name ("F34",
    // "R12", "T3_0"); may hold a subset prefix; empty for none.
    std::string name;
    std::string family;  // the descriptor's /FontFamily, empty when absent
    int weight = 0;      // the descriptor's /FontWeight (100 to 900), 0 when absent
};

// An embedded TrueType or OpenType program that kept its kerning (a 'kern' table, or GPOS), with the glyph
// each code of the font draws in it: new text drawn with the font is kerned as the program kerns.
struct ProgramKerning {
    std::shared_ptr<const std::string> program;          // the program's bytes (never null)
    std::unordered_map<uint32_t, uint32_t> glyphOfCode;  // DecodedGlyph::code -> glyph id
};

class DecodedFont {
  public:
    // Never fails: a missing or damaged font dictionary gives a fallback font that decodes each byte as
    // one code (Windows-1252 text) with a width of 0.5.
    static std::shared_ptr<const DecodedFont> Load(QPDFObjectHandle fontDict);
    virtual ~DecodedFont() = default;

    // Appends the codes of bytes to out. Trailing bytes that form no complete code are decoded as far as
    // sensible (never dropped silently into a crash).
    virtual void Decode(std::string_view bytes, std::vector<DecodedGlyph>& out) const = 0;

    // For fonts whose every byte is one code whatever stands around it (simple fonts): what each byte
    // decodes to, exactly as Decode gives it, so that text can be decoded without building glyphs. Null
    // for other fonts.
    virtual const std::array<ByteGlyph, 256>* ByteGlyphs() const { return nullptr; }

    // Width of the font's space glyph for a font size of 1 (text-space units); a documented fallback
    // (see the implementation) when the font has none.
    virtual double SpaceWidth() const = 0;
    virtual bool Vertical() const = 0;  // Identity-V and other vertical CMaps

    // Description for fntGetFont.
    virtual const std::string& BaseFont() const = 0;  // /BaseFont as written (may hold a subset prefix)
    virtual uint32_t Flags() const = 0;               // /FontDescriptor /Flags, 0 when absent
    virtual float ItalicAngle() const = 0;            // /FontDescriptor /ItalicAngle, 0 when absent
    virtual int32_t FontKind() const = 0;             // 3 when the font program is Type 1 or CFF
    // The embedded program's kerning; null when the font has no such program or it kept no kerning (most
    // subsets drop it).
    virtual const ProgramKerning* Kerning() const { return nullptr; }
    virtual const FontDesign& Design() const {
        static const FontDesign kNone;
        return kNone;
    }

    // The bytes that draw exactly text with this font: every character has a code whose glyph the font
    // really draws (a non-embedded font draws every glyph of its encoding; an embedded program only the
    // glyphs it contains). nullopt when any character cannot be drawn so. Written back, the bytes decode
    // to text again. Fonts that cannot tell give nullopt.
    virtual std::optional<std::string> EncodeText(std::u16string_view /*text*/) const { return std::nullopt; }
};

}  // namespace pdfengine
