#include "pdfengine/writing/face_choice.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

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
