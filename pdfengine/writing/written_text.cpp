#include "pdfengine/writing/written_text.h"

#include <algorithm>
#include <cmath>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/writing/content_operands.h"

namespace pdfengine {

namespace {

std::string Component(uint32_t colour, int index) {
    return FormatNumber(((colour >> (8 * index)) & 0xFF) / 255.0, 4);
}

// A TJ adjustment moves by -number / 1000 × Tfs (× Th, which is 1 here); a font size of 0 cannot carry one.
bool WordSpacingDrawn(const TextSpacing& spacing, double fontSize) {
    return spacing.wordSpacing != 0 && fontSize != 0 && std::isfinite(fontSize);
}

// The run's bytes as a Tj, or as a TJ with the word spacing after each word break.
std::string ShowRun(const WrittenRun& run, const TextWriteState& state) {
    if (run.wordBreaks.empty() || !WordSpacingDrawn(state.spacing, state.fontSize))
        return HexString(run.bytes) + " Tj\n";
    const std::string adjustment = FormatNumber(-state.spacing.wordSpacing * 1000.0 / state.fontSize);
    std::string out = "[";
    std::size_t from = 0;
    for (std::size_t end : run.wordBreaks) {
        end = std::min(end, run.bytes.size());
        if (end > from) out += HexString(run.bytes.substr(from, end - from));
        out += ' ' + adjustment + ' ';
        from = end;
    }
    if (from < run.bytes.size()) out += HexString(run.bytes.substr(from));
    out += "] TJ\n";
    return out;
}

}  // namespace

std::string ColourOperator(int32_t space, uint32_t colour, bool stroke) {
    switch (space) {
        case kSpaceRGB:
            return Component(colour, 0) + ' ' + Component(colour, 1) + ' ' + Component(colour, 2) +
                   (stroke ? " RG" : " rg");
        case kSpaceCMYK:
            return Component(colour, 0) + ' ' + Component(colour, 1) + ' ' + Component(colour, 2) + ' ' +
                   Component(colour, 3) + (stroke ? " K" : " k");
        default:
            return Component(colour, 0) + (stroke ? " G" : " g");
    }
}

std::string WrittenTextOperators(const Matrix& m, const std::vector<WrittenRun>& runs,
                                 const TextWriteState& state) {
    std::string out = "BT\n";
    // A form inherits the text state of whoever draws it, so every parameter that moves glyphs is set.
    out += FormatNumber(state.spacing.charSpacing) + " Tc 0 Tw 100 Tz 0 Ts ";
    const int32_t mode = state.drawMode >= 0 && state.drawMode <= 7 ? state.drawMode : 0;
    out += std::to_string(mode) + " Tr\n";
    out += ColourOperator(state.fillSpace, state.fillColor, false) + ' ' +
           ColourOperator(state.strokeSpace, state.strokeColor, true) + '\n';
    out += FormatNumber(m.a) + ' ' + FormatNumber(m.b) + ' ' + FormatNumber(m.c) + ' ' + FormatNumber(m.d) +
           ' ' + FormatNumber(m.x) + ' ' + FormatNumber(m.y) + " Tm\n";
    std::string currentFont;
    for (const WrittenRun& run : runs) {
        if (run.fontName != currentFont) {
            out += QPDFObjectHandle::newName(run.fontName).unparse() + ' ' + FormatNumber(state.fontSize) +
                   " Tf\n";
            currentFont = run.fontName;
        }
        out += ShowRun(run, state);
    }
    out += "ET\n";
    return out;
}

double SpacingWidth(const TextSpacing& spacing, std::size_t glyphCount, std::size_t spaceCount,
                    double fontSize) {
    double width = spacing.charSpacing * static_cast<double>(glyphCount);
    if (WordSpacingDrawn(spacing, fontSize)) width += spacing.wordSpacing * static_cast<double>(spaceCount);
    return width;
}

double WrittenWidth(FaceId face, std::u16string_view text, double fontSize, const TextSpacing& spacing) {
    double advance = 0;
    std::size_t spaces = 0;
    const std::vector<PlacedGlyph> glyphs = LayoutText(face, text);
    for (const PlacedGlyph& glyph : glyphs) {
        advance += glyph.advance;
        spaces += CountSpaces(glyph.text);
    }
    return advance * fontSize + SpacingWidth(spacing, glyphs.size(), spaces, fontSize);
}

std::size_t CountSpaces(std::u16string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u' '));
}

}  // namespace pdfengine
