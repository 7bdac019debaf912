/*
 * Writes encoded runs as one PDF text object: text state, colours and matrix once at the start,
 * then a string for each run, with a font operator where the font changes. Runs are shown without
 * adjustments, so glyphs advance by their font widths alone.
 */
#ifndef POINTERHOLDER_TRANSITION
// qpdf reads this macro in its headers, so it has to stand before every include that may bring
// them in.
#define POINTERHOLDER_TRANSITION 4
#endif
#include "pdfengine/written_text.h"

#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/colour_spaces.h"
#include "pdfengine/content_splice.h"

namespace pdfengine {

namespace {

std::string Component(uint32_t colour, int index) {
    // Index 0 is the lowest byte; a byte of 255 becomes 1.
    return FormatNumber(((colour >> (8 * index)) & 0xFF) / 255.0, 4);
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
        // Every other space is written as grey from the lowest byte.
        default:
            return Component(colour, 0) + (stroke ? " G" : " g");
    }
}

std::string WrittenTextOperators(const Matrix& m, const std::vector<WrittenRun>& runs,
                                 const TextWriteState& state) {
    std::string out = "BT\n";
    // A form inherits the text state of whoever draws it, so every parameter that moves glyphs is set.
    out += "0 Tc 0 Tw 100 Tz 0 Ts ";
    // A mode outside 0 to 7 is not valid in PDF and becomes 0, fill.
    const int32_t mode = state.drawMode >= 0 && state.drawMode <= 7 ? state.drawMode : 0;
    out += std::to_string(mode) + " Tr\n";
    out += ColourOperator(state.fillSpace, state.fillColor, false) + ' ' +
           ColourOperator(state.strokeSpace, state.strokeColor, true) + '\n';
    out += FormatNumber(m.a) + ' ' + FormatNumber(m.b) + ' ' + FormatNumber(m.c) + ' ' + FormatNumber(m.d) +
           ' ' + FormatNumber(m.x) + ' ' + FormatNumber(m.y) + " Tm\n";
    std::string currentFont;
    for (const WrittenRun& run : runs) {
        // The font size is set along with the name, once for neighbouring runs of one font.
        if (run.fontName != currentFont) {
            out += QPDFObjectHandle::newName(run.fontName).unparse() + ' ' + FormatNumber(state.fontSize) +
                   " Tf\n";
            currentFont = run.fontName;
        }
        out += HexString(run.bytes) + " Tj\n";
    }
    out += "ET\n";
    return out;
}

}  // namespace pdfengine
