// 8-bit text (the variables file, the window's strings, the engine's byte text) and UTF-16 (the text
// engine). 8-bit text is UTF-8; text that is not valid UTF-8 is read as Windows-1252, so that packages made
// on Western Windows systems still work.
#pragma once

#include <string>
#include <string_view>

// UTF-8 when the bytes are valid UTF-8, otherwise the whole text read as Windows-1252 (every byte maps; the
// five bytes Windows-1252 leaves undefined become the C1 controls of the same value).
std::u16string AnsiToUtf16(std::string_view text);

// UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToAnsi(std::u16string_view text);
