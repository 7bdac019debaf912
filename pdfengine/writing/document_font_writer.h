// Writing text with the document's own fonts. A selection by family name (pdfSetFontExA) also remembers
// the fonts of the document that carry that family; text that one of them can draw whole is drawn with it
// (the record's own font first), so that text written back looks as it did. Other text goes to the system
// face as before. The decision is made for the whole text, never per character, so that a word never
// mixes two fonts, and writing and measuring make the same decision for the same text.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The system face that draws what a document font of this family cannot: a metric-compatible family
// ("Courier New", "Times New Roman" or "Arial") chosen by the font's fixed-pitch and serif flags and, since
// many producers set neither, by well-known family names (TeX's Computer Modern and Latin Modern included),
// and whether the name says bold where the font's flags do not (TeX's bold extended faces).
struct FallbackFace {
    std::string family;
    bool bold = false;
};
FallbackFace FallbackFaceFor(const DecodedFont& font, std::string_view family);

// Text as one of the write state's document fonts draws it.
struct DocumentFontRun {
    const DocumentFont* font = nullptr;
    std::string bytes;
};

// The first document font of state that draws every character of text, with the bytes to show; nullopt when
// none does (or there is none).
std::optional<DocumentFontRun> ChooseDocumentFont(const TextWriteState& state, std::u16string_view text);

// The byte offsets in run.bytes after which word spacing applies (the end of each glyph standing for U+0020,
// once per U+0020), for the written text's operators.
std::vector<std::size_t> DocumentRunWordBreaks(const DocumentFontRun& run);

// The advance of run at fontSize with spacing: the sum of its glyphs' widths, charSpacing per glyph and
// wordSpacing per U+0020, exactly what a viewer advances for the text as written (100% horizontal scaling).
double DocumentRunWidth(const DocumentFontRun& run, double fontSize, const TextSpacing& spacing);

}  // namespace pdfengine
