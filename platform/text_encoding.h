// Text conversion for the whole program, the engine included: 8-bit text (the variables file, the window's
// strings, the engine's byte text) and UTF-16 (the text engine, the engine's records). 8-bit text is UTF-8;
// text that is not valid UTF-8 is read as Windows-1252, so that packages made on Western Windows systems
// still work. Tolerant of the malformed text a user or a PDF may hand us: nothing here fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// UTF-8 when the bytes are valid UTF-8, otherwise the whole text read as Windows-1252 (every byte maps; the
// five bytes Windows-1252 leaves undefined become the C1 controls of the same value).
std::u16string AnsiToUtf16(std::string_view text);

// UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToAnsi(std::u16string_view text);

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no cut-off sequence.
bool IsUtf8(std::string_view text);

// The character a byte stands for in Windows-1252; the five bytes it leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 controls of the same value, so that every byte maps and maps back.
char16_t Windows1252ToUnicode(uint8_t byte);

// The character of the UTF-8 sequence at text[i] (i < text.size()), advancing i past it. Strict: nullopt
// for an overlong form, an encoded surrogate, a value above U+10FFFF or a cut-off sequence, advancing i by
// one byte.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i);

// Appends the UTF-8 form of codePoint (at most U+10FFFF); a surrogate is written as it stands.
void AppendUtf8(char32_t codePoint, std::string& out);

// A Unicode scalar value: at most U+10FFFF and no surrogate.
bool IsUnicodeScalar(char32_t codePoint);

// Appends the UTF-16 form of codePoint (U+FFFD for a surrogate or a value above U+10FFFF).
void AppendUtf16(char32_t codePoint, std::u16string& out);

// One character of UTF-16 text: its code point and where its code units are.
struct Utf16Character {
    char32_t codePoint;  // U+FFFD for an unpaired surrogate
    std::size_t offset;  // first code unit
    std::size_t length;  // 1 or 2 code units
};

// Splits text into characters; an unpaired surrogate becomes one U+FFFD character of length 1.
std::vector<Utf16Character> DecodeUtf16(std::u16string_view text);
