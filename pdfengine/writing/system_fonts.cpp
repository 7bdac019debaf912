// Choosing system fonts with fontconfig and laying text out over them.
#include "pdfengine/writing/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "pdfengine/fonts/fonts.h"
#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CharSetDeleter {
    void operator()(FcCharSet* s) const { FcCharSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;
using CharSetPtr = std::unique_ptr<FcCharSet, CharSetDeleter>;

// fontconfig is initialised once and every call into it, and every cache below, is made under this lock:
// engine instances in separate threads share them.
struct FontconfigState {
    std::mutex mutex;
    bool initialised = false;
    std::map<std::string, std::set<std::string>> acceptedFamilies;
    std::map<std::pair<std::string, int32_t>, std::optional<FaceId>> found;
    std::map<std::pair<std::string, int32_t>, FaceId> best;
    std::map<std::pair<FaceId, char32_t>, std::optional<FaceId>> fallbacks;
    std::map<FaceId, std::vector<FaceId>> fallbacksUsed;  // per face, in order of first use
    CharSetPtr coverage;                                  // every character some installed font has
    // Installed faces by lower-case PostScript name, each (file, face index) in path order; filled once.
    std::optional<std::map<std::string, std::vector<std::pair<std::string, int>>>> postscriptNames;
};

FontconfigState& State() {
    static FontconfigState state;
    return state;
}

FcConfig* Config(FontconfigState& state) {
    if (!state.initialised) {
        if (!FcInit()) throw std::runtime_error("fontconfig could not be initialised");
        state.initialised = true;
    }
    return FcConfigGetCurrent();
}

// Family names compare case-insensitively and without spaces ("CourierNew" is "Courier New").
std::string FoldFamily(std::string_view family) {
    std::string out;
    for (const char c : family) {
        if (c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

// fontconfig takes UTF-8 without control characters; anything else cannot name a family.
bool IsUsableFamilyName(const std::string& family) {
    if (family.empty()) return false;
    const auto* bytes = reinterpret_cast<const FcChar8*>(family.data());
    int length = int(family.size());
    while (length > 0) {
        FcChar32 c = 0;
        const int used = FcUtf8ToUcs4(bytes, &c, length);
        if (used <= 0 || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        bytes += used;
        length -= used;
    }
    return true;
}

bool IsGenericFamily(const std::string& folded) {
    static const std::set<std::string> generic = {"sans-serif", "serif",     "monospace", "cursive",
                                                  "fantasy",    "system-ui", "emoji",     "math",
                                                  "fangsong",   "sans",      "mono"};
    return generic.count(folded) > 0;
}

std::vector<std::string> FamiliesOf(FcPattern* pattern) {
    std::vector<std::string> families;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        families.emplace_back(reinterpret_cast<const char*>(value));
    }
    return families;
}

std::vector<std::string> SubstitutedFamilies(FcConfig* config, const std::string& family) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) throw std::bad_alloc();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    return FamiliesOf(pattern.get());
}

// The family itself and the metric-compatible aliases that fontconfig's configuration declares for it.
// FcConfigSubstitute puts those right after the name; then comes the block of a generic family (sans-serif,
// serif, monospace...): the generic's own preferred families, then its name. We find the first generic name,
// look up the start of its preferred families (as substituting the generic alone lists them) in front of it,
// and what is left before that is the name and its aliases.
std::set<std::string> AcceptedFamilies(FontconfigState& state, FcConfig* config, const std::string& family) {
    if (auto cached = state.acceptedFamilies.find(family); cached != state.acceptedFamilies.end()) {
        return cached->second;
    }
    const std::vector<std::string> substituted = SubstitutedFamilies(config, family);
    size_t end = 1;  // should the configuration not line up as expected, the name alone
    for (size_t k = 1; k < substituted.size(); ++k) {
        if (!IsGenericFamily(FoldFamily(substituted[k]))) continue;
        const std::vector<std::string> generic = SubstitutedFamilies(config, substituted[k]);
        const size_t preferred =
            size_t(std::find(generic.begin(), generic.end(), substituted[k]) - generic.begin());
        if (preferred == 0 || preferred == generic.size()) {
            end = k;
            break;
        }
        // Later rules may order the generic's tail a little differently here; its first few families are
        // enough to recognise where the block starts.
        const size_t probe = std::min<size_t>(preferred, 3);
        for (size_t j = 1; j + probe <= k; ++j) {
            if (std::equal(generic.begin(), generic.begin() + long(probe), substituted.begin() + long(j))) {
                end = j;
                break;
            }
        }
        break;
    }
    std::set<std::string> accepted = {FoldFamily(family)};
    for (size_t i = 0; i < end && i < substituted.size(); ++i) accepted.insert(FoldFamily(substituted[i]));
    state.acceptedFamilies.emplace(family, accepted);
    return accepted;
}

void AddStyle(FcPattern* pattern, int32_t style) {
    FcPatternAddInteger(pattern, FC_SLANT, (style & StyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & StyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
}

// The candidates for pattern in fontconfig's order of preference (the first is what FcFontMatch picks).
FontSetPtr SortedCandidates(FcConfig* config, FcPattern* pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FontSetPtr(FcFontSort(config, pattern, FcFalse, nullptr, &result));
}

// The candidates for family in style, in fontconfig's order of preference.
FontSetPtr FamilyCandidates(FcConfig* config, const std::string& family, int32_t style) {
    PatternPtr pattern(FcPatternCreate());
    if (!pattern) throw std::bad_alloc();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    AddStyle(pattern.get(), style);
    return SortedCandidates(config, pattern.get());
}

// The first candidate we can draw with and embed (scalable sfnt, TrueType or CFF outlines); fontconfig may
// rank Type 1 or bitmap files of the same family first. When wanted is set, the candidate must have it.
std::optional<std::pair<FaceId, FcPattern*>> FirstUsable(FcFontSet* candidates,
                                                         std::optional<char32_t> wanted = std::nullopt) {
    if (!candidates) return std::nullopt;
    for (int i = 0; i < candidates->nfont; ++i) {
        FcPattern* font = candidates->fonts[i];
        FcBool outline = FcFalse;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
        if (wanted) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
                !FcCharSetHasChar(charset, *wanted)) {
                continue;
            }
        }
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // A variable font's named instances share the file with index >> 16 as the instance: use the default.
        const std::optional<FaceId> face = RegisterFace(reinterpret_cast<const char*>(file), index & 0xFFFF);
        if (!face) continue;
        if (wanted && GlyphForCharacter(*face, *wanted) == 0) continue;
        return std::make_pair(*face, font);
    }
    return std::nullopt;
}

std::optional<FaceId> FindFace(FontconfigState& state, const std::string& family, int32_t style) {
    FcConfig* config = Config(state);
    FontSetPtr candidates = FamilyCandidates(config, family, style);
    const auto usable = FirstUsable(candidates.get());
    if (!usable) return std::nullopt;
    const std::set<std::string> accepted = AcceptedFamilies(state, config, family);
    for (const std::string& name : FamiliesOf(usable->second)) {
        if (accepted.count(FoldFamily(name))) return usable->first;
    }
    return std::nullopt;
}

std::string LowerCase(std::string_view text) {
    std::string out;
    for (const char c : text) out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// The installed face whose PostScript name is name (case-insensitive) and that we can draw with. Named
// instances of variable fonts are left out: a face id stands for a file's default instance.
std::optional<FaceId> FaceByPostscriptName(FontconfigState& state, const std::string& name) {
    if (!state.postscriptNames) {
        FcConfig* config = Config(state);
        PatternPtr all(FcPatternCreate());
        std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
            FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_OUTLINE, nullptr), FcObjectSetDestroy);
        if (!all || !objects) throw std::bad_alloc();
        FontSetPtr fonts(FcFontList(config, all.get(), objects.get()));
        std::map<std::string, std::vector<std::pair<std::string, int>>> byName;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcChar8* postscript = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            FcBool outline = FcTrue;
            if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &postscript) != FcResultMatch ||
                FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
            if (!outline || (index >> 16) != 0) continue;
            byName[LowerCase(reinterpret_cast<const char*>(postscript))].emplace_back(
                reinterpret_cast<const char*>(file), index);
        }
        for (auto& [key, faces] : byName) std::sort(faces.begin(), faces.end());
        state.postscriptNames = std::move(byName);
    }
    const auto found = state.postscriptNames->find(LowerCase(name));
    if (found == state.postscriptNames->end()) return std::nullopt;
    for (const auto& [file, index] : found->second) {
        if (const std::optional<FaceId> face = RegisterFace(file, index)) return face;
    }
    return std::nullopt;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Makers' suffixes of PostScript names that are no part of the family ("TimesNewRomanPSMT", "ArialMT").
