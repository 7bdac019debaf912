/*
 * Picks which of a document's fonts can draw a piece of text and builds the run that shows it.
 * DocumentFontsFor gathers the candidates of one family and style, and ChooseDocumentFont tries
 * them in that order, decodes the chosen bytes back into glyphs and merges kerning with the gaps
 * left for spaces. Byte offsets into the run's bytes tie gaps, kerning and word breaks together.
 * DocumentRunWordBreaks and DocumentRunWidth read the decoded glyphs, so they need a run that
 * ChooseDocumentFont has finished. A run points into the write state's font list, which must
 * outlive it unchanged.
 */
#include "pdfengine/writing/document_font_writer.h"

#include <algorithm>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/limits.h"
#include "pdfengine/writing/font_registry.h"
#include "pdfengine/writing/written_text.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

constexpr size_t kSubsetPrefixLength = 7;
constexpr uint32_t kFlagItalicBit = 64;
constexpr uint32_t kFlagForceBoldBit = 0x40000;

std::string_view WithoutSubsetPrefix(std::string_view name) {
    // Only the seventh character is tested: "ABCDEF+Times" becomes "Times", while "ABCDEF+" alone
    // is kept, so stripping never leaves an empty name.
    if (name.size() > kSubsetPrefixLength && name[kSubsetPrefixLength - 1] == '+')
        name.remove_prefix(kSubsetPrefixLength);
    return name;
}

}  // namespace

std::string BaseFontFamily(std::string_view baseFont) {
    std::string_view name = WithoutSubsetPrefix(baseFont);
    // Without a comma, find gives npos and substr keeps the whole name; "ABCDEF+Arial,Bold" ends
    // as "Arial".
    name = name.substr(0, name.find(','));
    return std::string(name.substr(0, kMaxFamilyLength));
}

int32_t BaseFontStyle(const DecodedFont& font) {
    int32_t style = StyleRegular;
    if (font.ItalicAngle() != 0.0f || (font.Flags() & kFlagItalicBit) != 0) style |= StyleItalic;
    if (font.FontKind() == kFontKindType1OrCff && (font.Flags() & kFlagForceBoldBit) != 0) style |= StyleBold;
    const std::string_view name = WithoutSubsetPrefix(font.BaseFont());
    const size_t comma = name.find(',');
    if (comma != std::string_view::npos) {
        const std::string_view word = name.substr(comma + 1);
        // The whole rest after the first comma must match, case included. A match only adds bits,
        // so it never clears a style the flags gave.
        if (word == "BoldItalic") style |= StyleBoldItalic;
        if (word == "Italic") style |= StyleItalic;
        if (word == "Bold") style |= StyleBold;
    }
    return style;
}

std::vector<DocumentFont> DocumentFontsFor(const FontRegistry& fonts, QPDF& pdf, const std::string& family,
                                           int32_t style) {
    std::vector<DocumentFont> found;
    const int32_t described = FontRegistry::LastDescribed();
    for (const FontRegistry::FamilyFont& entry : fonts.FontsOfFamily(family)) {
        if (!entry.font || entry.font->Vertical() || BaseFontStyle(*entry.font) != style) continue;
        // Fonts without a name have nothing in common but that: only the font just described counts.
        if (family.empty() && entry.handle != described) continue;
        QPDFObjectHandle object = pdf.getObject(entry.id);
        if (!object.isDictionary()) continue;
        found.push_back({object, entry.font, entry.handle});
    }
    // The order decides which font draws, since the first that can wins; a stable partition keeps
    // the others in the order they were met.
    std::stable_partition(found.begin(), found.end(),
                          [&](const DocumentFont& font) { return font.handle == described; });
    return found;
}

