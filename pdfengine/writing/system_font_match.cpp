// Finding a system face by family and style with fontconfig: the family itself or a metric-compatible alias
// that fontconfig declares for it, else (postscript_names.cpp) the name read as a PostScript name.
#include "pdfengine/writing/system_font_match.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "pdfengine/writing/postscript_names.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

namespace {

// fontconfig's answers, kept for the process; used with the FontconfigLock held.
struct MatchCaches {
    std::map<std::string, std::set<std::string>> acceptedFamilies;
    std::map<std::pair<std::string, int32_t>, std::optional<FaceId>> found;
    std::map<std::pair<std::string, int32_t>, FaceId> best;
};

MatchCaches& Caches() {
    static MatchCaches caches;
    return caches;
}

// Family names compare case-insensitively and without spaces ("CourierNew" is "Courier New").
std::string FoldFamily(std::string_view family) {
    std::string out;
    for (const char c : family) {
        if (c != ' ') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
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
    FcPatternPtr pattern(FcPatternCreate());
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
std::set<std::string> AcceptedFamilies(FcConfig* config, const std::string& family) {
    std::map<std::string, std::set<std::string>>& cache = Caches().acceptedFamilies;
    if (auto cached = cache.find(family); cached != cache.end()) {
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
    cache.emplace(family, accepted);
    return accepted;
}

}  // namespace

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

void AddStyle(FcPattern* pattern, int32_t style) {
    FcPatternAddInteger(pattern, FC_SLANT, (style & StyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & StyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
}

// The candidates for pattern in fontconfig's order of preference (the first is what FcFontMatch picks).
FcFontSetPtr SortedCandidates(FcConfig* config, FcPattern* pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    return FcFontSetPtr(FcFontSort(config, pattern, FcFalse, nullptr, &result));
}

// The candidates for family in style, in fontconfig's order of preference.
FcFontSetPtr FamilyCandidates(FcConfig* config, const std::string& family, int32_t style) {
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) throw std::bad_alloc();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    AddStyle(pattern.get(), style);
    return SortedCandidates(config, pattern.get());
}

// The first candidate we can draw with and embed (scalable sfnt, TrueType or CFF outlines); fontconfig may
// rank Type 1 or bitmap files of the same family first. When wanted is set, the candidate must have it.
std::optional<std::pair<FaceId, FcPattern*>> FirstUsable(FcFontSet* candidates,
                                                         std::optional<char32_t> wanted) {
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

std::optional<FaceId> FindFamilyFace(const FontconfigLock& lock, const std::string& family, int32_t style) {
    FcConfig* config = lock.Config();
    FcFontSetPtr candidates = FamilyCandidates(config, family, style);
    const auto usable = FirstUsable(candidates.get());
    if (!usable) return std::nullopt;
    const std::set<std::string> accepted = AcceptedFamilies(config, family);
    for (const std::string& name : FamiliesOf(usable->second)) {
        if (accepted.count(FoldFamily(name))) return usable->first;
    }
    return std::nullopt;
}

std::optional<FaceId> FindSystemFace(const std::string& family, int32_t style) {
    if (!IsUsableFamilyName(family)) return std::nullopt;
    style &= StyleBoldItalic;
    FontconfigLock lock;
    auto& found = Caches().found;
    const auto key = std::make_pair(family, style);
    if (auto cached = found.find(key); cached != found.end()) return cached->second;
    std::optional<FaceId> face = FindFamilyFace(lock, family, style);
    if (!face) face = FindByPostscriptName(lock, family, style);
    found.emplace(key, face);
    return face;
}

FaceId BestSystemFace(const std::string& family, int32_t style) {
    // A name fontconfig cannot take still gets a font: the default one.
    const std::string name = IsUsableFamilyName(family) ? family : std::string("sans-serif");
    style &= StyleBoldItalic;
    FontconfigLock lock;
    auto& best = Caches().best;
    const auto key = std::make_pair(name, style);
    if (auto cached = best.find(key); cached != best.end()) return cached->second;
    FcFontSetPtr candidates = FamilyCandidates(lock.Config(), name, style);
    const auto usable = FirstUsable(candidates.get());
    const FaceId face = usable ? usable->first : -1;
    if (face >= 0) best.emplace(key, face);  // an empty system may gain fonts later: ask again then
    return face;
}

}  // namespace pdfengine