std::string_view WithoutMakerSuffix(std::string_view name) {
    for (const std::string_view suffix : {"PSMT", "PS", "MT"}) {
        if (EndsWith(name, suffix) && name.size() > suffix.size())
            return name.substr(0, name.size() - suffix.size());
    }
    return name;
}

// The style bits a PostScript style suffix names ("Bold", "BoldItalic", "SemiboldOblique", "Roman", ...):
// weight and slant words, case-insensitive, with nothing left over. nullopt for anything else.
std::optional<int32_t> StyleOfSuffix(std::string_view suffix) {
    struct StyleWord {
        std::string_view word;
        int32_t style;
    };
    // Longer words before their beginnings ("semibold" before "semi"...).
    static const StyleWord words[] = {
        {"extrabold", StyleBold}, {"ultrabold", StyleBold}, {"semibold", StyleBold},
        {"demibold", StyleBold},  {"bold", StyleBold},      {"black", StyleBold},
        {"heavy", StyleBold},     {"demi", StyleBold},      {"regular", StyleRegular},
        {"roman", StyleRegular},  {"book", StyleRegular},   {"normal", StyleRegular},
        {"medium", StyleRegular}, {"plain", StyleRegular},  {"italic", StyleItalic},
        {"oblique", StyleItalic},
    };
    const std::string lower = LowerCase(suffix);
    std::string_view rest = lower;
    if (rest.empty()) return std::nullopt;
    int32_t style = StyleRegular;
    while (!rest.empty()) {
        const auto word = std::find_if(std::begin(words), std::end(words), [&](const StyleWord& w) {
            return rest.substr(0, w.word.size()) == w.word;
        });
        if (word == std::end(words)) return std::nullopt;
        style |= word->style;
        rest.remove_prefix(word->word.size());
    }
    return style;
}

