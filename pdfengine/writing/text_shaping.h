// Kerning of new text with HarfBuzz: what a face's OpenType positioning (GPOS 'kern', or the old 'kern'
// table) puts between its characters, so that new words are spaced as the face's designer and the
// producers that kern (office suites, browsers, TeX) space them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

// For each character (code point) of text, the extra advance HarfBuzz puts after it when text is shaped
// with face, in em (negative: closer). Only positioning applies: no ligature or other substitution, so the
// glyphs stay one a character. Empty when the face cannot be shaped so (or text is empty); all zeros when
// the face does not kern these characters. Thread-safe.
std::vector<double> KerningOf(FaceId face, std::u16string_view text);

// The same for text drawn with a document font whose embedded program kept its kerning (font.Kerning()):
// the program's own kerning between the glyphs font draws the characters with. Empty when the font has no
// such program or the program cannot be shaped; a character the font has no single glyph for is kerned
// against nothing.
// Thread-safe.
std::vector<double> ProgramKerningOf(const std::shared_ptr<const DecodedFont>& font,
                                     std::u16string_view text);

}  // namespace pdfengine
