#include "pdfengine/fonts/standard_fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

#include "pdfengine/fonts/font_decode_freetype.h"
#include "pdfengine/fonts/fontconfig_lock.h"

namespace pdfengine {

namespace {

std::string Lower(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '-' && c != '_')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Family part of a name (lower case, no separators) to the standard family it stands for.
std::optional<StandardFamily> FamilyOf(const std::string& family) {
    static const std::array<std::pair<const char*, StandardFamily>, 14> kFamilies{{
        {"helvetica", StandardFamily::Helvetica},
        {"arial", StandardFamily::Helvetica},
        {"arialmt", StandardFamily::Helvetica},
        {"times", StandardFamily::Times},
        {"timesroman", StandardFamily::Times},
        {"timesnewroman", StandardFamily::Times},
        {"timesnewromanps", StandardFamily::Times},
        {"timesnewromanpsmt", StandardFamily::Times},
        {"courier", StandardFamily::Courier},
        {"couriernew", StandardFamily::Courier},
        {"couriernewps", StandardFamily::Courier},
        {"couriernewpsmt", StandardFamily::Courier},
        {"symbol", StandardFamily::Symbol},
        {"zapfdingbats", StandardFamily::ZapfDingbats},
    }};
    for (const auto& [name, value] : kFamilies) {
        if (family == name) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<StandardFont> IdentifyStandardFont(std::string_view baseFont) {
    // Subset prefix: six capitals and a plus sign.
    if (baseFont.size() > 7 && baseFont[6] == '+' &&
        std::all_of(baseFont.begin(), baseFont.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        baseFont.remove_prefix(7);
    // The family ends at the first comma or hyphen; Times New Roman's PostScript names put the style after
    // "PS-" (TimesNewRomanPS-BoldMT), Arial's after "-" (Arial-BoldMT), Acrobat's after "," (Arial,Bold).
    const size_t split = baseFont.find_first_of(",-");
    const std::string family = Lower(baseFont.substr(0, split));
    const std::string style = split == std::string_view::npos ? std::string() : Lower(baseFont.substr(split));
    std::optional<StandardFamily> standard = FamilyOf(family);
    if (!standard) {
        // Names written with the style run on ("ArialBold", "TimesNewRomanBoldItalic", "CourierNewItalic").
        for (std::string_view base : {"timesnewroman", "couriernew", "arial", "helvetica", "courier"}) {
            if (StartsWith(family, base)) {
                const std::string rest = family.substr(base.size());
                if (rest == "bold" || rest == "italic" || rest == "bolditalic" || rest == "oblique" ||
                    rest == "boldoblique") {
                    StandardFont font{*FamilyOf(std::string(base)), rest.find("bold") != std::string::npos,
                                      rest.find("italic") != std::string::npos ||
                                          rest.find("oblique") != std::string::npos};
                    return font;
                }
            }
        }
        if (family == "dingbats") standard = StandardFamily::ZapfDingbats;
        if (!standard) return std::nullopt;
    }
    // Narrow and condensed cuts have metrics of their own.
    if (style.find("narrow") != std::string::npos || style.find("condensed") != std::string::npos)
        return std::nullopt;
    StandardFont font{*standard};
    if (*standard != StandardFamily::Symbol && *standard != StandardFamily::ZapfDingbats) {
        font.bold = style.find("bold") != std::string::npos || style.find("black") != std::string::npos;
        font.italic = style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
    }
    return font;
}

std::optional<double> StandardFontMetrics::Width(std::string_view glyphName) const {
    if (auto it = widths_.find(std::string(glyphName)); it != widths_.end()) return it->second;
    return std::nullopt;
}

namespace {

// Families whose widths equal those of the standard font, best first.
std::vector<const char*> CompatibleFamilies(StandardFamily family) {
    switch (family) {
        case StandardFamily::Helvetica:
            return {"Nimbus Sans", "Liberation Sans", "Arimo"};
        case StandardFamily::Times:
            return {"Nimbus Roman", "Liberation Serif", "Tinos"};
        case StandardFamily::Courier:
            return {"Nimbus Mono PS", "Liberation Mono", "Cousine"};
        case StandardFamily::Symbol:
            return {"Standard Symbols PS"};
        case StandardFamily::ZapfDingbats:
            return {"D050000L"};
    }
    return {};
}

// File and face index of family in the given style, if fontconfig has that very family.
std::optional<std::pair<std::string, int>> FindFace(const char* family, bool bold, bool italic) {
    FontconfigLock lock;
    FcPatternPtr pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!FcConfigSubstitute(lock.Config(), pattern.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternPtr match(FcFontMatch(lock.Config(), pattern.get(), &result));
    if (!match || result != FcResultMatch) return std::nullopt;
    FcChar8* matchedFamily = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) != FcResultMatch ||
        FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return std::nullopt;
    // fontconfig answers every request with something: only the family asked for has the right widths.
    if (Lower(reinterpret_cast<const char*>(matchedFamily)) != Lower(family)) return std::nullopt;
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    return std::make_pair(std::string(reinterpret_cast<const char*>(file)), index);
}

std::unordered_map<std::string, double> ReadWidths(FT_Library library, const std::string& path, int index) {
    std::unordered_map<std::string, double> widths;
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library, path.c_str(), index, &rawFace) != 0) return widths;
    FtFacePtr face(rawFace);
    if (!FT_HAS_GLYPH_NAMES(face.get())) return widths;
    for (FT_Long glyph = 0; glyph < face->num_glyphs; ++glyph) {
        char name[128] = {};
        if (FT_Get_Glyph_Name(face.get(), static_cast<FT_UInt>(glyph), name, sizeof name) != 0 || !name[0])
            continue;
        bool ok = false;
        const double width = FtAdvanceInEm(face.get(), static_cast<FT_UInt>(glyph), &ok);
        if (ok) widths.emplace(name, width);
    }
    return widths;
}

StandardFontMetrics LoadMetrics(const StandardFont& font) {
    FtLibraryPtr library = NewFtLibrary();
    if (!library) return StandardFontMetrics({});
    for (const char* family : CompatibleFamilies(font.family)) {
        auto face = FindFace(family, font.bold, font.italic);
        if (!face) continue;
        auto widths = ReadWidths(library.get(), face->first, face->second);
        if (!widths.empty()) return StandardFontMetrics(std::move(widths));
    }
    return StandardFontMetrics({});
}

}  // namespace

const StandardFontMetrics& MetricsOf(const StandardFont& font) {
    // 5 families x bold x italic; entries are created once and never move or die before the process. The
    // cache has a lock of its own: loading an entry takes the fontconfig lock.
    static std::mutex mutex;
    static std::array<std::unique_ptr<StandardFontMetrics>, 20> cache;
    const size_t slot = static_cast<size_t>(font.family) * 4 + (font.bold ? 2 : 0) + (font.italic ? 1 : 0);
    std::lock_guard<std::mutex> lock(mutex);
    if (!cache[slot]) cache[slot] = std::make_unique<StandardFontMetrics>(LoadMetrics(font));
    return *cache[slot];
}

}  // namespace pdfengine
