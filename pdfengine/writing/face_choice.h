// Which system face draws text that the document's own fonts cannot: the same font installed on the
// system, else its design twin, else (asked for any family) fontconfig's best match, else a face of the
// same class (serif, sans, mono; bold) as the document's font. Never a sans for a serif.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

// How a face was found, for the log of what drew each text.
enum class FaceSource : int32_t {
    Installed = 1,      // the very font, installed on the system (PostScript name, or family and style)
    Twin = 2,           // its design twin from the table
    BestMatch = 3,      // fontconfig's best match for the name (the selection accepts any family)
    ClassFallback = 4,  // a face of the document font's class
};

struct ChosenFace {
    FaceId face = -1;
    FaceSource source = FaceSource::Installed;
    // For the same font installed: its twin, should the installed copy lack letters the twin has (a TeX
    // font installed as TrueType with the OT1 letters only); -1 for none.
    FaceId twin = -1;
};

// Whether face has a glyph for every character of text that shows (spaces and controls aside).
bool FaceDrawsAll(FaceId face, std::u16string_view text);

// The face for a selection of family in style; documentFont, when the selection came from a font of the
// document, lets the last step keep its class. A document font without /BaseFont (family empty: Type 3
// fonts) is matched by what it says instead: its design's name or family (the same font installed, or its
// twin), else the installed design whose letters have its widths (as its twin), else its class (flags,
// name words, weight, widths). nullopt when none of the steps finds one.
std::optional<ChosenFace> ChooseSystemFace(const std::string& family, int32_t style, bool anyFamily,
                                           const DecodedFont* documentFont);

// The family that stands for a document font's class ("Times New Roman", "Arial" or "Courier New", which
// resolve to their metric-compatible families) chosen by the font's fixed-pitch and serif flags, its own
// widths (all equal: fixed pitch) and, since many producers set no flag, by the words of its name
// ("NimbusRomNo9L" is a roman, "NimbusSanL" a sans, TeX's "CMTT10" a typewriter); bold when the name says
// bold where the font's flags do not (TeX's bold extended faces).
struct FallbackFace {
    std::string family;
    bool bold = false;
};
FallbackFace FallbackFaceFor(const DecodedFont& font, std::string_view family);

}  // namespace pdfengine
