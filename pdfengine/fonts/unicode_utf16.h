// UTF-16 <-> Unicode code points, tolerant of the malformed text a user or a PDF may hand us.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pdfengine {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One character of UTF-16 text: its code point and where its code units are.
struct Utf16Character {
    char32_t codePoint;  // U+FFFD for an unpaired surrogate
    size_t offset;       // first code unit
    size_t length;       // 1 or 2 code units
};

// Splits text into characters; an unpaired surrogate becomes one U+FFFD character of length 1.
std::vector<Utf16Character> DecodeUtf16(std::u16string_view text);

// Appends the UTF-16 form of codePoint (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf16(char32_t codePoint, std::u16string& out);

// UTF-8 form of text (unpaired surrogates as U+FFFD), for messages and fontconfig.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace pdfengine
