// Writing text with the document's own fonts. A selection by family name (pdfSetFontExA) also remembers
// the fonts of the document that carry that family; text that one of them can draw whole is drawn with it
// (the record's own font first), so that text written back looks as it did. Other text goes to the system
// face as before. The decision is made for the whole text, never per character, so that a word never
// mixes two fonts, and writing and measuring make the same decision for the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <qpdf/QPDF.hh>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/write_state.h"

namespace pdfengine {

class FontRegistry;

// The family a /BaseFont gives when a font is selected by name: without a subset prefix (seven characters
// of which the last is '+', in names longer than seven), before the first comma, at most 64 characters.
std::string BaseFontFamily(std::string_view baseFont);

// The style bits (1 italic, 2 bold) a selection derives for a font: italic from /ItalicAngle or the italic
// flag, bold from the force-bold flag of a Type 1 or CFF program, both also from a ",Bold", ",Italic" or
// ",BoldItalic" after the family.
int32_t BaseFontStyle(const DecodedFont& font);

// The fonts that fonts has met in pdf whose family and style are these, for the write state: the font that
// fntGetFont described last (on this thread) first, then the others in the order they were met. Vertical
// fonts and direct font dictionaries are left out.
std::vector<DocumentFont> DocumentFontsFor(const FontRegistry& fonts, QPDF& pdf, const std::string& family,
                                           int32_t style);

// Text as one of the write state's document fonts draws it.
struct DocumentFontRun {
    const DocumentFont* font = nullptr;
    std::string bytes;
    // The spaces the font has no glyph for, written as gaps; later, kerning.
    std::vector<GlyphAdjustment> adjustments;
    std::vector<std::size_t> gapSpaces;  // the byte offsets of those spaces, in increasing order
    std::vector<DecodedGlyph> glyphs;    // bytes as the font decodes them, for the run's width and breaks
};

// The first document font of state that draws every character of text, with the bytes to show; nullopt when
// none does (or there is none). A font that draws every character but the space (TeX's fonts have no space
// glyph) draws the text too, each space written as a gap of gapSpaceWidth() (for a font size of 1), asked
// only when such a space is met. Text of more than one glyph is kerned by kerning(text, font) (asked only
// then, with the font that draws it): for each character (code point), the extra advance after it in em;
// empty for none.
std::optional<DocumentFontRun> ChooseDocumentFont(
    const TextWriteState& state, std::u16string_view text, const std::function<double()>& gapSpaceWidth,
    const std::function<std::vector<double>(std::u16string_view, const DocumentFont&)>& kerning);

// The byte offsets in run.bytes after which word spacing applies (the end of each glyph standing for U+0020,
// once per U+0020, and each gap space), for the written text's operators.
std::vector<std::size_t> DocumentRunWordBreaks(const DocumentFontRun& run);

// The advance of run at fontSize with spacing: the sum of its glyphs' widths and adjustments, charSpacing
// per glyph and wordSpacing per U+0020, exactly what a viewer advances for the text as written (100%
// horizontal scaling).
double DocumentRunWidth(const DocumentFontRun& run, double fontSize, const TextSpacing& spacing);

}  // namespace pdfengine
