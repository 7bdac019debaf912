#include "pdfengine/writing/face_choice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "pdfengine/writing/document_font_writer.h"
#include "pdfengine/writing/font_twins.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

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

// The words of a font name in lower case: "NimbusRomNo9L-Regu" gives nimbus, rom, no, 9, l, regu;
// "LMRoman10" gives lm, roman, 10. A word starts at a capital after a small letter, at the last capital
// of a run of capitals followed by a small letter, and at every change between letters and digits.
std::vector<std::string> NameWords(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    const auto at = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = at(i);
        if (!std::isalnum(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
            continue;
        }
        const bool breakHere =
            i > 0 && std::isalnum(at(i - 1)) &&
            ((std::isupper(c) && std::islower(at(i - 1))) ||
             (std::isupper(c) && std::isupper(at(i - 1)) && i + 1 < name.size() && std::islower(at(i + 1))) ||
             (std::isdigit(c) != 0) != (std::isdigit(at(i - 1)) != 0));
        if (breakHere && !word.empty()) {
            words.push_back(word);
            word.clear();
        }
        word.push_back(char(std::tolower(c)));
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool HasWord(const std::vector<std::string>& words, std::initializer_list<const char*> wanted) {
    for (const std::string& word : words)
        for (const char* w : wanted)
            if (word == w) return true;
    return false;
}

// Whether the font's own widths say fixed pitch: every printable ASCII code it draws (ten at least) has
// the same width. Producers often leave the fixed-pitch flag unset.
bool SameWidthForEveryCode(const DecodedFont& font) {
    std::string codes;
    for (char c = 0x21; c < 0x7F; ++c) codes.push_back(c);
    std::vector<DecodedGlyph> glyphs;
    font.Decode(codes, glyphs);
    if (glyphs.size() != codes.size()) return false;  // not one byte a code
    std::optional<double> width;
    int drawn = 0;
    for (const DecodedGlyph& glyph : glyphs) {
        if (!(glyph.width > 0)) continue;
        if (width && std::fabs(glyph.width - *width) > 1e-3) return false;
        width = glyph.width;
        ++drawn;
    }
    constexpr int kEnoughCodes = 10;
    return drawn >= kEnoughCodes;
}

// The families whose widths a font without a name is compared with: one face of each design the set-up
// installs as a twin (the Latin Modern ones at 10 pt, the size TeX's fonts are mostly drawn at).
constexpr const char* kMeasuredDesigns[] = {
    "LM Roman 10",     "LM Sans 10",   "LM Mono 10",  "Liberation Serif", "Liberation Sans",
    "Liberation Mono", "DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono", "Carlito",
    "Caladea",         "P052",         "C059",        "URW Bookman",      "URW Gothic",
};

// The letters and digits a font of one byte a code draws, with their widths (em).
std::map<char32_t, double> LetterWidths(const DecodedFont& font) {
    std::map<char32_t, double> widths;
    const std::array<ByteGlyph, 256>* glyphs = font.ByteGlyphs();
    if (glyphs == nullptr) return widths;
    for (const ByteGlyph& glyph : *glyphs) {
        if (glyph.text.size() != 1 || !(glyph.width > 0) || glyph.text[0] >= 0x80 ||
            !std::isalnum(static_cast<unsigned char>(glyph.text[0])))
            continue;
        widths.emplace(glyph.text[0], glyph.width);
    }
    return widths;
}

// The installed design whose letters are as wide as the font's: the mean difference of a letter's width
// under 2% over six letters at least says the same metrics (a TeX bitmap font against Latin Modern is
// within 1%; Times against Arial, or Computer Modern against Times, 10% apart). -1 for none.
FaceId SameWidthsFace(const DecodedFont& font, int32_t style) {
    constexpr size_t kFewestLetters = 6;
    constexpr double kSameWidths = 0.02;
    const std::map<char32_t, double> widths = LetterWidths(font);
    if (widths.size() < kFewestLetters) return -1;
    FaceId best = -1;
    double bestDifference = kSameWidths;
    for (const char* design : kMeasuredDesigns) {
        const std::optional<FaceId> face = FindSystemFace(design, style);
        if (!face) continue;
        double sum = 0;
        size_t counted = 0;
        for (const auto& [character, width] : widths) {
            const uint32_t glyph = GlyphForCharacter(*face, character);
            const double theirs = glyph != 0 ? GlyphWidth1000(*face, glyph) / 1000.0 : 0;
            if (!(theirs > 0)) break;
            sum += std::fabs(width - theirs) / theirs;
            ++counted;
        }
        if (counted != widths.size()) continue;
        const double difference = sum / double(counted);
        if (difference < bestDifference) {
            best = *face;
            bestDifference = difference;
        }
    }
    return best;
}

// The face for a document font without /BaseFont (a Type 3 font): what it does say of its design (a name,
// its family, its weight, its flags), else the widths of its letters, else its class.
std::optional<ChosenFace> ChooseForUnnamedFont(int32_t style, const DecodedFont& font) {
    const FontDesign& design = font.Design();
    constexpr int kBoldWeight = 600;
    if (design.weight >= kBoldWeight) style |= StyleBold;
    const std::string name = BaseFontFamily(design.name);
    for (const std::string& named : {name, design.family}) {
        if (named.empty()) continue;
        if (std::optional<ChosenFace> chosen = ChooseSystemFace(named, style, false, nullptr)) return chosen;
    }
    if (const FaceId face = SameWidthsFace(font, style); face >= 0) return ChosenFace{face, FaceSource::Twin};
    const FallbackFace fallback = FallbackFaceFor(font, name + " " + design.family);
    const FaceId face = BestSystemFace(fallback.family, fallback.bold ? style | StyleBold : style);
    if (face >= 0) return ChosenFace{face, FaceSource::ClassFallback};
    return std::nullopt;
}

}  // namespace

FallbackFace FallbackFaceFor(const DecodedFont& font, std::string_view family) {
    std::string name(family);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<std::string> words = NameWords(family);
    const bool mono = (font.Flags() & kFlagFixedPitchBit) != 0 || SameWidthForEveryCode(font) ||
                      ContainsAny(name, {"mono", "courier", "typewriter", "consol", "code"}) ||
                      HasWord(words, {"mon", "tt", "cursor"}) ||
                      StartsWithAny(name, {"cmtt", "cmvtt", "cmitt", "cmsltt", "cmtcsc", "lmmono", "sftt"});
    const bool bold = ContainsAny(name, {"bold", "black", "heavy"}) ||
                      HasWord(words, {"medi", "demi", "bd"}) ||
                      StartsWithAny(name, {"cmbx", "cmb", "sfbx", "cmssbx"});
    if (mono) return {"Courier New", bold};
    const bool sans =
        ContainsAny(name, {"sans", "grotesk", "gothic", "helvetica", "arial"}) ||
        HasWord(words, {"san", "heros", "adventor", "calibri", "carlito", "verdana", "tahoma"}) ||
        StartsWithAny(name, {"cmss", "lmsans", "sfss", "sfsx", "sfsi"});
    const bool serif = (font.Flags() & kFlagSerifBit) != 0 ||
                       ContainsAny(name, {"serif", "roman", "times", "georgia", "garamond", "palatino",
                                          "bookman", "minion", "baskerville", "caslon", "cambria", "century",
                                          "didot", "bodoni", "charter", "utopia", "schoolbook"}) ||
                       HasWord(words, {"rom", "roma", "termes", "pagella", "schola", "bonum", "palladio",
                                       "antiqua", "caladea", "tinos", "gelasio"}) ||
                       StartsWithAny(name, {"cmr", "cmbx", "cmti", "cmsl", "cmcsc", "cmb", "cmu", "cmdunh",
                                            "lmroman", "sfrm", "sfbx", "sfti", "sfbi", "sfsl", "sfcc"});
    return {serif && !sans ? "Times New Roman" : "Arial", bold};
}

bool FaceDrawsAll(FaceId face, std::u16string_view text) {
    for (const Utf16Character& c : DecodeUtf16(text)) {
        if (c.codePoint <= 0x20 || (c.codePoint >= 0x7F && c.codePoint <= 0xA0)) continue;
        if (GlyphForCharacter(face, c.codePoint) == 0) return false;
    }
    return true;
}

std::optional<ChosenFace> ChooseSystemFace(const std::string& family, int32_t style, bool anyFamily,
                                           const DecodedFont* documentFont) {
    if (family.empty() && documentFont != nullptr) return ChooseForUnnamedFont(style, *documentFont);
    const std::optional<std::string> twinName = DesignTwinOf(family);
    FaceId twin = -1;
    if (twinName) twin = FindSystemFace(*twinName, style).value_or(-1);
    if (std::optional<FaceId> face = FindSystemFace(family, style))
        return ChosenFace{*face, FaceSource::Installed, twin != *face ? twin : -1};
    if (twin >= 0) return ChosenFace{twin, FaceSource::Twin};
    if (anyFamily) {
        const FaceId best = BestSystemFace(family, style);
        if (best >= 0) return ChosenFace{best, FaceSource::BestMatch};
    }
    if (documentFont != nullptr) {
        const FallbackFace fallback = FallbackFaceFor(*documentFont, family);
        const FaceId face = BestSystemFace(fallback.family, fallback.bold ? style | StyleBold : style);
        if (face >= 0) return ChosenFace{face, FaceSource::ClassFallback};
    }
    return std::nullopt;
}

}  // namespace pdfengine
