// Choosing the fonts written text is drawn with: what a selection by name (pdfSetFontA, pdfSetFontExA) gets,
// and the width of text as the write state draws it.
#pragma once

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

struct SelectedFonts {
    std::vector<DocumentFont> documentFonts;  // see TextWriteState::documentFonts
    FaceId face = -1;
};

// The fonts a selection of family (UTF-8) in style draws with. The document's own fonts of the family (pdf
// may be null: none) draw what they can. The system face is the family itself or a metric-compatible alias;
// failing that, with anyFamily, whatever face fontconfig prefers for the name; failing that, when the
// document has fonts of the family, the metric-compatible family that stands in for them. nullopt when no
// face is found.
std::optional<SelectedFonts> SelectFonts(const FontRegistry& fonts, QPDF* pdf, const std::string& family,
                                         int32_t style, bool anyFamily);

// The advance of text written with state at its size and spacing: with the document font that draws it
// whole if there is one, else with the system face (state.face must be one).
double WrittenTextWidth(const TextWriteState& state, std::u16string_view text);

}  // namespace pdfengine
