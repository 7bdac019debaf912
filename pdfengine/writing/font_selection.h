// Choosing the fonts written text is drawn with: what a selection by name (pdfSetFontA, pdfSetFontExA) gets,
// the system face chosen only when text needs one, the width of a space a document font has no glyph for,
// the kerning of new text, and the width of text as the write state draws it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <qpdf/QPDF.hh>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/document_font_writer.h"
#include "pdfengine/writing/write_state.h"

namespace pdfengine {

class FontRegistry;

struct SelectedFonts {
    std::vector<DocumentFont> documentFonts;  // see TextWriteState::documentFonts
    FaceId face = -1;                         // chosen now when the document has no fonts of the family
    FaceId twinFace = -1;
    std::optional<FaceSelection> pendingFace;  // else chosen when text needs it
    int32_t faceSource = 0;
};

// The fonts a selection of family (UTF-8) in style draws with. The document's own fonts of the family (pdf
// may be null: none) draw what they can; no system font is looked up for them until text comes that they
// cannot draw. The system face is the family itself installed, its design twin, with anyFamily whatever
// face fontconfig prefers for the name, or a face of the document font's class (ChooseSystemFace). nullopt
// when the document has no fonts of the family and no face is found.
std::optional<SelectedFonts> SelectFonts(const FontRegistry& fonts, QPDF* pdf, const std::string& family,
                                         int32_t style, bool anyFamily);

// The system face of the state's selection, chosen on first need; -1 when there is none.
FaceId ResolvedFace(TextWriteState& state);
// The system face that draws text whole: the resolved face, or its design twin when only the twin has
// every letter of text; -1 when there is none. faceSource, when given, receives how it was found.
FaceId FaceForText(TextWriteState& state, std::u16string_view text, int32_t* faceSource = nullptr);
// Whether the state can draw text at all (a document font or a system face, chosen or still to choose).
bool HasFace(const TextWriteState& state);

// How new text is kerned: not at all (text written back as it stood, or a producer that does not kern), or
// with the producer's own kerning of the pairs the content shows (observedPairs: for each character of a
// text but the last, the kerning after it where the content shows the pair, else nullopt; asked only for
// text a document font draws), and the face's for the others.
struct KerningContext {
    bool kern = false;
    std::function<std::vector<std::optional<double>>(std::u16string_view)> observedPairs;
    std::vector<double> shown;  // per character, where the record rewritten shows the very text; else empty
};

// Text as the state's document fonts draw it (spaces they have no glyph for as gaps), kerned; nullopt when
// none draws it whole.
std::optional<DocumentFontRun> DocumentRunFor(TextWriteState& state, std::u16string_view text,
                                              const KerningContext& kerning);

// The advance of text written with state at its size and spacing: with the document font that draws it
// whole if there is one, else with the system face. 0 without a face.
double WrittenTextWidth(TextWriteState& state, std::u16string_view text, const KerningContext& kerning);

}  // namespace pdfengine
