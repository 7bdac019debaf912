#include "pdfengine/writing/document_font_writer.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "pdfengine/fonts/fonts.h"
#include "pdfengine/limits.h"
#include "pdfengine/writing/font_registry.h"
#include "pdfengine/writing/written_text.h"

namespace pdfengine {

namespace {

constexpr size_t kSubsetPrefixLength = 7;
constexpr uint32_t kFlagItalicBit = 64;
constexpr uint32_t kFlagForceBoldBit = 0x40000;

constexpr uint32_t kFlagFixedPitchBit = 1;
constexpr uint32_t kFlagSerifBit = 2;

bool ContainsAny(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

bool StartsWithAny(const std::string& text, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (text.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string_view WithoutSubsetPrefix(std::string_view name) {
    if (name.size() > kSubsetPrefixLength && name[kSubsetPrefixLength - 1] == '+')
        name.remove_prefix(kSubsetPrefixLength);
    return name;
}

}  // namespace

std::string BaseFontFamily(std::string_view baseFont) {
    std::string_view name = WithoutSubsetPrefix(baseFont);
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
    std::stable_partition(found.begin(), found.end(),
                          [&](const DocumentFont& font) { return font.handle == described; });
    return found;
}

std::optional<DocumentFontRun> ChooseDocumentFont(const TextWriteState& state, std::u16string_view text) {
    for (const DocumentFont& font : state.documentFonts) {
        if (std::optional<std::string> bytes = font.font->EncodeText(text))
            return DocumentFontRun{&font, *bytes};
    }
    return std::nullopt;
}

std::vector<std::size_t> DocumentRunWordBreaks(const DocumentFontRun& run) {
    std::vector<DecodedGlyph> glyphs;
    run.font->font->Decode(run.bytes, glyphs);
    std::vector<std::size_t> breaks;
    std::size_t offset = 0;
    for (const DecodedGlyph& glyph : glyphs) {
        offset += static_cast<std::size_t>(std::max(glyph.byteCount, 0));
        breaks.insert(breaks.end(), CountSpaces(glyph.text), offset);
    }
    return breaks;
}

double DocumentRunWidth(const DocumentFontRun& run, double fontSize, const TextSpacing& spacing) {
    std::vector<DecodedGlyph> glyphs;
    run.font->font->Decode(run.bytes, glyphs);
    double width = 0;
    std::size_t spaces = 0;
    for (const DecodedGlyph& glyph : glyphs) {
        width += glyph.width;
        spaces += CountSpaces(glyph.text);
    }
    return width * fontSize + SpacingWidth(spacing, glyphs.size(), spaces, fontSize);
}

FallbackFace FallbackFaceFor(const DecodedFont& font, std::string_view family) {
    std::string name(family);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool mono = (font.Flags() & kFlagFixedPitchBit) != 0 ||
                      ContainsAny(name, {"mono", "courier", "typewriter", "consol", "code"}) ||
                      StartsWithAny(name, {"cmtt", "cmvtt", "lmmono", "sftt"});
    const bool bold = ContainsAny(name, {"bold", "black", "heavy"}) || StartsWithAny(name, {"cmbx", "sfbx"});
    if (mono) return {"Courier New", bold};
    const bool sans = ContainsAny(name, {"sans", "grotesk", "gothic", "helvetica", "arial"}) ||
                      StartsWithAny(name, {"cmss", "lmsans", "sfss"});
    const bool serif =
        (font.Flags() & kFlagSerifBit) != 0 ||
        ContainsAny(name, {"serif", "roman", "times", "georgia", "garamond", "palatino", "bookman", "minion",
                           "baskerville", "caslon", "cambria", "century", "didot", "bodoni", "charter",
                           "utopia", "schoolbook"}) ||
        StartsWithAny(name, {"cmr", "cmbx", "cmti", "cmsl", "cmcsc", "lmroman", "sfrm", "sfbx", "sfti"});
    return {serif && !sans ? "Times New Roman" : "Arial", bold};
}

}  // namespace pdfengine
