/*
 * Turns encoded glyph runs into the operators of one PDF text object and measures how far that
 * text advances. WrittenTextOperators sets text state, colours and matrix, then passes the runs in
 * order to AppendShowRun, which folds word spacing and glyph adjustments into the numbers of a TJ.
 * ContinueRuns works before that step, joining pieces written separately into runs that one text
 * object can show. The width functions follow the same rules as the writer, so a change to what is
 * drawn has to be made in both. Nothing is kept between calls.
 */
#include "pdfengine/writing/written_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>

#include "pdfengine/writing/content_operands.h"
#include "pdfengine/writing/text_shaping.h"

namespace pdfengine {

namespace {

// Index 0 is the lowest byte of the packed colour: 0x0000FF gives 1 for index 0 and 0 for indices
// 1 and 2, which is pure red in RGB.
std::string Component(uint32_t colour, int index) {
    return FormatNumber(((colour >> (8 * index)) & 0xFF) / 255.0, 4);
}

// A TJ adjustment moves by -number / 1000 × Tfs (× Th, which is 1 here); a font size of 0 cannot carry one.
bool WordSpacingDrawn(const TextSpacing& spacing, double fontSize) {
    return spacing.wordSpacing != 0 && fontSize != 0 && std::isfinite(fontSize);
}

// The run's bytes as a Tj, or as a TJ with its adjustments and the word spacing after each word break,
// appended to out.
void AppendShowRun(std::string& out, const WrittenRun& run, const TextWriteState& state) {
    // TJ numbers by the byte offset they follow: a number n moves by -n / 1000 × Tfs.
    std::map<std::size_t, double> moves;
    if (WordSpacingDrawn(state.spacing, state.fontSize)) {
        // Word spacing 2 at font size 10 gives -200, which moves the pen 200 / 1000 × 10 = 2 to
        // the right.
        const double number = -state.spacing.wordSpacing * 1000.0 / state.fontSize;
        // Added rather than assigned, because a glyph standing for two spaces lists its end twice.
        // An offset beyond the bytes counts as their end.
        for (const std::size_t end : run.wordBreaks) moves[std::min(end, run.bytes.size())] += number;
    }
    for (const GlyphAdjustment& adjustment : run.adjustments) {
        // Advances are for a font size of 1, so no division by the size: 0.05 becomes -50. Kerning
        // and word spacing at one offset add up to a single number.
        if (adjustment.advance != 0 && std::isfinite(adjustment.advance))
            moves[std::min(adjustment.offset, run.bytes.size())] -= adjustment.advance * 1000.0;
    }
    // Moves that cancel out would otherwise cut the string for nothing; without any cut the run
    // stays a plain Tj.
    std::erase_if(moves, [](const auto& move) { return move.second == 0; });
    std::set<std::size_t> cuts;  // where a string of the TJ ends
    for (const auto& [end, number] : moves) cuts.insert(end);
    for (const std::size_t end : run.pieceBreaks) {
        // A break at 0 or at the very end separates nothing, so only breaks inside the bytes cut
        // the string.
        if (end > 0 && end < run.bytes.size()) cuts.insert(end);
    }
    const std::string_view bytes = run.bytes;
    if (cuts.empty()) {
        AppendHexString(out, bytes);
        out += " Tj\n";
        return;
    }
    out += '[';
    std::size_t from = 0;
    // Six bytes with a move of -200 at 2 and a piece break at 4 become three strings of two bytes,
    // with -200 after the first and nothing between the second and third. A move at offset 0 puts
    // its number before the first string.
    for (const std::size_t end : cuts) {
        if (end > from) AppendHexString(out, bytes.substr(from, end - from));
        if (const auto move = moves.find(end); move != moves.end()) {
            out += ' ';
            AppendNumber(out, move->second);
            out += ' ';
        }
        from = std::max(from, end);
    }
    if (from < bytes.size()) AppendHexString(out, bytes.substr(from));
    out += "] TJ\n";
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
        // Any other space value is written as grey, from the lowest byte alone.
        default:
            return Component(colour, 0) + (stroke ? " G" : " g");
    }
}

namespace {

// How far m lies from line along line's baseline, in line's x units: when m is line moved along its own x
// axis (and, for a rise, across it).
std::optional<double> AlongLine(const Matrix& line, const Matrix& m) {
    constexpr double kSame = 1e-9;
    const double det = line.a * line.d - line.b * line.c;
    // A displacement within a show changes neither scale nor slant, so both matrices must agree in
    // a, b, c and d; a determinant of 0 leaves no baseline direction to solve for.
    if (!std::isfinite(det) || det == 0 || std::fabs(m.a - line.a) > kSame ||
        std::fabs(m.b - line.b) > kSame || std::fabs(m.c - line.c) > kSame || std::fabs(m.d - line.d) > kSame)
        return std::nullopt;
    // Solves m - line = along × (a, b) + across × (c, d) for along. With a = d = 2, b = c = 0 and
    // m 10 further right, that is 2 × 10 / 4 = 5; the across part is dropped here and kept by the
    // caller.
    const double along = (line.d * (m.x - line.x) - line.c * (m.y - line.y)) / det;
    if (!std::isfinite(along)) return std::nullopt;
    return along;
}

void AppendMatrixOperator(std::string& out, const Matrix& m) {
    for (const double value : {m.a, m.b, m.c, m.d, m.x, m.y}) {
        AppendNumber(out, value);
        out += ' ';
    }
    out += "Tm\n";
}

}  // namespace

std::string WrittenTextOperators(const Matrix& m, const std::vector<WrittenRun>& runs,
                                 const TextWriteState& state, const LeftToDrawer& left) {
    std::string out = "BT\n";
    // A form inherits the text state of whoever draws it, so every parameter that moves glyphs is set,
    // except those left to the drawer.
    auto sets = [&](uint8_t parameter) { return (left.parameters & parameter) == 0; };
    std::string parameters;
    auto add = [&](const std::string& operation) {
        if (!parameters.empty()) parameters += ' ';
        parameters += operation;
    };
    if (sets(kInheritsCharSpacing)) add(FormatNumber(state.spacing.charSpacing) + " Tc");
    if (sets(kInheritsWordSpacing)) add("0 Tw");
    if (sets(kInheritsHorizontalScale)) add("100 Tz");
    if (sets(kInheritsRise)) add("0 Ts");
    // Only render modes 0 to 7 exist in PDF; any other value falls back to 0, plain fill.
    const int32_t mode = state.drawMode >= 0 && state.drawMode <= 7 ? state.drawMode : 0;
    if (sets(kInheritsRenderMode)) add(std::to_string(mode) + " Tr");
    if (!parameters.empty()) out += parameters + '\n';
    std::string colours;
    if (sets(kInheritsFill)) colours = ColourOperator(state.fillSpace, state.fillColor, false);
    if (sets(kInheritsStroke))
        colours += (colours.empty() ? "" : " ") + ColourOperator(state.strokeSpace, state.strokeColor, true);
    if (!colours.empty()) out += colours + '\n';
    std::string currentFont;
    auto setFont = [&](const std::string& name) {
        out += QPDFObjectHandle::newName(name).unparse();
        out += ' ';
        AppendNumber(out, state.fontSize);
        out += " Tf\n";
        currentFont = name;
    };
    // The drawer's horizontal scaling stretches the distances along the line as it stretched the text
    // there: from the line's start, a TJ displacement (which it scales) reaches m.
    const std::optional<double> along = !sets(kInheritsHorizontalScale) && left.lineStart && !runs.empty() &&
                                                state.fontSize != 0 && std::isfinite(state.fontSize)
                                            ? AlongLine(*left.lineStart, m)
                                            : std::nullopt;
    // Only the part along the baseline is taken off m, so a rise stays in the matrix. The font has
    // to be set before the TJ, since its number is measured in font sizes: 5 along at size 10 is
    // written as -500. The first run then finds its font current and sets none again.
    if (along && *along != 0) {
        Matrix start = m;
        start.x -= *along * m.a;
        start.y -= *along * m.b;
        AppendMatrixOperator(out, start);
        setFont(runs.front().fontName);
        out += '[';
        AppendNumber(out, -*along * 1000.0 / state.fontSize);
        out += "] TJ\n";
    } else {
        AppendMatrixOperator(out, m);
    }
    // The matrix is not set again between runs: each show starts where the one before left the
    // pen.
    for (const WrittenRun& run : runs) {
        if (run.fontName != currentFont) setFont(run.fontName);
        AppendShowRun(out, run, state);
    }
    out += "ET\n";
    return out;
}

bool SameTextObjectState(const TextWriteState& a, const TextWriteState& b) {
    // Compared exactly, without tolerance; a font size that is not a number equals nothing, so
    // such text never shares an object.
    return a.fontSize == b.fontSize && a.spacing.charSpacing == b.spacing.charSpacing &&
           a.spacing.wordSpacing == b.spacing.wordSpacing && a.drawMode == b.drawMode &&
           a.fillSpace == b.fillSpace && a.fillColor == b.fillColor && a.strokeSpace == b.strokeSpace &&
           a.strokeColor == b.strokeColor;
}

void ContinueRuns(std::vector<WrittenRun>& runs, std::vector<WrittenRun> more, double advance) {
    if (more.empty()) return;
    auto next = more.begin();
    if (!runs.empty() && runs.back().fontName == next->fontName) {
        WrittenRun& last = runs.back();
        // Taken before the bytes are joined, as every offset of the continued run shifts by it:
        // with 4 bytes already there, a word break at 2 becomes 6. The displacement goes in first,
        // which keeps the adjustments in increasing order.
        const std::size_t offset = last.bytes.size();
        last.adjustments.push_back({offset, advance});
        last.pieceBreaks.push_back(offset);
        last.bytes += next->bytes;
        for (const std::size_t end : next->wordBreaks) last.wordBreaks.push_back(offset + end);
        for (const GlyphAdjustment& adjustment : next->adjustments)
            last.adjustments.push_back({offset + adjustment.offset, adjustment.advance});
        for (const std::size_t end : next->pieceBreaks) last.pieceBreaks.push_back(offset + end);
        ++next;
    } else {
        // A new font, or no run yet, starts a show of its own, so the displacement goes to offset
        // 0, ahead of the run's other adjustments.
        next->adjustments.insert(next->adjustments.begin(), GlyphAdjustment{0, advance});
    }
    // When the first run was merged above, next already points past it, so its bytes are not added
    // twice.
    runs.insert(runs.end(), std::make_move_iterator(next), std::make_move_iterator(more.end()));
}

double SpacingWidth(const TextSpacing& spacing, std::size_t glyphCount, std::size_t spaceCount,
                    double fontSize) {
    // Tc applies after each glyph, the last included: 0.5 over 4 glyphs adds 2, and word spacing 2
    // with one space adds another 2. Word spacing that the writer cannot draw is not counted.
    double width = spacing.charSpacing * static_cast<double>(glyphCount);
    if (WordSpacingDrawn(spacing, fontSize)) width += spacing.wordSpacing * static_cast<double>(spaceCount);
    return width;
}

std::vector<double> LayoutKerning(const std::vector<PlacedGlyph>& glyphs) {
    std::vector<double> kerning(glyphs.size(), 0.0);
    // Each pass takes the longest stretch of glyphs sharing a face, since kerning is a matter
    // within one font.
    for (std::size_t first = 0; first < glyphs.size();) {
        std::size_t last = first;
        std::u16string text;
        while (last < glyphs.size() && glyphs[last].face == glyphs[first].face) text += glyphs[last++].text;
        const std::vector<double> kerns = KerningOf(glyphs[first].face, text);
        // One code point a glyph, or the run stays unkerned.
        if (kerns.size() == last - first) {
            // Stops one short of the end, so the last glyph of a stretch keeps 0 and is not moved
            // against the next face.
            for (std::size_t i = first; i + 1 < last; ++i) kerning[i] = kerns[i - first];
        }
        first = last;
    }
    return kerning;
}

double WrittenWidth(FaceId face, std::u16string_view text, double fontSize, const TextSpacing& spacing,
                    bool kern) {
    double advance = 0;
    std::size_t spaces = 0;
    const std::vector<PlacedGlyph> glyphs = LayoutText(face, text);
    for (const PlacedGlyph& glyph : glyphs) {
        advance += glyph.advance;
        spaces += CountSpaces(glyph.text);
    }
    if (kern) {
        for (const double kerning : LayoutKerning(glyphs)) advance += kerning;
    }
    // Advances and kerning are for a font size of 1 and scale with it, while spacing is absolute:
    // 2.5 at size 12 gives 30 before spacing.
    return advance * fontSize + SpacingWidth(spacing, glyphs.size(), spaces, fontSize);
}

double AdjustmentsWidth(const std::vector<GlyphAdjustment>& adjustments) {
    double width = 0;
    for (const GlyphAdjustment& adjustment : adjustments) {
        // Skips the non-finite advances that AppendShowRun does not draw either.
        if (std::isfinite(adjustment.advance)) width += adjustment.advance;
    }
    return width;
}

std::size_t CountSpaces(std::u16string_view text) {
    // Counts U+0020 alone; a no-break space gets no word spacing.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u' '));
}

}  // namespace pdfengine
