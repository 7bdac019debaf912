// The operators that draw text written into a content: one text object per write, in the content's
// default state, with the font, size, colours, render mode and spacing asked for (in a form, what the form
// takes from its drawer may be left as the drawer set it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dynapdf/pdf_records.h"
#include "pdfengine/writing/system_fonts.h"
#include "pdfengine/writing/write_state.h"

namespace pdfengine {

// Glyphs of one face: the font's resource name in the content and the bytes that show them.
struct WrittenRun {
    std::string fontName;
    std::string bytes;
    // Byte offsets into bytes after which word spacing applies: the end of each glyph standing for U+0020
    // (once per U+0020 it stands for), and each space written as a gap, in increasing order.
    std::vector<std::size_t> wordBreaks;
    // In increasing order of offset.
    std::vector<GlyphAdjustment> adjustments;
    // Byte offsets where a new string of the shown array starts even without a displacement: the ends of
    // texts written one after the other into one show, which read back as pieces of their own.
    std::vector<std::size_t> pieceBreaks;
};

// The operator that sets a fill (or stroke) colour given as a reported colour space and packed colour.
std::string ColourOperator(int32_t space, uint32_t colour, bool stroke);

// What text written into a form leaves as whoever draws the form set it: the parameters (kInherits* bits)
// it then does not set. With horizontal scaling among them, lineStart (when known) is the start of the line
// the text is written on, in the content's space: the text is put in place from there with a TJ
// displacement, which the drawer's scaling stretches as it stretched the line before.
struct LeftToDrawer {
    uint8_t parameters = 0;
    std::optional<Matrix> lineStart;
};

// BT ... ET drawing the runs one after the other from matrix m (consecutive runs continue where the
// previous one ended). The runs' adjustments are TJ numbers. The state's character spacing is set with Tc;
// its word spacing is drawn as TJ adjustments after the word breaks, since Tw never applies to the 2-byte
// codes of our fonts and, for the document's single-byte fonts, only to code 32; Tw itself stays 0. What
// left names stays as the text object finds it.
std::string WrittenTextOperators(const Matrix& m, const std::vector<WrittenRun>& runs,
                                 const TextWriteState& state, const LeftToDrawer& left = {});

// Whether text written with a and with b can share one text object: the same size, spacing, render mode
// and colours, which WrittenTextOperators sets once at its start.
bool SameTextObjectState(const TextWriteState& a, const TextWriteState& b);

// Appends more to runs, its first glyph displaced by advance (for a font size of 1, as GlyphAdjustment) from
// where runs end: a run of the same font continues in the same show, so that text written piece by piece
// reads back as one record with its displacements between the pieces.
void ContinueRuns(std::vector<WrittenRun>& runs, std::vector<WrittenRun> more, double advance);

// What spacing adds to the width of glyphCount glyphs of which spaceCount stand for U+0020, at fontSize:
// exactly what the operators above make a viewer advance beyond the glyphs' own widths.
double SpacingWidth(const TextSpacing& spacing, std::size_t glyphCount, std::size_t spaceCount,
                    double fontSize);

// For each glyph that LayoutText placed, the kerning after it (em): HarfBuzz's kerning within each run of
// glyphs of one face, zero at the end of a run.
std::vector<double> LayoutKerning(const std::vector<PlacedGlyph>& glyphs);

// The advance of text drawn with face (system-font layout, as ContentEditor::WriteText draws it) at fontSize
// with spacing, kerned when kern is set.
double WrittenWidth(FaceId face, std::u16string_view text, double fontSize, const TextSpacing& spacing,
                    bool kern);

// The sum of the adjustments' advances (for a font size of 1).
double AdjustmentsWidth(const std::vector<GlyphAdjustment>& adjustments);

// The number of U+0020 in text.
std::size_t CountSpaces(std::u16string_view text);

}  // namespace pdfengine