// "TimesNewRoman" -> "Times New Roman": a space before each capital that follows a small letter, and before
// the last capital of a run of capitals that a small letter follows ("PDFReport" -> "PDF Report").
std::string SplitCamelCase(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto at = [&](size_t k) { return static_cast<unsigned char>(name[k]); };
        if (i > 0 && std::isupper(at(i)) &&
            (std::islower(at(i - 1)) ||
             (std::isupper(at(i - 1)) && i + 1 < name.size() && std::islower(at(i + 1))))) {
            out.push_back(' ');
        }
        out.push_back(name[i]);
    }
    return out;
}

// A name that is no family read as a PostScript name: first the face of exactly that PostScript name;
// else family words and a style suffix ("Arial-BoldMT" is Arial in bold), the family then checked as any
// family name is. Nothing else is accepted.
std::optional<FaceId> FindByPostscriptName(FontconfigState& state, const std::string& name, int32_t style) {
    if (const std::optional<FaceId> face = FaceByPostscriptName(state, name)) return face;
    std::string_view base = name;
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos) {
        const std::optional<int32_t> suffixStyle = StyleOfSuffix(WithoutMakerSuffix(base.substr(dash + 1)));
        if (!suffixStyle) return std::nullopt;
        style |= *suffixStyle;
        base = base.substr(0, dash);
    }
    if (base.empty()) return std::nullopt;
    const std::string family = SplitCamelCase(WithoutMakerSuffix(base));
    if (family == name) return std::nullopt;  // nothing parsed: the name as given was tried already
    return FindFace(state, family, style);
}

const char* GenericFamilyOf(FaceKind kind) {
    switch (kind) {
        case FaceKind::Serif:
            return "serif";
        case FaceKind::Mono:
            return "monospace";
        case FaceKind::Sans:
            break;
    }
    return "sans-serif";
}

// Whether any installed font has the character: answers the common "nobody has it" case (unassigned or
// private-use code points) without sorting every font for it.
bool SomeFontHas(FontconfigState& state, FcConfig* config, char32_t codePoint) {
    if (!state.coverage) {
        state.coverage.reset(FcCharSetCreate());
        PatternPtr all(FcPatternCreate());
        std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
            FcObjectSetBuild(FC_CHARSET, nullptr), FcObjectSetDestroy);
        if (!state.coverage || !all || !objects) throw std::bad_alloc();
        FontSetPtr fonts(FcFontList(config, all.get(), objects.get()));
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch) {
                FcCharSetMerge(state.coverage.get(), charset, nullptr);
            }
        }
    }
    return FcCharSetHasChar(state.coverage.get(), codePoint);
}

