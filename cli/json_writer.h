// The pieces of JSON the scan command writes: strings escaped so that any text (including control
// characters and bytes that are not UTF-8) gives valid JSON, and numbers that are always JSON numbers.
#pragma once

#include <string>

// A JSON string literal of 8-bit text read as UTF-8; invalid bytes become U+FFFD.
std::string JsonString(const std::string& utf8);
// A JSON string literal of UTF-16 text; unpaired surrogates become U+FFFD.
std::string JsonString(const std::u16string& utf16);
// A JSON number with at least one decimal (12.0, 72.5); values that are not finite give 0.0.
std::string JsonNumber(double value);