namespace {

// text drawn with font, each space a gap: nullopt when font lacks any other character.
std::optional<DocumentFontRun> WithGapSpaces(const DocumentFont& font, std::u16string_view text,
                                             const std::function<double()>& gapSpaceWidth) {
    DocumentFontRun run{&font, {}, {}, {}, {}};
    std::optional<double> gap;
    std::size_t from = 0;
    // Splits at spaces: "a b" encodes "a", records a gap at the byte offset reached, then encodes
    // "b". A trailing space leaves from equal to text.size(), which is still a valid start for
    // find and ends at the break.
    while (from <= text.size()) {
        const std::size_t space = std::min(text.find(u' ', from), text.size());
        if (space > from) {
            std::optional<std::string> word = font.font->EncodeText(text.substr(from, space - from));
            if (!word) return std::nullopt;
            run.bytes += *word;
        }
        if (space == text.size()) break;
        if (!gap) gap = gapSpaceWidth();
        // The offset is where the next word's bytes will start, so consecutive spaces record the
        // same offset once each.
        run.adjustments.push_back({run.bytes.size(), *gap});
        run.gapSpaces.push_back(run.bytes.size());
        from = space + 1;
    }
    return run;
}

// Adds the kerning of text (per character) to run, which draws text: after each glyph, the kerning after
// the last character it stands for. Left unkerned when the glyphs do not read back as text.
void AddKerning(DocumentFontRun& run, std::u16string_view text, const std::vector<double>& kerning) {
    if (kerning.empty()) return;
    // The character (code point) index of each code unit.
    const std::vector<Utf16Character> characters = DecodeUtf16(text);
    std::vector<std::size_t> characterAt(text.size(), 0);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        for (std::size_t k = 0; k < characters[i].length; ++k) characterAt[characters[i].offset + k] = i;
    }
    // Kerning is indexed by character, so a list of another length cannot be matched to the text.
    if (kerning.size() != characters.size()) return;
    const std::vector<DecodedGlyph>& glyphs = run.glyphs;
    std::vector<GlyphAdjustment> kerns;
    std::size_t position = 0;
    std::size_t offset = 0;
    std::size_t gap = 0;
    for (std::size_t g = 0; g < glyphs.size(); ++g) {
        // A gap space is in text but has no glyph, so it is stepped over here to keep position in
        // line with the glyphs.
        while (gap < run.gapSpaces.size() && run.gapSpaces[gap] == offset && position < text.size() &&
               text[position] == u' ') {
            ++position;
            ++gap;
        }
        const std::u16string& glyphText = glyphs[g].text;
        // Returning here leaves run untouched, because kerns are collected apart until every glyph
        // has matched. Refusing empty glyph text also keeps position - 1 below valid.
        if (glyphText.empty() || text.substr(position, glyphText.size()) != glyphText) return;
        position += glyphText.size();
        offset += static_cast<std::size_t>(std::max(glyphs[g].byteCount, 0));
        // For a ligature standing for "fi" this is the kerning after "i"; the value between "f"
        // and "i" is dropped.
        const double kern = kerning[characterAt[position - 1]];
        if (g + 1 < glyphs.size() && kern != 0) kerns.push_back({offset, kern});
    }
    run.adjustments.insert(run.adjustments.end(), kerns.begin(), kerns.end());
    // Being stable, the sort keeps a gap ahead of a kern at the same offset, as after the "A" of
    // "A V".
    std::stable_sort(run.adjustments.begin(), run.adjustments.end(),
                     [](const GlyphAdjustment& a, const GlyphAdjustment& b) { return a.offset < b.offset; });
}

std::optional<DocumentFontRun> DrawnByDocumentFont(const TextWriteState& state, std::u16string_view text,
                                                   const std::function<double()>& gapSpaceWidth) {
    const bool hasSpace = text.find(u' ') != std::u16string_view::npos;
    for (const DocumentFont& font : state.documentFonts) {
        if (std::optional<std::string> bytes = font.font->EncodeText(text))
            return DocumentFontRun{&font, std::move(*bytes), {}, {}, {}};
        // If the font can encode a space, some other character made the whole text fail, and gaps
        // would not help.
        if (hasSpace && !font.font->EncodeText(u" ")) {
            if (std::optional<DocumentFontRun> run = WithGapSpaces(font, text, gapSpaceWidth)) return run;
        }
    }
    return std::nullopt;
}

// Whether text is more than one character (code point) as DecodeUtf16 reads it: two code units are one
// character only as a surrogate pair.
bool MoreThanOneCharacter(std::u16string_view text) {
    // A character takes at most two code units, so three or more units are always several
    // characters.
    if (text.size() != 2) return text.size() > 2;
    return !(text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF);
}

}  // namespace

std::optional<DocumentFontRun> ChooseDocumentFont(
    const TextWriteState& state, std::u16string_view text, const std::function<double()>& gapSpaceWidth,
    const std::function<std::vector<double>(std::u16string_view, const DocumentFont&)>& kerning) {
    std::optional<DocumentFontRun> run = DrawnByDocumentFont(state, text, gapSpaceWidth);
    if (!run) return run;
    // Decoding comes before AddKerning, which walks these glyphs, and is done for a single
    // character too because width and word breaks need it.
    run->font->font->Decode(run->bytes, run->glyphs);
    if (MoreThanOneCharacter(text)) AddKerning(*run, text, kerning(text, *run->font));
    return run;
}

std::vector<std::size_t> DocumentRunWordBreaks(const DocumentFontRun& run) {
    std::vector<std::size_t> breaks = run.gapSpaces;
    std::size_t offset = 0;
    for (const DecodedGlyph& glyph : run.glyphs) {
        offset += static_cast<std::size_t>(std::max(glyph.byteCount, 0));
        // A glyph whose text holds two spaces enters its end offset twice, so word spacing counts
        // twice there.
        breaks.insert(breaks.end(), CountSpaces(glyph.text), offset);
    }
    std::stable_sort(breaks.begin(), breaks.end());
    return breaks;
}

double DocumentRunWidth(const DocumentFontRun& run, double fontSize, const TextSpacing& spacing) {
    double width = AdjustmentsWidth(run.adjustments);
    // Gap spaces count towards word spacing but not character spacing, which goes by the number of
    // glyphs.
    std::size_t spaces = run.gapSpaces.size();
    for (const DecodedGlyph& glyph : run.glyphs) {
        width += glyph.width;
        spaces += CountSpaces(glyph.text);
    }
    return width * fontSize + SpacingWidth(spacing, run.glyphs.size(), spaces, fontSize);
}

}  // namespace pdfengine
