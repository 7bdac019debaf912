// The operators that draw text written into a content: one text object per write, in the content's
// default state, with the font, size, colours and render mode asked for.
#pragma once

#include <string>
#include <vector>

#include "pdfengine/content_editor.h"
#include "pdflib/pdf_records.h"

namespace pdfengine {

// Glyphs of one face: the font's resource name in the content and the bytes that show them.
struct WrittenRun {
    std::string fontName;
    std::string bytes;
};

// The operator that sets a fill (or stroke) colour given as a reported colour space and packed colour.
std::string ColourOperator(int32_t space, uint32_t colour, bool stroke);

// BT ... ET drawing the runs one after the other from matrix m (consecutive runs continue where the
// previous one ended).
std::string WrittenTextOperators(const Matrix& m, const std::vector<WrittenRun>& runs,
                                 const TextWriteState& state);

}  // namespace pdfengine
