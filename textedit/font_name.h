// Turning a PDF base font name into a family name and style bits for selecting a system font.
#pragma once

#include <cstdint>
#include <string>

// Style bits handed to the library together with a family name.
enum FontStyleBits : int32_t { StyleItalic = 1, StyleBold = 2 };

// The longest family name handed to the library.
constexpr int32_t MaxFamilyLength = 64;

// Splits `name` (length bytes): drops a subset prefix ("ABCDEF+"), takes the part before the first comma as
// the family (cut to MaxFamilyLength characters) and adds the style word after the comma ("BoldItalic",
// "Italic", "Bold", compared exactly) to `style`.
void SplitFontName(const char* name, int32_t length, std::string& family, int32_t& style);
