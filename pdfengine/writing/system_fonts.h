// System fonts for writing text: finding a face by family and style with fontconfig (system_font_match.cpp,
// postscript_names.cpp), mapping text to glyphs with per-character fallback, and measuring
// (character_fallback.cpp). Process-wide and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdfengine/fonts/fonts.h"

namespace pdfengine {

enum FontStyle : int32_t { StyleRegular = 0, StyleItalic = 1, StyleBold = 2, StyleBoldItalic = 3 };

// The face of family with the style, if the family is installed under that name or is a metric-compatible
// alias that fontconfig itself declares (Arial -> Liberation Sans, ...). Bold/italic select the matching face
// or the family's closest. nullopt for an empty family, one fontconfig cannot take, or an unknown one.
std::optional<FaceId> FindSystemFace(const std::string& family, int32_t style);

// fontconfig's best match for family and style whatever its family: the last resort for "Arial" and
// "Courier New" should their metric-compatible families be missing. -1 only when no font is installed.
FaceId BestSystemFace(const std::string& family, int32_t style);

// One glyph of laid-out text.
struct PlacedGlyph {
    FaceId face;          // the face that draws it (the requested one, or a fallback that has the character)
    uint32_t glyphId;     // glyph id in that face
    double advance;       // horizontal advance for a font size of 1, text-space units
    std::u16string text;  // the UTF-16 code units it stands for
};

// Maps text to glyphs: one glyph per Unicode character, from face when it has the character, else from a
// system font that has it (fontconfig character sets), else face's .notdef. Unpaired surrogates become
// U+FFFD; U+0000 is dropped.
std::vector<PlacedGlyph> LayoutText(FaceId face, std::u16string_view text);

// Sum of the advances of LayoutText(face, text), for a font size of 1.
double MeasureText(FaceId face, std::u16string_view text);

}  // namespace pdfengine
