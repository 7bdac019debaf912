/*
 * Converts between UTF-16, code points and UTF-8, replacing what is malformed instead of failing.
 * DecodeUtf16 does the pairing of surrogates, and Utf16ToUtf8 builds on its result, so it meets no
 * surrogate values itself. AppendUtf16 goes the other way, one code point at a time.
 */
#include "pdfengine/fonts/unicode_utf16.h"

namespace pdfengine {

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::vector<Utf16Character> DecodeUtf16(std::u16string_view text) {
    std::vector<Utf16Character> characters;
    // There is at most one character per code unit, so the vector does not grow again.
    characters.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        // The bounds test must precede the read of text[i + 1]; a high surrogate at the end of the
        // text counts as unpaired.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            const char32_t codePoint = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            characters.push_back({codePoint, i, 2});
            i += 2;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // Only one unit is consumed, so the unit after a lone surrogate is still read on its
            // own.
            characters.push_back({kReplacementCharacter, i, 1});
            ++i;
        } else {
            characters.push_back({char32_t(unit), i, 1});
            ++i;
        }
    }
    return characters;
}

void AppendUtf16(char32_t codePoint, std::u16string& out) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        codePoint = kReplacementCharacter;
    if (codePoint < 0x10000) {
        out.push_back(char16_t(codePoint));
    } else {
        // The reverse of the sum in DecodeUtf16: U+1F600 leaves 0xF600, which splits into 0x3D and
        // 0x200, giving D83D DE00.
        codePoint -= 0x10000;
        out.push_back(char16_t(0xD800 + (codePoint >> 10)));
        out.push_back(char16_t(0xDC00 + (codePoint & 0x3FF)));
    }
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const Utf16Character& c : DecodeUtf16(text)) {
        const char32_t cp = c.codePoint;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace pdfengine
