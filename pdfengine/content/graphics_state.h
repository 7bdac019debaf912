// The parts of the PDF graphics and text state that text records report, and the matrix arithmetic of the
// content interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

#include "dynapdf/pdf_records.h"
#include "pdfengine/content/colour_spaces.h"
#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/writing.h"

namespace pdfengine {

inline constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// first × then in the row-vector convention of PDF: the result applies first, then then.
inline Matrix Concat(const Matrix& first, const Matrix& then) {
    return Matrix{first.a * then.a + first.b * then.c,          first.a * then.b + first.b * then.d,
                  first.c * then.a + first.d * then.c,          first.c * then.b + first.d * then.d,
                  first.x * then.a + first.y * then.c + then.x, first.x * then.b + first.y * then.d + then.y};
}

inline Matrix Translation(double tx, double ty) {
    return Matrix{1, 0, 0, 1, tx, ty};
}

struct PaintState {
    std::shared_ptr<const ColourSpace> space = DeviceColourSpace(ColourSpace::Family::Gray);
    ReportedColour colour;  // DeviceGray black
};

struct FontSelection {
    std::shared_ptr<const DecodedFont> font;  // null until Tf or gs sets a font
    int32_t handle = 0;
    std::string resourceName;  // the name Tf used; empty when the font came from gs
};

struct TextState {
    double charSpacing = 0;      // Tc
    double wordSpacing = 0;      // Tw
    double horizontalScale = 1;  // Tz / 100
    double leading = 0;          // TL
    double fontSize = 0;         // Tfs
    double rise = 0;             // Ts
    int32_t renderMode = 0;      // Tr
    FontSelection font;
};

struct GraphicsState {
    Matrix ctm = kIdentity;
    PaintState fill;
    PaintState stroke;
    TextState text;
    // The parameters the content has not set yet (kInherits* bits): a form's are its drawer's.
    uint8_t inherited = kInheritsAll;
};

}  // namespace pdfengine
