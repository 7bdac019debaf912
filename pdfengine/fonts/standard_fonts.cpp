#include "pdfengine/fonts/standard_fonts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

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
    const char* const* end = names_ + count_;
    const char* const* found = std::lower_bound(
        names_, end, glyphName, [](const char* name, std::string_view wanted) { return name < wanted; });
    if (found == end || *found != glyphName) return std::nullopt;
    return widths_[found - names_] / 1000.0;
}

namespace {

#include "pdfengine/fonts/standard_metrics_data.inc"

}  // namespace

const StandardFontMetrics& MetricsOf(const StandardFont& font) {
    // The regular, italic, bold and bold italic cut of each family with cuts, then Symbol and ZapfDingbats.
    switch (font.family) {
        case StandardFamily::Symbol:
            return kBuiltInMetrics[12];
        case StandardFamily::ZapfDingbats:
            return kBuiltInMetrics[13];
        default:
            return kBuiltInMetrics[static_cast<size_t>(font.family) * 4 + (font.bold ? 2 : 0) +
                                   (font.italic ? 1 : 0)];
    }
}

}  // namespace pdfengine
