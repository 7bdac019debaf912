/*
 * Converts between 8-bit text and UTF-16 one code point at a time: NextUtf8 and DecodeUtf16 take
 * text apart, AppendUtf8 and AppendUtf16 put it together. Reading 8-bit text tries strict UTF-8
 * first and falls back to Windows-1252 for the whole text, so a single invalid byte changes how
 * all the bytes from 0x80 up are read. No state is kept between calls.
 */
#include "platform/text_encoding.h"

#include <cstdint>
#include <optional>

namespace {

// Windows-1252 at 0x80-0x9F; the other bytes are the code points of the same value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Strict UTF-8 (see NextUtf8); nullopt when invalid.
std::optional<std::u16string> DecodeUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: a UTF-8 sequence never has fewer bytes than its UTF-16 form has units.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const std::optional<char32_t> codePoint = NextUtf8(text, i);
        if (!codePoint) return std::nullopt;
        AppendUtf16(*codePoint, out);
    }
    return out;
}

std::u16string DecodeWindows1252(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        out += Windows1252ToUnicode(static_cast<uint8_t>(c));
    }
    return out;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view text) {
    // The bytes C3 A9 decode here to U+00E9; a lone E9 is a cut-off sequence, so it falls through
    // and becomes U+00E9 by way of Windows-1252.
    if (std::optional<std::u16string> decoded = DecodeUtf8(text)) return *std::move(decoded);
    return DecodeWindows1252(text);
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    // AppendUtf8 does not check for surrogates; DecodeUtf16 has already replaced the unpaired
    // ones.
    for (const Utf16Character& c : DecodeUtf16(text)) AppendUtf8(c.codePoint, out);
    return out;
}

// Runs the same decoder as AnsiToUtf16 and drops the text, so the two cannot disagree on what is
// valid.
bool IsUtf8(std::string_view text) {
    return DecodeUtf8(text).has_value();
}

char16_t Windows1252ToUnicode(uint8_t byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

bool IsUnicodeScalar(char32_t codePoint) {
    return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

void AppendUtf16(char32_t codePoint, std::u16string& out) {
    if (!IsUnicodeScalar(codePoint)) codePoint = kReplacementCharacter;
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
        // give DE00.
        codePoint -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
        out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

std::vector<Utf16Character> DecodeUtf16(std::u16string_view text) {
    auto isHigh = [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto isLow = [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::vector<Utf16Character> characters;
    characters.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        // The bound is tested before the next unit is read. A high surrogate without a low one
        // advances by one unit only, so the unit after it is still decoded on its own.
        if (isHigh(unit) && i + 1 < text.size() && isLow(text[i + 1])) {
            const char32_t codePoint = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            characters.push_back({codePoint, i, 2});
            i += 2;
        } else {
            characters.push_back(
                {isHigh(unit) || isLow(unit) ? kReplacementCharacter : char32_t{unit}, i, 1});
            ++i;
        }
    }
    return characters;
}

void AppendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC becomes E2 82 AC: four bits in the lead byte, then six in each of the others.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t extra = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;  // below it the form is overlong
    // C0 and C1 could only begin overlong forms, and F5 and up only values above U+10FFFF; like
    // stray continuation bytes, they reach the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        codePoint = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        codePoint = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        codePoint = lead & 0x07;
        smallest = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + extra >= text.size()) {  // the sequence is cut off
        ++i;
        return std::nullopt;
    }
    // The length test above keeps text[i + k] inside the text.
    for (size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<uint8_t>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Catches what the lead byte alone does not show: E0 80 80 gives 0, below 0x800; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (codePoint < smallest || !IsUnicodeScalar(codePoint)) {
        ++i;
        return std::nullopt;
    }
    i += extra + 1;
    return codePoint;
}
