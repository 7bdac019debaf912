// Glyph names to Unicode, following the Adobe Glyph List and its naming rules: the list itself,
// uniXXXX[XXXX...], uXXXX[XX], ligatures joined by underscores (f_f_i), suffixes after a period dropped
// (a.sc). Ligature names of the list (fi, fl, ff, ffi, ffl) give the ligature code points (U+FB01...).
#pragma once

#include <string>
#include <string_view>

namespace pdfengine {

// The Unicode text of a glyph name; empty when the name means nothing (".notdef", "g123", ...).
// With zapfDingbats the names of the ZapfDingbats font (a1, a2, ...) are read first.
std::u16string GlyphNameToUnicode(std::string_view glyphName, bool zapfDingbats = false);

}  // namespace pdfengine
