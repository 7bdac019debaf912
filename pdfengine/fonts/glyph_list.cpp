#include "pdfengine/fonts/glyph_list.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "platform/text_encoding.h"

namespace pdfengine {

namespace {

#include "pdfengine/fonts/glyph_list_data.inc"

template <size_t N>
const char16_t* FindInList(const GlyphListEntry (&list)[N], std::string_view name) {
    // The generator sorts the lists by byte value, which is what string_view's comparison uses.
    auto it = std::lower_bound(
        std::begin(list), std::end(list), name,
        [](const GlyphListEntry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    if (it != std::end(list) && it->name == name) return it->text;
    return nullptr;
}

std::optional<uint32_t> ParseHex(std::string_view digits) {
    uint32_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            // Lower case is outside the glyph-name rules, but producers write it and it is unambiguous.
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

// One component of a glyph name (between underscores); false when it maps to nothing.
bool AppendComponent(std::string_view component, bool zapfDingbats, std::u16string& out) {
    if (component.empty()) return false;
    if (zapfDingbats) {
        if (const char16_t* text = FindInList(kZapfDingbatsGlyphList, component)) {
            out += text;
            return true;
        }
    }
    if (const char16_t* text = FindInList(kAdobeGlyphList, component)) {
        out += text;
        return true;
    }
    if (component.size() >= 7 && component.substr(0, 3) == "uni" && (component.size() - 3) % 4 == 0) {
        std::u16string decoded;
        for (size_t pos = 3; pos < component.size(); pos += 4) {
            auto cp = ParseHex(component.substr(pos, 4));
            if (!cp || !IsUnicodeScalar(*cp)) return false;
            decoded.push_back(static_cast<char16_t>(*cp));
        }
        out += decoded;
        return true;
    }
    if (component.size() >= 5 && component.size() <= 7 && component[0] == 'u') {
        auto cp = ParseHex(component.substr(1));
        if (cp && IsUnicodeScalar(*cp)) {
            AppendUtf16(*cp, out);
            return true;
        }
    }
    return false;
}

}  // namespace

std::u16string GlyphNameToUnicode(std::string_view glyphName, bool zapfDingbats) {
    glyphName = glyphName.substr(0, glyphName.find('.'));
    std::u16string text;
    size_t start = 0;
    while (start <= glyphName.size()) {
        size_t end = glyphName.find('_', start);
        if (end == std::string_view::npos) end = glyphName.size();
        // A component that means nothing contributes nothing; the others still count (f_notaglyph -> "f").
        AppendComponent(glyphName.substr(start, end - start), zapfDingbats, text);
        start = end + 1;
    }
    return text;
}

}  // namespace pdfengine
