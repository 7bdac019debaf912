// The state that text is written with next: the fonts (the document's own and the system face), size,
// colours, render mode and the spacing of the text record read last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>
#include <vector>

#include "pdfengine/fonts/fonts.h"

namespace pdfengine {

// Colour spaces as text records report them and the write state takes them (TPDFStack's FillColorSpace,
// pdfSetFillColorSpace), with the colour packed 8 bits a component.
inline constexpr int32_t kSpaceRGB = 0;
inline constexpr int32_t kSpaceCMYK = 1;
inline constexpr int32_t kSpaceGray = 2;

// The parameters of the text and graphics state that a form XObject takes from whoever draws it until its
// own content sets them (ISO 32000-1, 8.10.1): one bit each, set while the form has not set the parameter.
// Text written into a form leaves such a parameter as the drawer set it when the text it replaces had it
// so, and then looks on every page that draws the form as the replaced text did there.
inline constexpr uint8_t kInheritsCharSpacing = 1 << 0;
inline constexpr uint8_t kInheritsWordSpacing = 1 << 1;
inline constexpr uint8_t kInheritsHorizontalScale = 1 << 2;
inline constexpr uint8_t kInheritsRise = 1 << 3;
inline constexpr uint8_t kInheritsRenderMode = 1 << 4;
inline constexpr uint8_t kInheritsFill = 1 << 5;
inline constexpr uint8_t kInheritsStroke = 1 << 6;
inline constexpr uint8_t kInheritsAll = 0x7F;

// A font object of the document that text may be drawn with in place of the system face.
struct DocumentFont {
    QPDFObjectHandle object;  // the indirect font dictionary
    std::shared_ptr<const DecodedFont> font;
    int32_t handle = 0;  // its fntGetFont handle
};

// A displacement within shown text: after the bytes up to offset, the text position moves on by advance
// (for a font size of 1, text-space units; positive to the right). Kerning, and word spaces that a font
// without a space glyph writes as gaps.
struct GlyphAdjustment {
    std::size_t offset = 0;
    double advance = 0;
};

// Character and word spacing (Tc, Tw), in text-space units before horizontal scaling.
struct TextSpacing {
    double charSpacing = 0;
    double wordSpacing = 0;
};

// A font selection whose system face is still to be chosen: text that the document's fonts draw never
// needs one, so it is looked up only when other text comes.
struct FaceSelection {
    std::string family;
    int32_t style = 0;
    bool anyFamily = false;
    std::shared_ptr<const DecodedFont> documentFont;  // the font the selection came from, for its class
};

// The state of text written next (pdfSetFont*, pdfSetFill*/Stroke*, pdfSetTextDrawMode, pdfChangeFontSize).
struct TextWriteState {
    // The document's fonts of the family selected last, the preferred one first: text any of them can draw
    // whole is drawn with it; face draws the rest.
    std::vector<DocumentFont> documentFonts;
    FaceId face = -1;
    std::optional<FaceSelection> pendingFace;  // set: face is chosen for it on first need
    int32_t faceSource = 0;                    // how face was found (a FaceSource)
    FaceId twinFace = -1;                      // face's design twin when face is the same font installed
    double fontSize = 10.0;
    int32_t fillSpace = 0;
    uint32_t fillColor = 0;
    int32_t strokeSpace = 0;
    uint32_t strokeColor = 0;
    int32_t drawMode = 0;
    // The spacing of the text record read last, so that text written back keeps it: each glyph advances by
    // charSpacing more, each U+0020 by wordSpacing more.
    TextSpacing spacing;
    // The word gap of that record's line (ContentEditor::CurrentWordGap): the width of a space that a font
    // without a space glyph writes as a displacement.
    double lineWordGap = 0;
};

}  // namespace pdfengine
