// Reading a font name as a PostScript name ("Arial-BoldMT", "TimesNewRomanPSMT"): the installed face of
// that very name, else the family and style the name is made of.
#include "pdfengine/writing/postscript_names.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "pdfengine/writing/system_font_match.h"
#include "pdfengine/writing/system_fonts.h"

namespace pdfengine {

namespace {

std::string LowerCase(std::string_view text) {
    std::string out;
    for (const char c : text) out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// The installed face whose PostScript name is name (case-insensitive) and that we can draw with. Named
// instances of variable fonts are left out: a face id stands for a file's default instance.
std::optional<FaceId> FaceByPostscriptName(const FontconfigLock& lock, const std::string& name) {
    // Installed faces by lower-case PostScript name, each (file, face index) in path order; filled once.
    static std::optional<std::map<std::string, std::vector<std::pair<std::string, int>>>> postscriptNames;
    if (!postscriptNames) {
        FcConfig* config = lock.Config();
        FcPatternPtr all(FcPatternCreate());
        FcObjectSetPtr objects(FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, FC_OUTLINE, nullptr));
        if (!all || !objects) throw std::bad_alloc();
        FcFontSetPtr fonts(FcFontList(config, all.get(), objects.get()));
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
        postscriptNames = std::move(byName);
    }
    const auto found = postscriptNames->find(LowerCase(name));
    if (found == postscriptNames->end()) return std::nullopt;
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

}  // namespace

std::optional<FaceId> FindByPostscriptName(const FontconfigLock& lock, const std::string& name,
                                           int32_t style) {
    if (const std::optional<FaceId> face = FaceByPostscriptName(lock, name)) return face;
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
    return FindFamilyFace(lock, family, style);
}

}  // namespace pdfengine
