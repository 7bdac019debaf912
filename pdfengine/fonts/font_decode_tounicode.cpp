/*
 * Parses a font's /ToUnicode stream into a CMap and tells whether a mapped text holds any real
 * character.
 */
#include "pdfengine/fonts/font_decode_tounicode.h"

#include "pdfengine/fonts/font_decode_stream.h"

namespace pdfengine {

std::optional<CMap> LoadToUnicode(QPDFObjectHandle fontDict) {
    if (!fontDict.isDictionary()) return std::nullopt;
    std::optional<std::string> program = StreamText(fontDict.getKey("/ToUnicode"));
    if (!program) return std::nullopt;
    CMap map = CMap::Parse(*program);
    if (!map.HasUnicode()) return std::nullopt;
    return map;
}

bool IsUsableText(const std::u16string& text) {
    if (text.empty()) return false;
    for (char16_t unit : text) {
        // One nonzero unit is enough: U+0000 followed by U+0041 still counts as text.
        if (unit != 0) return true;
    }
    return false;
}

}  // namespace pdfengine
