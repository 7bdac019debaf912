#include "pdfengine/writing/font_selection.h"

#include <utility>

#include "pdfengine/writing/document_font_writer.h"
#include "pdfengine/writing/system_fonts.h"
#include "pdfengine/writing/written_text.h"

namespace pdfengine {

std::optional<SelectedFonts> SelectFonts(const FontRegistry& fonts, QPDF* pdf, const std::string& family,
                                         int32_t style, bool anyFamily) {
    SelectedFonts selected;
    if (pdf != nullptr) selected.documentFonts = DocumentFontsFor(fonts, *pdf, family, style);
    std::optional<FaceId> face = FindSystemFace(family, style);
    if (!face && anyFamily) {
        FaceId best = BestSystemFace(family, style);
        if (best >= 0) face = best;
    }
    if (!face && !selected.documentFonts.empty()) {
        const FallbackFace fallbackFace = FallbackFaceFor(*selected.documentFonts.front().font, family);
        FaceId fallback = BestSystemFace(fallbackFace.family, fallbackFace.bold ? style | StyleBold : style);
        if (fallback >= 0) face = fallback;
    }
    if (!face) return std::nullopt;
    selected.face = *face;
    return selected;
}

double WrittenTextWidth(const TextWriteState& state, std::u16string_view text) {
    if (std::optional<DocumentFontRun> run = ChooseDocumentFont(state, text))
        return DocumentRunWidth(*run, state.fontSize, state.spacing);
    return WrittenWidth(state.face, text, state.fontSize, state.spacing);
}

}  // namespace pdfengine
