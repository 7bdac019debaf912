#include "pdfengine/writing/font_selection.h"

#include <optional>
#include <utility>

#include "pdfengine/writing/face_choice.h"
#include "pdfengine/writing/system_fonts.h"
#include "pdfengine/writing/text_shaping.h"
#include "pdfengine/writing/written_text.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

// The width of a space that a document font without a space glyph writes as a gap, for a font size of 1:
// the word gap of the line being rewritten, else the space of the system face that stands in for the font
// (the same font installed, or its twin), else a third of an em.
double GapSpaceWidth(TextWriteState& state) {
    if (state.lineWordGap > 0) return state.lineWordGap;
    const FaceId face = ResolvedFace(state);
    if (face >= 0) {
        if (const uint32_t space = GlyphForCharacter(face, U' '); space != 0) {
            const double width = GlyphWidth1000(face, space) / 1000.0;
            if (width > 0) return width;
        }
    }
    return 1.0 / 3.0;
}

// The kerning of new text drawn with a document font, per character: the producer's own where the content
// shows the pair, else that of the font's embedded program where it kept its kerning, else that of the same
// font installed or its twin (never of another design).
std::vector<double> NewTextKerning(TextWriteState& state, std::u16string_view text, const DocumentFont& font,
                                   const KerningContext& context) {
    if (!context.kern) return {};
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    if (context.shown.size() == characters.size()) return context.shown;
    const std::vector<std::optional<double>> observed =
        context.observedPairs ? context.observedPairs(text) : std::vector<std::optional<double>>{};
    std::vector<double> kerning(characters.size(), 0.0);
    std::vector<size_t> unseen;  // pairs the content does not show
    for (size_t i = 0; i + 1 < characters.size(); ++i) {
        const std::optional<double> kern = i < observed.size() ? observed[i] : std::nullopt;
        // Kerning against a word space the line does not show is left out: the line's own spacing rules
        // there, and it needs no face looked up.
        if (kern)
            kerning[i] = *kern;
        else if (characters[i].codePoint != U' ' && characters[i + 1].codePoint != U' ')
            unseen.push_back(i);
    }
    // Only those need the program or the face, and so a system font looked up.
    if (unseen.empty()) return kerning;
    std::vector<double> shaped = ProgramKerningOf(font.font, text);
    if (shaped.size() != characters.size()) {
        const FaceId face = ResolvedFace(state);
        const auto source = static_cast<FaceSource>(state.faceSource);
        if (face < 0 || (source != FaceSource::Installed && source != FaceSource::Twin)) return kerning;
        shaped = KerningOf(face, text);
    }
    if (shaped.size() != characters.size()) return kerning;
    for (const size_t i : unseen) kerning[i] = shaped[i];
    return kerning;
}

}  // namespace

std::optional<SelectedFonts> SelectFonts(const FontRegistry& fonts, QPDF* pdf, const std::string& family,
                                         int32_t style, bool anyFamily) {
    SelectedFonts selected;
    if (pdf != nullptr) selected.documentFonts = DocumentFontsFor(fonts, *pdf, family, style);
    if (!selected.documentFonts.empty()) {
        selected.pendingFace = FaceSelection{family, style, anyFamily, selected.documentFonts.front().font};
        return selected;
    }
    const std::optional<ChosenFace> chosen = ChooseSystemFace(family, style, anyFamily, nullptr);
    if (!chosen) return std::nullopt;
    selected.face = chosen->face;
    selected.faceSource = static_cast<int32_t>(chosen->source);
    selected.twinFace = chosen->twin;
    return selected;
}

FaceId ResolvedFace(TextWriteState& state) {
    if (state.pendingFace) {
        const FaceSelection selection = std::move(*state.pendingFace);
        state.pendingFace.reset();
        const std::optional<ChosenFace> chosen = ChooseSystemFace(
            selection.family, selection.style, selection.anyFamily, selection.documentFont.get());
        state.face = chosen ? chosen->face : -1;
        state.faceSource = chosen ? static_cast<int32_t>(chosen->source) : 0;
        state.twinFace = chosen ? chosen->twin : -1;
    }
    return state.face;
}

FaceId FaceForText(TextWriteState& state, std::u16string_view text, int32_t* faceSource) {
    const FaceId face = ResolvedFace(state);
    if (faceSource != nullptr) *faceSource = state.faceSource;
    if (face < 0 || state.twinFace < 0 || FaceDrawsAll(face, text) || !FaceDrawsAll(state.twinFace, text))
        return face;
    if (faceSource != nullptr) *faceSource = static_cast<int32_t>(FaceSource::Twin);
    return state.twinFace;
}

bool HasFace(const TextWriteState& state) {
    return state.face >= 0 || state.pendingFace.has_value() || !state.documentFonts.empty();
}

std::optional<DocumentFontRun> DocumentRunFor(TextWriteState& state, std::u16string_view text,
                                              const KerningContext& kerning) {
    return ChooseDocumentFont(
        state, text, [&] { return GapSpaceWidth(state); },
        [&](std::u16string_view kerned, const DocumentFont& font) {
            return NewTextKerning(state, kerned, font, kerning);
        });
}

double WrittenTextWidth(TextWriteState& state, std::u16string_view text, const KerningContext& kerning) {
    if (std::optional<DocumentFontRun> run = DocumentRunFor(state, text, kerning))
        return DocumentRunWidth(*run, state.fontSize, state.spacing);
    const FaceId face = FaceForText(state, text);
    if (face < 0) return 0;
    return WrittenWidth(face, text, state.fontSize, state.spacing, kerning.kern);
}

}  // namespace pdfengine