// A face that has the character, preferring the fallbacks this face already used (so one run of text does
// not hop between fonts), then fontconfig's choice of the face's kind and style among the fonts that have it.
std::optional<FaceId> FallbackFace(FontconfigState& state, FaceId face, char32_t codePoint) {
    const auto key = std::make_pair(face, codePoint);
    if (auto cached = state.fallbacks.find(key); cached != state.fallbacks.end()) return cached->second;
    std::optional<FaceId> chosen;
    std::vector<FaceId>& used = state.fallbacksUsed[face];
    for (const FaceId candidate : used) {
        if (GlyphForCharacter(candidate, codePoint) != 0) {
            chosen = candidate;
            break;
        }
    }
    FcConfig* config = Config(state);
    if (!chosen && SomeFontHas(state, config, codePoint)) {
        const FaceMetrics metrics = MetricsOf(face);
        PatternPtr pattern(FcPatternCreate());
        CharSetPtr charset(FcCharSetCreate());
        if (!pattern || !charset) throw std::bad_alloc();
        FcCharSetAddChar(charset.get(), codePoint);
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(GenericFamilyOf(metrics.kind)));
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
        AddStyle(pattern.get(), (metrics.italic ? StyleItalic : 0) | (metrics.bold ? StyleBold : 0));
        FontSetPtr candidates = SortedCandidates(config, pattern.get());
        if (const auto usable = FirstUsable(candidates.get(), codePoint)) {
            chosen = usable->first;
            used.push_back(*chosen);
        }
    }
    state.fallbacks.emplace(key, chosen);
    return chosen;
}

// Format characters that draw nothing: better left out than shown as a box when no font has them.
bool IsDefaultIgnorable(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

std::optional<FaceId> FindSystemFace(const std::string& family, int32_t style) {
    if (!IsUsableFamilyName(family)) return std::nullopt;
    style &= StyleBoldItalic;
    FontconfigState& state = State();
    std::lock_guard lock(state.mutex);
    const auto key = std::make_pair(family, style);
    if (auto cached = state.found.find(key); cached != state.found.end()) return cached->second;
    std::optional<FaceId> face = FindFace(state, family, style);
    if (!face) face = FindByPostscriptName(state, family, style);
    state.found.emplace(key, face);
    return face;
}

FaceId BestSystemFace(const std::string& family, int32_t style) {
    // A name fontconfig cannot take still gets a font: the default one.
    const std::string name = IsUsableFamilyName(family) ? family : std::string("sans-serif");
    style &= StyleBoldItalic;
    FontconfigState& state = State();
    std::lock_guard lock(state.mutex);
    const auto key = std::make_pair(name, style);
    if (auto cached = state.best.find(key); cached != state.best.end()) return cached->second;
    FontSetPtr candidates = FamilyCandidates(Config(state), name, style);
    const auto usable = FirstUsable(candidates.get());
    const FaceId face = usable ? usable->first : -1;
    if (face >= 0) state.best.emplace(key, face);  // an empty system may gain fonts later: ask again then
    return face;
}

std::vector<PlacedGlyph> LayoutText(FaceId face, std::u16string_view text) {
    if (!IsKnownFace(face)) throw std::invalid_argument("unknown font face");
    std::vector<PlacedGlyph> glyphs;
    glyphs.reserve(text.size());
    for (const Utf16Character& c : DecodeUtf16(text)) {
        char32_t codePoint = c.codePoint;
        std::u16string units(text.substr(c.offset, c.length));
        if (codePoint == U'\t') {
            codePoint = U' ';
            units = u" ";
        } else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
            continue;  // control characters draw nothing
        } else if (codePoint == kReplacementCharacter) {
            units = u"\uFFFD";
        }
        FaceId drawnBy = face;
        uint32_t glyphId = GlyphForCharacter(face, codePoint);
        if (glyphId == 0) {
            FontconfigState& state = State();
            std::lock_guard lock(state.mutex);
            if (const std::optional<FaceId> fallback = FallbackFace(state, face, codePoint)) {
                drawnBy = *fallback;
                glyphId = GlyphForCharacter(drawnBy, codePoint);
            } else if (IsDefaultIgnorable(codePoint)) {
                continue;
            }
        }
        glyphs.push_back({drawnBy, glyphId, GlyphWidth1000(drawnBy, glyphId) / 1000.0, std::move(units)});
    }
    return glyphs;
}

double MeasureText(FaceId face, std::u16string_view text) {
    double width = 0;
    for (const PlacedGlyph& glyph : LayoutText(face, text)) width += glyph.advance;
    return width;
}

}  // namespace pdfengine
